/*
 * Checks journal entries from end to end: an entry is filled through its line collection, added,
 * loaded again by its key and compared with what the host should have stored. The fixture gives
 * each test its own new company, so keys start at 1 and tests can name them outright. Most tests
 * build their entry with NewEntry, which writes short line specifications through Write, and
 * change single fields before Add. Refusals are checked by result code, last error and an
 * unchanged row count. Later tests use a second connection, child processes and a Canadian
 * company.
 */
#include "host/data/journal_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "common/child_processes.h"
#include "hostcompany_fixture.h"
#include "platform/com_error.h"
#include "platform/ole_date.h"

namespace hostcompany_test {
namespace {

using namespace QELtvbsCOM;

double Date(const char* text) { return platform::OleDateFromText(text); }

// Turns an amount into whole cents so that sums and comparisons are exact. It rounds the binary
// product: 0.285 * 100 lies just under 28.5 and gives 28, so half-cent amounts need a direct
// comparison.
long long ToCents(double amount) { return std::llround(amount * 100.0); }

// One line to be written, with debit and credit as separate amounts that are not negative. A
// partner line leaves the account empty and names the partner last. The constructor's defaults let
// the tests drop trailing values.
struct Line {
  Line(std::string account_code, double debit_amount, double credit_amount, std::string tax = {},
       std::string foreign_currency = {}, std::string partner = {})
      : account(std::move(account_code)),
        debit(debit_amount),
        credit(credit_amount),
        tax_group(std::move(tax)),
        currency(std::move(foreign_currency)),
        short_name(std::move(partner)) {}
  std::string account;
  double debit;
  double credit;
  std::string tax_group;
  std::string currency;  // set: the amounts are foreign amounts
  std::string short_name;
};

// Fills the entry in order and leaves the last written line current, which lets callers change
// that line through Current(). With no specifications the entry keeps the one empty line it was
// created with.
void Write(IJournalEntry& entry, const std::vector<Line>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A new entry already has its first line; adding one here for index 0 would leave an empty
    // line in front.
    if (i > 0) entry.Lines().Add();
    JournalEntryLine& line = entry.Lines().Current();
    const Line& spec = lines[i];
    line.AccountCode = spec.account;
    line.ShortName = spec.short_name;
    line.TaxGroup = spec.tax_group;
    if (spec.currency.empty()) {
      line.Debit = spec.debit;
      line.Credit = spec.credit;
    } else {
      // The local amounts stay untouched here; the host works them out from the currency's rate on
      // the reference date.
      line.FCCurrency = spec.currency;
      line.FCDebit = spec.debit;
      line.FCCredit = spec.credit;
    }
  }
}

class JournalEntries : public ::testing::Test {
 protected:
  // The company is made here and not in a constructor, so that a derived fixture can set country_
  // in its own constructor first.
  void SetUp() override { company_ = MakeCompany(folder_, country_); }

  // Both dates start out equal. Tests about tax rates move TaxDate afterwards, while periods and
  // exchange rates follow ReferenceDate.
  std::shared_ptr<IJournalEntry> NewEntry(const char* date, const std::vector<Line>& lines = {}) {
    auto entry = company_->GetBusinessObjectAs<IJournalEntry>(oJournalEntries);
    entry->ReferenceDate = Date(date);
    entry->TaxDate = Date(date);
    Write(*entry, lines);
    return entry;
  }

  std::shared_ptr<IJournalEntry> Load(int key) {
    auto entry = company_->GetBusinessObjectAs<IJournalEntry>(oJournalEntries);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a missing key marks the
    // test as failed and the unloaded entry is still returned.
    EXPECT_TRUE(entry->GetByKey(key));
    return entry;
  }

  // Local currency units for one unit of the given currency. Without a rate on that day Text
  // returns "" and std::stod throws, which fails the test instead of computing with zero.
  double Rate(const std::string& currency, const char* date) {
    return std::stod(
        Text(*company_,
             "SELECT Rate FROM ORTT WHERE Currency = ? AND RateDate = '" + std::string(date) + "'",
             currency));
  }

  // Packs both table counts into one number, entries times 1000 plus lines: one entry with two
  // lines gives 1002. Comparing it before and after an Add shows a stray header as well as a stray
  // line.
  long long StoredRows() {
    return Count(*company_,
                 "SELECT (SELECT COUNT(*) FROM OJDT) * 1000 + (SELECT COUNT(*) FROM JDT1)");
  }

  // Adds up whole cents, since a sum of doubles could differ in its last bits although the entry
  // balances.
  void ExpectBalanced(IJournalEntry& entry) {
    long long debit = 0, credit = 0;
    for (const JournalEntryLine& line : entry.Lines().All()) {
      debit += ToCents(line.Debit);
      credit += ToCents(line.Credit);
    }
    EXPECT_EQ(debit, credit);
  }

  std::string country_ = "DE";
  // Declared before company_, so it is destroyed after it and the company is released before its
  // folder is deleted.
  ScratchFolder folder_;
  ICompanyPtr company_;
};

TEST_F(JournalEntries, BalancedEntryGetsNumberAndSystemAmounts) {
  auto entry = NewEntry("20240506", {{"4930", 100.0, 0}, {"1200", 0, 100.0}});
  entry->Memo = "FA/Acquisition-1";
  entry->Reference = "/HMXFA/";
  entry->Reference2 = "REF-7";
  // NewEntry left the second line current, so the first has to be selected before its fields are
  // set.
  entry->Lines().SetCurrentLine(0);
  entry->Lines().Current().ProjectCode = "P002";
  entry->Lines().Current().DistributionRule = "PROD";
  entry->Lines().Current().LineMemo = "Chairs";
  entry->Lines().Current().Reference1 = "FA";
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  EXPECT_EQ(company_->NewObjectKey(), "1");

  auto stored = Load(1);
  EXPECT_EQ(stored->Number(), 1);
  EXPECT_EQ(stored->ReferenceDate, Date("20240506"));
  EXPECT_EQ(stored->Memo, "FA/Acquisition-1");
  EXPECT_EQ(stored->Reference, "/HMXFA/");
  EXPECT_EQ(stored->Reference2, "REF-7");
  ASSERT_EQ(stored->Lines().Count(), 2);
  const JournalEntryLine& first = stored->Lines().At(0);
  EXPECT_EQ(first.ProjectCode, "P002");
  EXPECT_EQ(first.DistributionRule, "PROD");
  EXPECT_EQ(first.LineMemo, "Chairs");
  EXPECT_EQ(first.Reference1, "FA");
  // System currency USD: the local amount at the USD rate of the reference date.
  const double usd = Rate("USD", "20240506");
  // The rate is local currency per USD, so the local amount is divided by it: at a rate of 0.80,
  // 100.00 would become 125.00.
  EXPECT_EQ(ToCents(first.DebitSys), std::llround(100.0 / usd * 100.0));
  EXPECT_EQ(ToCents(stored->Lines().At(1).CreditSys), ToCents(first.DebitSys));

  ASSERT_EQ(NewEntry("20240507", {{"4930", 5.0, 0}, {"1200", 0, 5.0}})->Add(), 0);
  EXPECT_EQ(company_->NewObjectKey(), "2");
}

TEST_F(JournalEntries, TrailingEmptyLineIsIgnoredAndPartnerTakesItsControlAccount) {
  // The first line names only the partner V1000. The host has to fill in the control account 1600
  // and keep the partner code in ShortName.
  auto entry = NewEntry("20240506", {{"", 0, 50.0, "", "", "V1000"}, {"4930", 50.0, 0}});
  entry->Lines().Add();  // left empty, as the depreciation run leaves it
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  auto stored = Load(1);
  ASSERT_EQ(stored->Lines().Count(), 2);
  EXPECT_EQ(stored->Lines().At(0).ShortName, "V1000");
  EXPECT_EQ(stored->Lines().At(0).AccountCode, "1600");
}

TEST_F(JournalEntries, RefusalsReturnNonzeroSetLastErrorAndWriteNothing) {
  ASSERT_EQ(NewEntry("20240506", {{"4930", 1.0, 0}, {"1200", 0, 1.0}})->Add(), 0);
  // One good entry is stored first, so the count to be kept is 1002 and not zero; a refusal that
  // removed rows would show up too.
  const long long before = StoredRows();
  using Setup = std::function<void(IJournalEntry&)>;
  // The lines are written first and setup runs on the finished entry, so Current() in a setup is
  // the last line. In the case with both sides used, that line already has a credit of 10 when it
  // is given a debit of 3.
  struct Case {
    const char* name;
    std::vector<Line> lines;
    int expected;
    Setup setup;
  } cases[] = {
      {"only the new entry's empty line", {}, jeErrNoLines, {}},
      {"a single line", {{"4930", 0, 0}}, jeErrNoLines, {}},
      {"line without account", {{"", 10, 0}, {"1200", 0, 10}}, jeErrLineWithoutAccount, {}},
      {"debit and credit on one line",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       jeErrBothSides,
       [](IJournalEntry& e) { e.Lines().Current().Debit = 3; }},
      {"unbalanced", {{"4930", 10, 0}, {"1200", 0, 9.99}}, jeErrUnbalanced, {}},
      {"unknown account", {{"9999", 10, 0}, {"1200", 0, 10}}, jeErrAccount, {}},
      {"title account", {{"T4", 10, 0}, {"1200", 0, 10}}, jeErrAccountNotPostable, {}},
      {"unknown partner", {{"4930", 10, 0}, {"", 0, 10, "", "", "X999"}}, jeErrBusinessPartner, {}},
      {"unknown project",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       jeErrProject,
       [](IJournalEntry& e) { e.Lines().Current().ProjectCode = "NOPE"; }},
      {"unknown distribution rule",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       jeErrDistributionRule,
       [](IJournalEntry& e) { e.Lines().Current().DistributionRule = "NOPE"; }},
      {"date outside every period",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       jeErrPeriod,
       [](IJournalEntry& e) { e.ReferenceDate = Date("20300101"); }},
      {"locked period",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       jeErrPeriod,
       [this](IJournalEntry& e) {
         // This lock stays for the cases that follow. They are dated 6 May 2024, so the closed
         // December 2025 period does not touch them.
         company_->Execute("UPDATE OFPR SET PeriodStat = 'Y' WHERE Code = '2025-12'");
         e.ReferenceDate = Date("20251215");
       }},
      {"unknown tax group", {{"4930", 10, 0, "XX"}, {"1200", 0, 10}}, jeErrTaxGroup, {}},
      {"VAT group without rate on the tax date",
       {{"4930", 10, 0, "V2"}, {"1200", 0, 10}},
       jeErrTaxGroup,
       [](IJournalEntry& e) { e.TaxDate = Date("20221231"); }},
      {"foreign amount without currency",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       jeErrCurrency,
       [](IJournalEntry& e) { e.Lines().Current().FCCredit = 4; }},
      {"unknown currency", {{"4930", 10, 0, "", "XYZ"}, {"1200", 0, 10}}, jeErrCurrency, {}},
      {"no exchange rate on the date",
       {{"4930", 10, 0, "", "CHF"}, {"1200", 0, 10}},
       jeErrExchangeRate,
       [this](IJournalEntry&) {
         // The rate is gone for the rest of the loop as well; a later case that needs CHF on this
         // day has to come before this one or use another date.
         company_->Execute("DELETE FROM ORTT WHERE Currency = 'CHF' AND RateDate = '20240506'");
       }},
      {"amount that is no number",
       {{"4930", NAN, 0}, {"4930", NAN, 0}, {"1200", 0, 10}},
       jeErrAmount,
       {}},
      {"amount beyond any ledger", {{"4930", 1e300, 0}, {"1200", 0, 1e300}}, jeErrAmount, {}},
      {"a memo longer than its column",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       herrSqlFailed,
       [](IJournalEntry& e) { e.Memo = std::string(1000, 'm'); }},
      {"a line memo longer than its column",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       herrSqlFailed,
       [](IJournalEntry& e) { e.Lines().Current().LineMemo = std::string(255, 'm'); }},
      {"test switch",
       {{"4930", 10, 0}, {"1200", 0, 10}},
       jeErrInjected,
       [](IJournalEntry&) { FailNextJournalEntryAddForTesting(); }},
  };
  for (const Case& c : cases) {
    auto entry = NewEntry("20240506", c.lines);
    if (c.setup) c.setup(*entry);
    // Cleared after the setup and just before Add, so that the code and text checked below must
    // come from this refusal and not from the previous case.
    company_->ClearLastError();
    EXPECT_EQ(entry->Add(), c.expected) << c.name;
    EXPECT_EQ(company_->LastErrorCode(), c.expected) << c.name;
    EXPECT_FALSE(company_->LastErrorText().empty()) << c.name;
    // Counting headers and lines together also shows that an entry refused over one of its lines
    // leaves no header behind.
    EXPECT_EQ(StoredRows(), before) << c.name;
  }
  // The switch refuses one Add only.
  EXPECT_EQ(NewEntry("20240506", {{"4930", 1.0, 0}, {"1200", 0, 1.0}})->Add(), 0);
}

TEST_F(JournalEntries, ForeignLineWithTaxGroupIsStoredWithHostAmounts) {
  // A foreign-currency acquisition: the asset line carries the net amount and the tax group,
  // the vendor net + tax; the host adds the tax line so the entry balances.
  auto entry =
      NewEntry("20240815", {{"0210", 1000.0, 0, "V2", "CHF"}, {"", 0, 1190.0, "", "CHF", "V3000"}});
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  auto stored = Load(1);
  ASSERT_EQ(stored->Lines().Count(), 3);
  const double chf = Rate("CHF", "20240815");
  const double usd = Rate("USD", "20240815");
  const JournalEntryLine& asset = stored->Lines().At(0);
  const JournalEntryLine& vendor = stored->Lines().At(1);
  const JournalEntryLine& tax = stored->Lines().At(2);
  EXPECT_EQ(asset.FCDebit, 1000.0);
  EXPECT_EQ(asset.FCCurrency, "CHF");
  EXPECT_EQ(asset.TaxGroup, "V2");
  // The tolerance leaves room for rounding to cents and for a cent moved to balance the entry. The
  // vendor line below has to match its own conversion exactly.
  EXPECT_NEAR(asset.Debit, 1000.0 * chf, 0.011);
  EXPECT_EQ(ToCents(vendor.Credit), std::llround(1190.0 * chf * 100.0));
  EXPECT_TRUE(tax.IsTaxLine);
  EXPECT_EQ(tax.AccountCode, "1576");
  EXPECT_EQ(tax.FCDebit, 190.0);  // 19 % from 1 July
  EXPECT_EQ(tax.FCCurrency, "CHF");
  // The base is the net amount the tax was computed on, in the line's foreign currency: 1000.00 at
  // 19 % gives the 190.00 above.
  EXPECT_EQ(tax.BaseSum, 1000.0);
  EXPECT_NEAR(tax.Debit, 190.0 * chf, 0.011);
  ExpectBalanced(*stored);
  for (const JournalEntryLine& line : stored->Lines().All()) {
    // System amounts are derived from the stored local amounts, already rounded to cents, and not
    // from the CHF amounts.
    EXPECT_EQ(ToCents(line.DebitSys), std::llround(line.Debit / usd * 100.0));
    EXPECT_EQ(ToCents(line.CreditSys), std::llround(line.Credit / usd * 100.0));
  }
}

// USD is the system currency here. Going through the local currency and back could shift a cent,
// because at a rate below 1 half a local cent is more than half a USD cent; the foreign amount has
// to be taken over as it is.
TEST_F(JournalEntries, ForeignLinesInTheSystemCurrencyKeepTheirAmountAsSystemAmount) {
  ASSERT_EQ(
      NewEntry("20240301", {{"4930", 80.0, 0, "", "USD"}, {"1200", 0, 80.0, "", "USD"}})->Add(), 0)
      << company_->LastErrorText();
  auto stored = Load(1);
  EXPECT_EQ(stored->Lines().At(0).DebitSys, 80.0);
  EXPECT_EQ(stored->Lines().At(1).CreditSys, 80.0);
}

TEST_F(JournalEntries, ConversionRoundingDifferenceIsAbsorbed) {
  // Find two foreign amounts whose converted parts do not add up to the converted sum.
  const double chf = Rate("CHF", "20240410");
  // Zero means that no pair has been found yet; it ends the search loop and is checked after it.
  double a = 0, b = 0;
  for (int x = 1; x < 1000 && a == 0; ++x) {
    // Compares two parts converted singly with their sum converted at once. At a rate of 1.04, for
    // example, 13 cents become 13.52 and round to 14, so two parts give 28, while 26 cents become
    // 27.04 and give 27.
    const long long parts = std::llround(x * 0.01 * chf * 100) * 2;
    if (parts != std::llround(x * 0.02 * chf * 100)) a = b = x * 0.01;
  }
  // Without this check a failed search would post an entry of zeros, which the host accepts, and
  // the test would pass without testing any rounding.
  ASSERT_NE(a, 0) << "no rounding case found for rate " << chf;
  auto entry = NewEntry(
      "20240410",
      {{"4930", a, 0, "", "CHF"}, {"4260", b, 0, "", "CHF"}, {"1200", 0, a + b, "", "CHF"}});
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  ExpectBalanced(*Load(1));
}

// Amounts are stored as written at every accepted size: euros, forints and won.
TEST_F(JournalEntries, LargeAmountsAreStoredExactly) {
  const double amounts[] = {4999999999.99,  5e9,   9999999999.99,   1e12,
                            987654321987.0, 0.285, 123456789012.35, kMaxJournalAmount};
  int key = 0;
  for (const double amount : amounts) {
    SCOPED_TRACE(amount);
    ASSERT_EQ(NewEntry("20240506", {{"4930", amount, 0}, {"1200", 0, amount}})->Add(), 0)
        << company_->LastErrorText();
    auto stored = Load(++key);
    // Half a cent rounds up, so 0.285 is stored as 0.29. The doubles are compared directly because
    // ToCents would turn 0.285 into 28.
    EXPECT_EQ(stored->Lines().At(0).Debit, amount == 0.285 ? 0.29 : amount);
    EXPECT_EQ(stored->Lines().At(1).Credit, stored->Lines().At(0).Debit);
    EXPECT_EQ(stored->Lines().At(0).DebitSys, stored->Lines().At(1).CreditSys);
  }
  // The limit itself is accepted in the loop above; one cent more must be refused.
  EXPECT_NE(NewEntry("20240506",
                     {{"4930", kMaxJournalAmount + 0.01, 0}, {"1200", 0, kMaxJournalAmount + 0.01}})
                ->Add(),
            0);
}

// Lines converted to the system currency one by one give their difference to the largest
// line, as the local amounts do: every stored entry balances in both currencies.
TEST_F(JournalEntries, SystemAmountsBalanceLikeTheLocalOnes) {
  // Fixes the rate for this day, replacing one that may exist, so that the expected cents below
  // can be worked out by hand.
  company_->Execute(
      "INSERT OR REPLACE INTO ORTT (RateDate, Currency, Rate) VALUES"
      " ('20240610', 'USD', 0.8001)");
  struct Case {
    std::vector<Line> lines;
    long long debit_sys;  // cents
    int line_with_difference;
  };
  const Case cases[] = {
      {{{"4930", 0.05, 0}, {"4930", 0.05, 0}, {"4930", 0.05, 0}, {"1200", 0, 0.15}}, 19, 0},
      {{{"4930", 100, 0}, {"1200", 0, 33.33}, {"1200", 0, 33.33}, {"1200", 0, 33.34}}, 12499, 0},
      {{{"4930", 33.33, 0}, {"4930", 33.34, 0}, {"4930", 33.33, 0}, {"1200", 0, 100}}, 12499, 3},
      {{{"4930", 123456789012.33, 0}, {"4930", 0.05, 0}, {"1200", 0, 123456789012.38}},
       15430169855316LL,
       0},
  };
  int key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(key);
    ASSERT_EQ(NewEntry("20240610", c.lines)->Add(), 0) << company_->LastErrorText();
    auto stored = Load(++key);
    long long debit = 0, credit = 0;
    for (const JournalEntryLine& line : stored->Lines().All()) {
      debit += ToCents(line.DebitSys);
      credit += ToCents(line.CreditSys);
    }
    EXPECT_EQ(debit, credit);
    EXPECT_EQ(debit, c.debit_sys);
    const JournalEntryLine& adjusted = stored->Lines().At(c.line_with_difference);
    // Only one side of a line carries an amount, so the system amount has to be read from the same
    // side.
    const double local = adjusted.Debit != 0 ? adjusted.Debit : adjusted.Credit;
    const double sys = adjusted.Debit != 0 ? adjusted.DebitSys : adjusted.CreditSys;
    // The adjusted line is recognised by no longer matching its own conversion; a cent put on
    // another line would leave it equal and fail here.
    EXPECT_NE(ToCents(sys), std::llround(local / 0.8001 * 100)) << "not the adjusted line";
  }
}

TEST_F(JournalEntries, TaxIsComputedOnTheSummedBaseOfAGroup) {
  // Per line 6.33 + 6.33 = 12.66, on the sum 66.66 x 19 % = 12.67: the documents correct their
  // lines to the latter, so the vendor line carries 66.66 + 12.67.
  auto entry = NewEntry(
      "20240801",
      {{"0210", 33.33, 0, "V2"}, {"0410", 33.33, 0, "V2"}, {"", 0, 79.33, "", "", "V1000"}});
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  auto stored = Load(1);
  ASSERT_EQ(stored->Lines().Count(), 4);
  // The host appends its tax line after the three written ones, hence index 3. With tax rounded
  // per line the debits would reach only 79.32 against the vendor's 79.33.
  EXPECT_EQ(stored->Lines().At(3).Debit, 12.67);
  ExpectBalanced(*stored);
}

TEST_F(JournalEntries, TaxRateIsTheOneInForceOnTheTaxDate) {
  // The gross amount proves the rate, since an entry taxed at any other rate would not balance.
  // The reference date stays at 15 July throughout, so only the tax date can make the difference
  // between 117 and 119.
  struct Case {
    const char* tax_date;
    const char* group;
    double gross;
    int lines;
  } cases[] = {
      {"20240630", "V2", 117.0, 3},  // old rate until 30 June
      {"20240701", "V2", 119.0, 3},
      {"20240701", "ZSI", 108.0, 3},  // 7.5 % + 0.5 % surcharge
      {"20240701", "ZEI", 100.0, 2},  // exempt: no tax line
  };
  for (const Case& c : cases) {
    auto entry =
        NewEntry("20240715", {{"0210", 100.0, 0, c.group}, {"", 0, c.gross, "", "", "V2000"}});
    entry->TaxDate = Date(c.tax_date);
    ASSERT_EQ(entry->Add(), 0) << c.group << " " << c.tax_date << ": " << company_->LastErrorText();
    auto stored = Load(std::stoi(company_->NewObjectKey()));
    EXPECT_EQ(stored->Lines().Count(), c.lines) << c.group << " " << c.tax_date;
  }
  // The same entry with the July gross but a June tax date does not balance.
  auto entry = NewEntry("20240715", {{"0210", 100.0, 0, "V2"}, {"", 0, 119.0, "", "", "V2000"}});
  entry->TaxDate = Date("20240615");
  EXPECT_EQ(entry->Add(), jeErrUnbalanced);
}

TEST_F(JournalEntries, WithoutAutomaticTaxTheGroupIsOnlyInformation) {
  auto entry = NewEntry("20240801", {{"0210", 100.0, 0, "V2"}, {"", 0, 100.0, "", "", "V1000"}});
  // With automatic tax the host would add 19.00 to the debit side and refuse this entry as
  // unbalanced; switched off, 100.00 against 100.00 is complete.
  entry->AutomaticTax = tNO;
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  auto stored = Load(1);
  EXPECT_EQ(stored->AutomaticTax, tNO);
  ASSERT_EQ(stored->Lines().Count(), 2);
  EXPECT_EQ(stored->Lines().At(0).TaxGroup, "V2");
}

TEST_F(JournalEntries, RolledBackEntryIsGoneAndItsNumberIsDrawnAgain) {
  company_->StartTransaction();
  ASSERT_EQ(NewEntry("20240506", {{"4930", 10.0, 0}, {"1200", 0, 10.0}})->Add(), 0);
  EXPECT_EQ(company_->NewObjectKey(), "1");
  company_->EndTransaction(TransactionEnd::RollBack);
  // The number is drawn inside the transaction, so the rollback gives it back along with the rows
  // and the next entry is 1 again.
  EXPECT_EQ(StoredRows(), 0);
  ASSERT_EQ(NewEntry("20240506", {{"4930", 10.0, 0}, {"1200", 0, 10.0}})->Add(), 0);
  EXPECT_EQ(company_->NewObjectKey(), "1");
}

TEST_F(JournalEntries, UserFieldsAreStoredAndReadBack) {
  company_->Execute("ALTER TABLE OJDT ADD COLUMN U_KX_TCODE NVARCHAR(4) COLLATE RTRIM");
  company_->Execute("ALTER TABLE OJDT ADD COLUMN U_KX_REF NVARCHAR(20) COLLATE RTRIM");
  // The columns were added by plain SQL, so the company has to drop what it knows of the tables
  // before an entry is created that should offer the new fields.
  company_->InvalidateSchema();
  auto entry = NewEntry("20240506", {{"4930", 10.0, 0}, {"1200", 0, 10.0}});
  entry->UserFields().Item("U_KX_TCODE").SetValue("ACQU");
  entry->UserFields().Item("U_KX_REF").SetValue("1000017");
  EXPECT_THROW(entry->UserFields().Item("U_KX_NONE"), _com_error);
  EXPECT_THROW(entry->UserFields().Item("Memo"), _com_error);  // no user field
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  auto stored = Load(1);
  EXPECT_EQ(stored->UserFields().Item("U_KX_TCODE").Value().ToString(), "ACQU");
  EXPECT_EQ(stored->UserFields().Item("U_KX_REF").Value().ToString(), "1000017");
  EXPECT_FALSE(stored->GetByKey(2));
}

// The checks run under the write lock: a period another connection locks while the entry
// waits for the lock is seen locked, and the entry is refused.
TEST_F(JournalEntries, ChecksSeeWhatAnotherWriterCommittedBeforeTheLock) {
  // A second connection to the same file, which holds the write lock from its uncommitted update
  // until the thread commits.
  auto other = ICompany::Open(folder_.File(country_ + ".db"), "other");
  other->StartTransaction();
  other->Execute("UPDATE OFPR SET PeriodStat = 'Y' WHERE Code = '2024-05'");
  std::thread committer([&] {
    // The delay lets Add begin while the lock is held. Checks made before waiting for the lock
    // would still find the period open and let the entry through.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->EndTransaction(TransactionEnd::Commit);
  });
  auto entry = NewEntry("20240506", {{"4930", 10.0, 0}, {"1200", 0, 10.0}});
  const int result = entry->Add();
  // The thread uses other by reference and must be joined before either goes out of scope;
  // destroying a joinable std::thread ends the program.
  committer.join();
  EXPECT_EQ(result, jeErrPeriod) << company_->LastErrorText();
  EXPECT_EQ(StoredRows(), 0);
}

// An entry whose lines are all zero is accepted as the host accepts it.
TEST_F(JournalEntries, AnEntryOfZeroLinesIsAccepted) {
  // Two lines with accounts are enough even at zero, whereas a single such line is refused with
  // jeErrNoLines.
  ASSERT_EQ(NewEntry("20240506", {{"4930", 0, 0}, {"1200", 0, 0}})->Add(), 0)
      << company_->LastErrorText();
  auto stored = Load(1);
  ASSERT_EQ(stored->Lines().Count(), 2);
  EXPECT_EQ(stored->Lines().At(0).Debit, 0.0);
  EXPECT_EQ(stored->Lines().At(1).Credit, 0.0);
}

// Each child adds entries on its own connection and writes down the numbers it was given.
int AddEntriesInChild(const std::string& path, const std::string& numbers_file, int times) {
  auto company = ICompany::Open(path, "child");
  std::ofstream numbers(numbers_file);
  for (int i = 0; i < times; ++i) {
    auto entry = company->GetBusinessObjectAs<IJournalEntry>(oJournalEntries);
    entry->ReferenceDate = Date("20240506");
    Write(*entry, {{"4930", 1.0, 0}, {"1200", 0, 1.0}});
    if (entry->Add() != 0) return 1;
    numbers << company->NewObjectKey() << '\n';
  }
  return 0;
}

TEST_F(JournalEntries, TwoProcessesAddingEntriesNeverShareANumber) {
  constexpr int kTimes = 100;
  const std::string path = folder_.File(country_ + ".db");
  // The children open the file for themselves, and the parent opens it again only after both have
  // ended.
  company_.reset();  // no connection crosses the fork
  const std::vector<int> codes = test_support::RunInChildProcesses(2, [&](int child) {
    return AddEntriesInChild(path, folder_.File("numbers" + std::to_string(child)), kTimes);
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));
  company_ = ICompany::Open(path, "parent");
  std::set<int> numbers;
  for (int child = 0; child < 2; ++child) {
    std::ifstream file(folder_.File("numbers" + std::to_string(child)));
    // insert reports false in second when the number is already in the set, so a number given out
    // twice is named in the failure.
    for (int number = 0; file >> number;) EXPECT_TRUE(numbers.insert(number).second) << number;
  }
  EXPECT_EQ(numbers.size(), 2u * kTimes);
  // 200 entries with two lines each: 200 * 1000 + 400 = 200400.
  EXPECT_EQ(StoredRows(), 2 * kTimes * 1000 + 2 * 2 * kTimes);
}

class CanadianJournalEntries : public JournalEntries {
 protected:
  // Runs before SetUp, so the company is created with the Canadian accounts and tax codes.
  CanadianJournalEntries() { country_ = "CA"; }
};

TEST_F(CanadianJournalEntries, SalesTaxCodeGivesOneLinePerAuthority) {
  // A sale: the revenue line carries a two-line code; the customer pays 100 + 5 % + 7 %.
  auto sale = NewEntry("20240506", {{"4100", 0, 100.0, "BC"}, {"", 112.0, 0, "", "", "C1000"}});
  ASSERT_EQ(sale->Add(), 0) << company_->LastErrorText();
  auto stored = Load(1);
  // Two written lines and one tax line for each part of the code, appended in the order of its
  // parts: 5.00 and 7.00 on a base of 100.00.
  ASSERT_EQ(stored->Lines().Count(), 4);
  EXPECT_EQ(stored->Lines().At(2).AccountCode, "2101");  // GST output tax
  EXPECT_EQ(stored->Lines().At(2).Credit, 5.0);
  EXPECT_EQ(stored->Lines().At(3).AccountCode, "2103");  // provincial output tax
  EXPECT_EQ(stored->Lines().At(3).Credit, 7.0);

  // A purchase with a one-line code: input tax.
  auto purchase =
      NewEntry("20240506", {{"1130", 200.0, 0, "GST"}, {"", 0, 210.0, "", "", "V1000"}});
  ASSERT_EQ(purchase->Add(), 0) << company_->LastErrorText();
  stored = Load(2);
  ASSERT_EQ(stored->Lines().Count(), 3);
  EXPECT_EQ(stored->Lines().At(2).AccountCode, "1301");
  EXPECT_EQ(stored->Lines().At(2).Debit, 10.0);
}

// A code for purchases only takes the input account and one for sales only the output account
// on either side; a code for both follows the side of its line.
TEST_F(CanadianJournalEntries, CodesOfOneUseTakeTheirAccountOnEitherSide) {
  struct Case {
    const char* code;
    bool debit;
    const char* account;
  };
  const Case cases[] = {{"GSTI", false, "1301"},
                        {"GSTO", true, "2101"},
                        {"GST", true, "1301"},
                        {"GST", false, "2101"}};
  int key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + (c.debit ? " debit" : " credit"));
    // The amount goes on the side under test and the partner gets 105.00 on the other: for a debit
    // case 100.00 debit against 105.00 credit, for a credit case the reverse.
    const double net = c.debit ? 100.0 : 0;
    const double credit = c.debit ? 0 : 100.0;
    auto entry = NewEntry("20240506", {{"1130", net, credit, c.code},
                                       {"", credit * 1.05, net * 1.05, "", "", "V1000"}});
    ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
    auto stored = Load(++key);
    ASSERT_EQ(stored->Lines().Count(), 3);
    EXPECT_EQ(stored->Lines().At(2).AccountCode, c.account);
    // One of the two sides is zero, so the sum is the tax of 5.00 whichever side it was posted to.
    EXPECT_EQ(stored->Lines().At(2).Debit + stored->Lines().At(2).Credit, 5.0);
  }
}

TEST_F(JournalEntries, NthAddSwitchRefusesOnlyThatAdd) {
  const auto add = [this] {
    return NewEntry("20240506", {{"4930", 1.0, 0}, {"1200", 0, 1.0}})->Add();
  };
  // Counts from the next Add: the first passes, the second is refused, and after that the switch
  // is spent. It is not bound to an entry object, so it should be used up or set to 0 before a
  // test ends.
  FailNthJournalEntryAddForTesting(2);
  EXPECT_EQ(add(), 0);
  EXPECT_EQ(add(), jeErrInjected);
  EXPECT_EQ(company_->LastErrorCode(), jeErrInjected);
  EXPECT_EQ(add(), 0);
  FailNthJournalEntryAddForTesting(1);
  FailNthJournalEntryAddForTesting(0);  // switched off before it fired
  EXPECT_EQ(add(), 0);
}

// The host's reversal of an entry: every stored line again with its sides swapped, in local and
// foreign currency, the partner and the tax line the host added kept as lines of their own (no
// tax is added again), so that each account nets to zero; one reversal an entry, none of a
// reversal, and a date in no posting period or a missing entry refused with nothing written.
TEST_F(JournalEntries, ReversalSwapsEveryStoredLineOnceAndRefusesTheRest) {
  auto entry =
      NewEntry("20240815", {{"0210", 1000.0, 0, "V2", "CHF"}, {"", 0, 1190.0, "", "CHF", "V3000"}});
  ASSERT_EQ(entry->Add(), 0) << company_->LastErrorText();
  int reversal = 0;
  // A date of 0 takes over the reference date of the original entry; the new entry's number comes
  // back through the last argument.
  ASSERT_EQ(ReverseJournalEntry(company_, 1, 0, reversal), 0) << company_->LastErrorText();
  EXPECT_EQ(reversal, 2);
  auto original = Load(1);
  auto reversed = Load(2);
  EXPECT_EQ(reversed->ReferenceDate, original->ReferenceDate);
  EXPECT_EQ(reversed->Reference, kReversalReference);
  EXPECT_EQ(reversed->Reference2, "1");
  ASSERT_EQ(reversed->Lines().Count(), original->Lines().Count());
  for (int i = 0; i < original->Lines().Count(); ++i) {
    SCOPED_TRACE(i);
    const JournalEntryLine& was = original->Lines().At(i);
    const JournalEntryLine& now = reversed->Lines().At(i);
    EXPECT_EQ(now.AccountCode, was.AccountCode);
    EXPECT_EQ(now.ShortName, was.ShortName);
    EXPECT_EQ(ToCents(now.Debit), ToCents(was.Credit));
    EXPECT_EQ(ToCents(now.Credit), ToCents(was.Debit));
    EXPECT_EQ(ToCents(now.FCDebit), ToCents(was.FCCredit));
    EXPECT_EQ(ToCents(now.FCCredit), ToCents(was.FCDebit));
    EXPECT_EQ(now.FCCurrency, was.FCCurrency);
  }
  // Counts the accounts that do not net to zero over both entries. SUM works on floating-point
  // values, so the result is rounded to cents before the comparison.
  EXPECT_EQ(Count(*company_,
                  "SELECT COUNT(*) FROM (SELECT Account FROM JDT1 GROUP BY Account HAVING "
                  "round(SUM(Debit - Credit), 2) <> 0)"),
            0);

  // Becomes entry 3, which has not been reversed, so the date beyond the posting periods is the
  // only reason left to refuse it below.
  ASSERT_EQ(NewEntry("20240816", {{"4930", 5.0, 0}, {"1200", 0, 5.0}})->Add(), 0);
  const long long stored = StoredRows();
  const struct {
    int number;
    double date;
    int refusal;
  } refused[] = {{1, 0, jeErrReversed},  // reversed already
                 {2, 0, jeErrReversed},  // a reversal
                 {9, 0, herrNotFound},
                 {3, Date("20310115"), jeErrPeriod}};
  for (const auto& each : refused) {
    SCOPED_TRACE(each.number);
    EXPECT_EQ(ReverseJournalEntry(company_, each.number, each.date, reversal), each.refusal);
    EXPECT_EQ(company_->LastErrorCode(), each.refusal);
    // The variable still holds 2 from the successful reversal, so the first refusal shows that the
    // function resets it to 0.
    EXPECT_EQ(reversal, 0);
  }
  EXPECT_EQ(StoredRows(), stored);
}

}  // namespace
}  // namespace hostcompany_test
