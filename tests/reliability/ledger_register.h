// Whether the ledger holds what the asset register holds: the balance of every asset account and
// accumulated-depreciation account against the register's values of the assets whose account
// determination (in the area that posts to the ledger) names that account; what runs posted
// counts on the accounts the runs recorded when they posted.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/company.h"

class CKXFixedAssetCalculatorExtended;

namespace books {

// The register's values of one asset in one area at the key date.
struct RegisterValues {
  CNQCurrency apc;
  CNQCurrency ordinary;
  CNQCurrency unplanned;
  CNQCurrency special;
  CNQCurrency quantity;
};

// How the planned ordinary depreciation counts: as planned up to the key date, or as far as
// depreciation runs posted it in the year and the years before (the ledger sees the plan only
// through the runs).
enum class PlanCounts { kAsPlanned, kAsPosted };

class LedgerRegister {
 public:
  LedgerRegister(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string fisYear,
                 const CNQDateTime& keyDate, PlanCounts plan = PlanCounts::kAsPlanned);

  RegisterValues Values(const std::string& asset, long area) const {
    return Values(asset, area, plan_);
  }
  RegisterValues Values(const std::string& asset, long area, PlanCounts plan) const;

  // The area that posts to the ledger.
  long LedgerArea() const { return area_; }

  // Per account, what the register says its balance is (debit positive): the asset account
  // holds the APC, the accumulated-depreciation accounts hold their kind's depreciation as a
  // credit; a directly depreciating area keeps the depreciation on the asset account.
  std::map<std::string, CNQCurrency> RegisterByAccount() const;

  // Counts the ledger's entries up to the date only (every entry when not called).
  void LedgerUpTo(const CNQDateTime& date) { ledger_up_to_ = date; }

  // Debit minus credit of the account in local currency.
  CNQCurrency LedgerBalance(const std::string& account) const;

  // "<account>: ledger <x>, register <y>" for each account where the two differ.
  std::vector<std::string> Differences() const;

  // "<asset> area <n>: APC <x>, quantity <y>, book value <z>" for each asset and area with a
  // negative APC or quantity, or whose plan takes the book value below zero by the key date.
  std::vector<std::string> NegativeAssets() const;

  // Differences() and NegativeAssets() at once: each asset's values in an area read once.
  struct Findings {
    std::vector<std::string> differences;
    std::vector<std::string> negatives;
  };
  Findings Check() const;

  // Posts what the register holds as the ledger's opening entry against `offset`, so that the
  // ledger starts where the register does; false when the host refuses the entry.
  bool OpenLedger(const std::string& offset) const;

  // What could not be read (an asset without values or account determination).
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  // What the runs posted on an asset (in the area that posts, entries up to the ledger's end,
  // cancelled runs left out), by the balance accounts the runs' own rows name.
  struct RunPostings {
    CNQCurrency ordinary;
    CNQCurrency special;
    std::map<std::string, CNQCurrency> byAccount;
  };
  RunPostings RunPostingsOf(const std::string& asset) const;
  // The values as planned up to the key date and the plan of the year, by asset and area; none
  // where the asset's values cannot be read.
  struct Computed {
    RegisterValues planned;
    CNQCurrency planOfYear;
  };
  using Computations = std::map<std::pair<std::string, long>, std::optional<Computed>>;
  // The values of the asset in the area, computed once for `done` (by `calculator`, made on
  // first need: one serves each area of its asset).
  RegisterValues ValuesOf(Computations& done,
                          std::unique_ptr<CKXFixedAssetCalculatorExtended>& calculator,
                          const std::string& asset, long area, PlanCounts plan) const;
  std::optional<Computed> Compute(CKXFixedAssetCalculatorExtended& calculator, long area) const;
  std::map<std::string, CNQCurrency> RegisterByAccount(Computations& done) const;
  std::vector<std::string> Differences(Computations& done) const;
  std::vector<std::string> NegativeAssets(Computations& done) const;
  std::vector<std::pair<std::string, std::string>> Assets() const;
  // The areas of the asset's parameters in the year.
  std::vector<long> AreasOf(const std::string& asset) const;

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::string fis_year_;
  CNQDateTime key_date_;
  long area_;
  PlanCounts plan_;
  CNQDateTime ledger_up_to_;
  bool direct_ = false;
  mutable std::vector<std::string> problems_;
};

// The SQL condition that the journal entry `entry` (OJDT) is the one whose number the text
// `number` holds (a document's or a run's U_GLDocNum): found through the index of the entries'
// numbers, then compared as text.
std::string EntryNumbered(const std::string& entry, const std::string& number);

// The host's reversal of the entry on `date`, as the accountant makes it after a cancellation
// (Ref1 "REV", Ref2 the reversed TransId); false when the host refuses it.
bool ReverseEntry(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& transId,
                  const CNQDateTime& date);

}  // namespace books
