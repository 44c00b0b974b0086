/*
 * Works out what each account should hold according to the asset register and compares it with the
 * journal lines in the ledger. RegisterByAccount walks the assets, finds each one's account
 * determination, takes its values from ValuesOf and moves the part that runs posted to the
 * accounts named in the runs' rows; Differences sets the result against LedgerBalance. The
 * calculator's results are kept in a Computations map that lives for one public call, so a later
 * call reads the books afresh. Problems found on the way gather in problems_ across calls.
 * OpenLedger alone writes, posting the same balances as an entry.
 */
#include "reliability/ledger_register.h"

#include <cstdint>
#include <optional>

#include "addon/config/account_determination.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_services.h"
#include "host/data/journal_entry.h"
#include "host/data/sqlite_statement.h"

namespace books {

namespace {

// The accounts of a determination that can carry asset balances. Some may be empty;
// RegisterByAccount drops the empty key at its end.
std::vector<std::string> AccountsOf(const KXCDTN_Array& row, bool direct) {
  if (direct) return {row.GetAcBalanc()};
  return {row.GetAcBalanc(), row.Get(kxCdtnAcOrdAcc), row.Get(kxCdtnAcUnpAcc),
          row.Get(kxCdtnAcSpAcc)};
}

void WriteLine(QELtvbsCOM::IJournalEntry& entry, const std::string& account,
               const CNQCurrency& balance) {
  QELtvbsCOM::IJournalEntryLines& lines = entry.Lines();
  // A line is added only when the current one already has an account, so the first call fills the
  // line the entry starts with.
  if (!lines.Current().AccountCode.empty()) lines.Add();
  lines.Current().AccountCode = account;
  // The sign picks the side: 250.00 becomes a debit of 250.00, -250.00 a credit of 250.00.
  if (balance > CNQCurrency()) {
    lines.Current().Debit = balance.ToDouble();
  } else {
    lines.Current().Credit = (-balance).ToDouble();
  }
}

}  // namespace

// The area is looked up through company_, not the parameter, which has been moved from by then;
// this relies on company_ being declared before area_.
LedgerRegister::LedgerRegister(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string fisYear,
                               const CNQDateTime& keyDate, PlanCounts plan)
    : company_(std::move(company)),
      fis_year_(std::move(fisYear)),
      key_date_(keyDate),
      area_(CKXDocumentServices::Default()->GetDprAreaIDForGL(company_)),
      plan_(plan) {
  CKXDeprAreas areas(company_, CKXLanguage("EN"), CKXCountry(company_->Country()), false);
  // Stays false when there is no main area. It is read once here, so a later change of the setting
  // needs a new LedgerRegister.
  direct_ = areas.GotoMainArea() == S_OK && areas.getCntr()->GetDirectDp();
}

RegisterValues LedgerRegister::Values(const std::string& asset, long area, PlanCounts plan) const {
  Computations done;
  std::unique_ptr<CKXFixedAssetCalculatorExtended> calculator;
  return ValuesOf(done, calculator, asset, area, plan);
}

// A failed computation is cached too and not tried again, but each request for it adds another
// problem. The calculator must be empty or made for this same asset, since one already set is used
// unchecked.
RegisterValues LedgerRegister::ValuesOf(
    Computations& done, std::unique_ptr<CKXFixedAssetCalculatorExtended>& calculator,
    const std::string& asset, long area, PlanCounts plan) const {
  auto computed = done.find({asset, area});
  if (computed == done.end()) {
    if (!calculator)
      calculator = std::make_unique<CKXFixedAssetCalculatorExtended>(company_, asset);
    computed = done.emplace(std::make_pair(asset, area), Compute(*calculator, area)).first;
  }
  if (!computed->second) {
    problems_.push_back("no values of asset " + asset);
    // The zero values let the caller's walk go on; the entry in problems_ is what tells them from
    // a real zero.
    return {};
  }
  // A copy, so the cache keeps the planned values and can serve both ways of counting.
  RegisterValues values = computed->second->planned;
  if (plan == PlanCounts::kAsPosted) {
    // The year's posted depreciation in place of its plan, and what earlier years posted
    // beside their plan (their end values carry the plan into this year); the special
    // depreciation of every period is planned up to the year's end.
    host::data::Statement posted(
        *company_,
        "SELECT printf('%.2f', ifnull(SUM(U_OrDpAct), 0)), printf('%.2f', ifnull(SUM(CASE WHEN "
        "U_FisYear < ?3 THEN U_OrDpPlan END), 0)), printf('%.2f', ifnull(SUM(U_SpDpAct - "
        "U_SpDpPlan), 0)) FROM \"@KX_ODPV\" WHERE U_AsstNum = ?1 AND U_DprArID = ?2 AND "
        "U_FisYear <= ?3");
    posted.Bind(1, asset).Bind(2, static_cast<std::int64_t>(area)).Bind(3, fis_year_);
    if (posted.Step()) {
      // Example: 600 planned up to the key date, made of 100 brought in, 300 planned in earlier
      // years and 200 this year. With 350 posted over those years, 600 + 350 - 300 - 200 leaves
      // 450: the 100 brought in and the 350 posted.
      values.ordinary += CNQCurrency(posted.ColumnValue(0).ToString()) -
                         CNQCurrency(posted.ColumnValue(1).ToString()) -
                         computed->second->planOfYear;
      // The query gives posted minus planned, so 80 planned and 60 posted add -20 and leave 60.
      values.special += CNQCurrency(posted.ColumnValue(2).ToString());
    }
  }
  return values;
}

std::optional<LedgerRegister::Computed> LedgerRegister::Compute(
    CKXFixedAssetCalculatorExtended& calculator, long area) const {
  if (calculator.computeAssetValue(fis_year_, area, key_date_, key_date_, CNQDateTime(),
                                   CNQDateTime()) != S_OK) {
    return std::nullopt;
  }
  Computed computed;
  // The getters name no area and tell of the last computation, so they are read before the
  // calculator goes on to another area.
  computed.planned.apc = calculator.GetAPCEndOfYear();
  computed.planned.ordinary = calculator.GetOrdDeprAccEnd();
  computed.planned.unplanned = calculator.GetUnpDeprAccEnd();
  computed.planned.special = calculator.GetSpecDeprAccEnd();
  computed.planned.quantity = calculator.GetQtyEndOfYear();
  computed.planOfYear = calculator.GetPlanDeprOfYear();
  return computed;
}

std::map<std::string, CNQCurrency> LedgerRegister::RegisterByAccount() const {
  Computations done;
  return RegisterByAccount(done);
}

std::map<std::string, CNQCurrency> LedgerRegister::RegisterByAccount(Computations& done) const {
  std::map<std::string, CNQCurrency> balances;
  CKXAccountDetermination determinations(nullptr, company_, false);
  KXCDTN_Array row;
  for (HRESULT found = determinations.First(row); found == S_OK && !determinations.Eof();
       found = determinations.Next(row)) {
    // Creates a zero balance for each account named, so that a ledger balance on an account no
    // asset uses still shows up as a difference.
    for (const std::string& account : AccountsOf(row, direct_)) balances[account];
  }
  for (const auto& [asset, itemCode] : Assets()) {
    // Overwrites row, which from here on holds the determination of this asset's class. An asset
    // without one adds nothing to the balances.
    if (determinations.FindByAssetClass(itemCode, static_cast<int>(area_), row) != S_OK) {
      problems_.push_back("no account determination of asset " + asset);
      continue;
    }
    std::unique_ptr<CKXFixedAssetCalculatorExtended> calculator;
    const RegisterValues values = ValuesOf(done, calculator, asset, area_, plan_);
    // What the runs posted stays on the accounts their own rows name; the rest of the
    // depreciation is on the accounts the determination names today.
    const RunPostings runs = RunPostingsOf(asset);
    for (const auto& [account, amount] : runs.byAccount) balances[account] -= amount;
    if (direct_) {
      // The runs' amounts were already taken off above, so they are added back here. With APC
      // 1000, depreciation 300 and 200 of it posted by runs, this adds 900; if the runs posted on
      // this same account, it ends at 700.
      balances[row.GetAcBalanc()] +=
          values.apc - values.ordinary - values.unplanned - values.special + runs.ordinary +
          runs.special;
      continue;
    }
    balances[row.GetAcBalanc()] += values.apc;
    // If runs posted 200 of 300 on an account since replaced, the old account keeps -200 and
    // today's gets the other -100.
    balances[row.Get(kxCdtnAcOrdAcc)] -= values.ordinary - runs.ordinary;
    balances[row.Get(kxCdtnAcUnpAcc)] -= values.unplanned;
    balances[row.Get(kxCdtnAcSpAcc)] -= values.special - runs.special;
  }
  // Amounts without an account gathered under the empty key, which has no ledger account to
  // compare with.
  balances.erase("");
  return balances;
}

// The join to OJDT counts a run's rows only when its journal entry exists and lies within the
// ledger's date limit, so both sides of the comparison cover the same entries.
LedgerRegister::RunPostings LedgerRegister::RunPostingsOf(const std::string& asset) const {
  RunPostings runs;
  host::data::Statement rows(
      *company_,
      "SELECT a.U_AcBalanc, printf('%.2f', a.U_Credit), a.U_AcSpeBal, printf('%.2f', "
      "a.U_CredSpDp) FROM \"@KX_ODRN3\" a JOIN \"@KX_ODRN2\" p ON p.U_RunID = a.U_RunID AND "
      "p.U_AcctDetn = a.U_AcctDetn JOIN \"@KX_ODRN\" h ON h.U_RunID = a.U_RunID JOIN OJDT o ON " +
          EntryNumbered("o", "p.U_GLDocNum") +
          " WHERE a.U_AsstNum = ?1 AND a.U_DprArID = ?2 AND ifnull(h.U_Canceled, 'N') <> 'Y' AND "
          "(?3 IS NULL OR o.RefDate <= ?3)");
  rows.Bind(1, asset).Bind(2, static_cast<std::int64_t>(area_)).BindDate(3, ledger_up_to_.GetOleDate());
  while (rows.Step()) {
    const CNQCurrency ordinary(rows.ColumnValue(1).ToString());
    const CNQCurrency special(rows.ColumnValue(3).ToString());
    runs.ordinary += ordinary;
    runs.special += special;
    // Ordinary and special may name the same account, so both are added: 50.00 and 20.00 there
    // make 70.00.
    runs.byAccount[rows.ColumnValue(0).ToString()] += ordinary;
    runs.byAccount[rows.ColumnValue(2).ToString()] += special;
  }
  return runs;
}

// Each line is rounded to two decimals in SQL and summed as currency here, which keeps binary
// fractions from building up over many lines. An account without lines gives zero.
CNQCurrency LedgerRegister::LedgerBalance(const std::string& account) const {
  host::data::Statement statement(*company_,
                                  "SELECT printf('%.2f', Debit - Credit) FROM JDT1 WHERE Account "
                                  "= ?1 AND (?2 IS NULL OR RefDate <= ?2)");
  statement.Bind(1, account).BindDate(2, ledger_up_to_.GetOleDate());
  CNQCurrency balance;
  while (statement.Step()) balance += CNQCurrency(statement.ColumnValue(0).ToString());
  return balance;
}

std::vector<std::string> LedgerRegister::Differences() const {
  Computations done;
  return Differences(done);
}

std::vector<std::string> LedgerRegister::Differences(Computations& done) const {
  std::vector<std::string> differences;
  for (const auto& [account, expected] : RegisterByAccount(done)) {
    const CNQCurrency ledger = LedgerBalance(account);
    // There is no tolerance: a cent apart is a difference. Accounts that the register side does
    // not name are not looked at.
    if (ledger == expected) continue;
    differences.push_back(account + ": ledger " + ledger.ToBSTR() + ", register " +
                          expected.ToBSTR());
  }
  return differences;
}

std::vector<std::string> LedgerRegister::NegativeAssets() const {
  Computations done;
  return NegativeAssets(done);
}

LedgerRegister::Findings LedgerRegister::Check() const {
  // Every area of an asset by one calculator, before the two walks over the assets.
  Computations done;
  // Fills the cache that both walks below read. The ledger's area of an asset without parameters
  // in the year is not among these; ValuesOf computes it when Differences asks.
  for (const auto& [asset, itemCode] : Assets()) {
    CKXFixedAssetCalculatorExtended calculator(company_, asset);
    for (const long area : AreasOf(asset))
      done.emplace(std::make_pair(asset, area), Compute(calculator, area));
  }
  Findings findings;
  findings.differences = Differences(done);
  findings.negatives = NegativeAssets(done);
  return findings;
}

std::vector<std::string> LedgerRegister::NegativeAssets(Computations& done) const {
  std::vector<std::string> negatives;
  for (const auto& [asset, itemCode] : Assets()) {
    std::unique_ptr<CKXFixedAssetCalculatorExtended> calculator;
    for (const long area : AreasOf(asset)) {
      // Always as planned, whatever plan_ says, because the plan itself must not run past the
      // asset's value.
      const RegisterValues values =
          ValuesOf(done, calculator, asset, area, PlanCounts::kAsPlanned);
      // APC 1000 less 900 ordinary and 150 special gives -50, which is reported; exactly zero is
      // accepted. Unreadable values come as zeros and so appear only in problems_.
      const CNQCurrency bookValue =
          values.apc - values.ordinary - values.unplanned - values.special;
      if (values.apc >= CNQCurrency() && values.quantity >= CNQCurrency() &&
          bookValue >= CNQCurrency()) {
        continue;
      }
      negatives.push_back(asset + " area " + std::to_string(area) + ": APC " + values.apc.ToBSTR() +
                          ", quantity " + values.quantity.ToBSTR() + ", book value " +
                          bookValue.ToBSTR());
    }
  }
  return negatives;
}

// Nothing here looks for an earlier opening entry, so a second call posts the balances again.
bool LedgerRegister::OpenLedger(const std::string& offset) const {
  QELtvbsCOM::IJournalEntry entry(company_);
  entry.ReferenceDate = key_date_.GetOleDate();
  CNQCurrency total;
  for (const auto& [account, balance] : RegisterByAccount()) {
    if (balance.IsZero()) continue;
    WriteLine(entry, account, balance);
    total += balance;
  }
  // The offset takes the opposite of the sum so that the entry balances: 1000 on the asset account
  // and -300 depreciation give a credit of 700.
  WriteLine(entry, offset, -total);
  return entry.Add() == 0;
}

// An asset without parameters in the year has no areas here, so NegativeAssets passes over it.
std::vector<long> LedgerRegister::AreasOf(const std::string& asset) const {
  std::vector<long> areas;
  host::data::Statement statement(
      *company_,
      "SELECT DISTINCT U_DprArID FROM \"@KX_OAMD2\" WHERE U_AsstNum = ? AND U_FisYear = ?");
  statement.Bind(1, asset).Bind(2, fis_year_);
  while (statement.Step()) areas.push_back(static_cast<long>(statement.ColumnValue(0).ToDouble()));
  return areas;
}

// Sorted by asset number, which keeps findings in the same order from run to run.
std::vector<std::pair<std::string, std::string>> LedgerRegister::Assets() const {
  std::vector<std::pair<std::string, std::string>> assets;
  host::data::Statement statement(
      *company_, "SELECT U_AsstNum, U_ItemCode FROM \"@KX_OAMD\" ORDER BY U_AsstNum");
  while (statement.Step()) {
    assets.emplace_back(statement.ColumnValue(0).ToString(), statement.ColumnValue(1).ToString());
  }
  return assets;
}

// Both arguments are spliced in as SQL expressions, so they must be an alias and a column, not
// values. The cast alone would let '12abc' or '012' match entry 12; the text comparison rejects
// both.
std::string EntryNumbered(const std::string& entry, const std::string& number) {
  return "(" + entry + ".Number = CAST(" + number + " AS INTEGER) AND CAST(" + entry +
         ".Number AS TEXT) = " + number + ")";
}

bool ReverseEntry(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& transId,
                  const CNQDateTime& date) {
  int reversal = 0;
  // std::stoi throws when transId does not begin with a number, so false means only that the host
  // refused. The new entry's number is not passed on.
  return QELtvbsCOM::ReverseJournalEntry(company, std::stoi(transId), date.GetOleDate(),
                                         reversal) == 0;
}

}  // namespace books
