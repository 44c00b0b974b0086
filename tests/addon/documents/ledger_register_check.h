// Whether the ledger holds what the asset register holds: the balance of every asset account and
// accumulated-depreciation account against the register's values of the assets whose account
// determination (in the area that posts to the ledger) names that account.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addon/config/account_determination.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_services.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/data/sqlite_statement.h"

namespace ledger_check {

// The register's values of one asset in one area at the key date.
struct RegisterValues {
  CNQCurrency apc;
  CNQCurrency ordinary;
  CNQCurrency unplanned;
  CNQCurrency special;
  CNQCurrency quantity;
};

class LedgerRegisterCheck {
 public:
  LedgerRegisterCheck(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string fisYear,
                      const CNQDateTime& keyDate)
      : company_(std::move(company)),
        fis_year_(std::move(fisYear)),
        key_date_(keyDate),
        area_(CKXDocumentServices::Default()->GetDprAreaIDForGL(company_)) {
    CKXDeprAreas areas(company_, CKXLanguage("EN"), CKXCountry(company_->Country()), false);
    direct_ = areas.GotoMainArea() == S_OK && areas.getCntr()->GetDirectDp();
  }

  RegisterValues Values(const std::string& asset, long area) const {
    CKXFixedAssetCalculatorExtended calculator(company_, asset);
    RegisterValues values;
    if (calculator.computeAssetValue(fis_year_, area, key_date_, key_date_, CNQDateTime(),
                                     CNQDateTime()) != S_OK) {
      ADD_FAILURE() << "no values of asset " << asset;
      return values;
    }
    values.apc = calculator.GetAPCEndOfYear();
    values.ordinary = calculator.GetOrdDeprAccEnd();
    values.unplanned = calculator.GetUnpDeprAccEnd();
    values.special = calculator.GetSpecDeprAccEnd();
    values.quantity = calculator.GetQtyEndOfYear();
    return values;
  }

  // Per account, what the register says its balance is (debit positive): the asset account
  // holds the APC, the accumulated-depreciation accounts hold their kind's depreciation as a
  // credit; a directly depreciating area keeps the depreciation on the asset account.
  std::map<std::string, CNQCurrency> RegisterByAccount() const {
    std::map<std::string, CNQCurrency> balances;
    CKXAccountDetermination determinations(nullptr, company_, false);
    KXCDTN_Array row;
    for (HRESULT found = determinations.First(row); found == S_OK && !determinations.Eof();
         found = determinations.Next(row)) {
      for (const std::string& account : Accounts(row)) balances[account];
    }
    for (const auto& [asset, itemCode] : Assets()) {
      if (determinations.FindByAssetClass(itemCode, static_cast<int>(area_), row) != S_OK) {
        ADD_FAILURE() << "no account determination of asset " << asset;
        continue;
      }
      const RegisterValues values = Values(asset, area_);
      if (direct_) {
        balances[row.GetAcBalanc()] +=
            values.apc - values.ordinary - values.unplanned - values.special;
        continue;
      }
      balances[row.GetAcBalanc()] += values.apc;
      balances[row.Get(kxCdtnAcOrdAcc)] -= values.ordinary;
      balances[row.Get(kxCdtnAcUnpAcc)] -= values.unplanned;
      balances[row.Get(kxCdtnAcSpAcc)] -= values.special;
    }
    balances.erase("");
    return balances;
  }

  // Debit minus credit of the account in local currency.
  CNQCurrency LedgerBalance(const std::string& account) const {
    host::data::Statement statement(
        *company_, "SELECT printf('%.2f', Debit - Credit) FROM JDT1 WHERE Account = ?");
    statement.Bind(1, account);
    CNQCurrency balance;
    while (statement.Step()) balance += CNQCurrency(statement.ColumnValue(0).ToString());
    return balance;
  }

  // "<account>: ledger <x>, register <y>" for each account where the two differ.
  std::vector<std::string> Differences() const {
    std::vector<std::string> differences;
    for (const auto& [account, expected] : RegisterByAccount()) {
      const CNQCurrency ledger = LedgerBalance(account);
      if (ledger == expected) continue;
      differences.push_back(account + ": ledger " + ledger.ToBSTR() + ", register " +
                            expected.ToBSTR());
    }
    return differences;
  }

  // "<asset> area <n>: APC <x>, quantity <y>" for each asset and area with a negative value.
  std::vector<std::string> NegativeAssets() const {
    std::vector<std::string> negatives;
    for (const auto& [asset, itemCode] : Assets()) {
      host::data::Statement areas(*company_,
                                  "SELECT DISTINCT U_DprArID FROM \"@KX_OAMD2\" WHERE "
                                  "U_AsstNum = ? AND U_FisYear = ?");
      areas.Bind(1, asset).Bind(2, fis_year_);
      while (areas.Step()) {
        const long area = static_cast<long>(areas.ColumnValue(0).ToDouble());
        const RegisterValues values = Values(asset, area);
        if (values.apc >= CNQCurrency() && values.quantity >= CNQCurrency()) continue;
        negatives.push_back(asset + " area " + std::to_string(area) + ": APC " +
                            values.apc.ToBSTR() + ", quantity " + values.quantity.ToBSTR());
      }
    }
    return negatives;
  }

  // Posts what the register holds as the ledger's opening entry against `offset`, so that the
  // ledger starts where the register does.
  void OpenLedger(const std::string& offset) const {
    QELtvbsCOM::IJournalEntry entry(company_);
    entry.ReferenceDate = key_date_.GetOleDate();
    CNQCurrency total;
    for (const auto& [account, balance] : RegisterByAccount()) {
      if (balance.IsZero()) continue;
      WriteLine(entry, account, balance);
      total += balance;
    }
    WriteLine(entry, offset, -total);
    ASSERT_EQ(entry.Add(), 0) << company_->LastErrorText();
  }

 private:
  std::vector<std::string> Accounts(const KXCDTN_Array& row) const {
    if (direct_) return {row.GetAcBalanc()};
    return {row.GetAcBalanc(), row.Get(kxCdtnAcOrdAcc), row.Get(kxCdtnAcUnpAcc),
            row.Get(kxCdtnAcSpAcc)};
  }

  // Asset number and class of every asset.
  std::vector<std::pair<std::string, std::string>> Assets() const {
    std::vector<std::pair<std::string, std::string>> assets;
    host::data::Statement statement(
        *company_, "SELECT U_AsstNum, U_ItemCode FROM \"@KX_OAMD\" ORDER BY U_AsstNum");
    while (statement.Step()) {
      assets.emplace_back(statement.ColumnValue(0).ToString(), statement.ColumnValue(1).ToString());
    }
    return assets;
  }

  static void WriteLine(QELtvbsCOM::IJournalEntry& entry, const std::string& account,
                        const CNQCurrency& balance) {
    QELtvbsCOM::IJournalEntryLines& lines = entry.Lines();
    if (!lines.Current().AccountCode.empty()) lines.Add();
    lines.Current().AccountCode = account;
    if (balance > CNQCurrency()) {
      lines.Current().Debit = balance.ToDouble();
    } else {
      lines.Current().Credit = (-balance).ToDouble();
    }
  }

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::string fis_year_;
  CNQDateTime key_date_;
  long area_;
  bool direct_ = false;
};

}  // namespace ledger_check
