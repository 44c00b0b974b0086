// The journal entries the asset documents post, written line by line as the documents write
// their postings (a "TX" posting carries the taxed net amount and the rate; a tax group with a
// line-number suffix is not written), checked against what the documents read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "host/data/journal_entry.h"
#include "hostcompany_fixture.h"
#include "platform/ole_date.h"

namespace hostcompany_test {
namespace {

using namespace QELtvbsCOM;

long long Cents(double amount) { return std::llround(amount * 100.0); }

// One posting of a document. Amounts are in the pattern's currency, debit positive and credit
// negative.
struct Posting {
  const char* key;  // the posting's role; written as the line's first reference
  const char* account;
  double amount;
  const char* tax_group = "";
  double rate = 0;  // "TX": the rate in percent; the amount is the taxed net amount
  bool partner = false;
  int pos_no = 0;
  const char* project = "";
  const char* rule = "";
};

// A stored line: account, signed amount in the pattern's currency, added by the host for tax.
struct Stored {
  const char* account;
  double amount;
  bool tax = false;
};

struct Pattern {
  const char* name;
  const char* country;
  const char* currency;  // empty: local currency
  std::vector<Posting> postings;
  std::vector<Stored> expected;
};

void PrintTo(const Pattern& pattern, std::ostream* out) { *out << pattern.name; }

Posting Partner(const char* key, const char* code, double amount) {
  Posting posting{key, code, amount};
  posting.partner = true;
  return posting;
}

Posting Line(const char* key, const char* account, double amount, int pos_no,
             const char* tax_group = "", const char* project = "", const char* rule = "") {
  Posting posting{key, account, amount, tax_group};
  posting.pos_no = pos_no;
  posting.project = project;
  posting.rule = rule;
  return posting;
}

Posting Tax(const char* account, double net, double rate, const char* tax_group) {
  return Posting{"TX", account, net, tax_group, rate};
}

// The tax of a "TX" posting: net x rate / 100, rounded to cents half away from zero.
double TaxOf(double net, double rate) {
  const long long product = Cents(net) * std::llround(rate * 1000);
  const long long magnitude = std::llabs(product);
  const long long cents = (magnitude + 50'000) / 100'000;
  return static_cast<double>(product < 0 ? -cents : cents) / 100.0;
}

void WritePostings(IJournalEntry& entry, const std::vector<Posting>& postings,
                   const std::string& currency) {
  for (std::size_t i = 0; i < postings.size(); ++i) {
    const Posting& posting = postings[i];
    if (i > 0) entry.Lines().Add();
    JournalEntryLine& line = entry.Lines().Current();
    const double amount =
        std::string(posting.key) == "TX" ? TaxOf(posting.amount, posting.rate) : posting.amount;
    const double debit = amount > 0 ? amount : 0;
    const double credit = amount < 0 ? -amount : 0;
    if (currency.empty()) {
      line.Debit = debit;
      line.Credit = credit;
    } else {
      line.FCDebit = debit;
      line.FCCredit = credit;
      line.FCCurrency = currency;
    }
    line.ProjectCode = posting.project;
    line.DistributionRule = posting.rule;
    (posting.partner ? line.ShortName : line.AccountCode) = posting.account;
    line.Reference1 = posting.key;
    if (posting.pos_no != 0) line.Reference2 = std::to_string(posting.pos_no);
    if (std::string(posting.tax_group).find(";:;") == std::string::npos) {
      line.TaxGroup = posting.tax_group;
    }
  }
}

// A third of an asset, unrounded, as partial retirements and transfers compute it.
const double kThird = 100.0 / 3.0;
double Share(double value) { return value * kThird / 100.0; }

const double kApc = Share(1000), kOrd = Share(100), kUnp = Share(100);
const double kNbv = kApc - kOrd - kUnp;

// The partial retirement without customer, for the local and a foreign currency: 200 plus
// 19 % against the clearing account, a third of APC 1000 and of 100 ordinary and 100 unplanned
// depreciation, gross method with a loss. The exact amounts balance; rounded to cents the
// debits fall one cent short, which goes to the largest rounded debit.
const std::vector<Posting> kPartialRetirement = {
    Line("RE", "8820", -200, 1, "A2"),     Line("BP", "2307", 238, 0),
    Line("OD", "2183", kOrd, 0),           Line("UD", "2184", kUnp, 0),
    Line("IB", "0210", -(kOrd + kUnp), 0), Line("FA", "0210", -kNbv, 1),
    Line("SR", "2310", kNbv, 0),
};
const std::vector<Stored> kPartialRetirementStored = {
    {"8820", -200},   {"2307", 238},     {"2183", 33.33},  {"2184", 33.33},
    {"0210", -66.67}, {"0210", -266.67}, {"2310", 266.68}, {"1776", -38, true},
};

const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = {
      {"AcquisitionFromVendorWithVatCorrectionAndCashDiscount",
       "DE",
       "",
       // Two lines of 33.33 with V2: the tax of the sum (12.67) is one cent more than the
       // lines' taxes, which the first line's tax took; the vendor carries net + tax.
       {Partner("BP", "V1000", -79.33), Line("FA", "0210", 33.33, 1, "V2"),
        Line("FA", "0410", 33.33, 2, "V2"), Line("DI", "1590", -1.00, 0),
        Partner("DI", "V1000", 1.00)},
       {{"1600", -79.33},
        {"0210", 33.33},
        {"0410", 33.33},
        {"1590", -1.00},
        {"1600", 1.00},
        {"1576", 12.67, true}}},
      {"AcquisitionAgainstClearingAccountInForeignCurrency",
       "DE",
       "CHF",
       {Line("BP", "2307", -1190, 0), Line("FA", "0210", 1000, 1, "V2")},
       {{"2307", -1190}, {"0210", 1000}, {"1576", 190, true}}},
      {"CreditMemoWithVatAndAZeroLine",
       "DE",
       "",
       {Partner("BP", "V1000", 595), Line("FA", "0210", -500, 1, "V2"),
        Line("FA", "0410", 0, 2, "V2")},
       {{"1600", 595}, {"0210", -500}, {"0410", 0}, {"1576", -95, true}}},
      {"AcquisitionWithOneLineSalesTaxCode",
       "CA",
       "",
       {Partner("BP", "V1000", -1050), Line("FA", "1130", 1000, 1, "GST")},
       {{"2000", -1050}, {"1130", 1000}, {"1301", 50, true}}},
      {"AcquisitionWithTwoLineSalesTaxCodeAsTaxPostings",
       "CA",
       "",
       // Two lines of 10.05 with BC (5 % + 7 %): the "TX" postings carry the summed net
       // amount per tax line; the host adds nothing.
       {Partner("BP", "V1000", -22.52), Line("FA", "1130", 10.05, 1),
        Tax("1301", 20.10, 5, "BC;:;0"), Tax("1303", 20.10, 7, "BC;:;1"),
        Line("FA", "1150", 10.05, 2)},
       {{"2000", -22.52}, {"1130", 10.05}, {"1301", 1.01}, {"1303", 1.41}, {"1150", 10.05}}},
      {"CreditMemoWithOneLineSalesTaxCode",
       "CA",
       "",
       // A code valid for purchases and sales: the credit side takes the output account.
       {Partner("BP", "V1000", 105), Line("FA", "1130", -100, 1, "GST")},
       {{"2000", 105}, {"1130", -100}, {"2101", -5, true}}},
      {"RetirementWithCustomerTwoLineCodeGrossMethod",
       "CA",
       "",
       {Line("RE", "4100", -1000, 1, "", "P002", "PROD"), Partner("BP", "C2000", 1149.75),
        Tax("2101", -1000, 5, "QC;:;0"), Tax("2104", -1000, 9.975, "QC;:;1"),
        Line("OD", "1190", 400, 0), Line("IB", "1130", -400, 0), Line("FA", "1130", -600, 1),
        Line("SR", "4130", 600, 0, "", "P002", "PROD")},
       {{"4100", -1000},
        {"1200", 1149.75},
        {"2101", -50},
        {"2104", -99.75},
        {"1190", 400},
        {"1130", -400},
        {"1130", -600},
        {"4130", 600}}},
      {"RetirementWithCustomerVatNetMethodGainAndReversal",
       "DE",
       "",
       // Reversal of this year's depreciation (a manual 410 item of 100 and 500 planned) adds
       // 600 to the net book value; the gain's "PR" debit is summed into the "SR" debit.
       {Line("RE", "8820", -7000, 1, "A2", "P002", "PROD"), Partner("BP", "C2000", 8330),
        Line("OD", "2183", 4000, 0), Line("IB", "0210", -4000, 0), Line("OD", "0210", 100, 0),
        Line("OD", "4830", -100, 0), Line("OD", "4830", -500, 0, "", "P001", "ADMIN"),
        Line("OD", "0210", 500, 0), Line("FA", "0210", -6600, 1), Line("SR", "8820", 7000, 0),
        Line("RL", "2315", -400, 1, "", "P002", "PROD")},
       {{"8820", -7000},
        {"1400", 8330},
        {"2183", 4000},
        {"0210", -4000},
        {"0210", 100},
        {"4830", -100},
        {"4830", -500},
        {"0210", 500},
        {"0210", -6600},
        {"8820", 7000},
        {"2315", -400},
        {"1776", -1330, true}}},
      {"PartialRetirementWithoutCustomer", "DE", "", kPartialRetirement, kPartialRetirementStored},
      {"PartialRetirementWithoutCustomerInForeignCurrency", "DE", "CHF", kPartialRetirement,
       kPartialRetirementStored},
      {"ScrappingNetMethodLoss",
       "DE",
       "",
       {Line("OD", "2183", 4200, 0), Line("IB", "0210", -4200, 0), Line("FA", "0210", -800, 1),
        Line("SR", "8820", 800, 0), Line("PR", "8820", -800, 0), Line("RL", "2310", 800, 1)},
       {{"2183", 4200},
        {"0210", -4200},
        {"0210", -800},
        {"8820", 800},
        {"8820", -800},
        {"2310", 800}}},
      {"TransferOfAThirdBetweenDeterminations",
       "DE",
       "",
       {Line("FA", "0210", -kApc, 1), Line("FA", "0400", kApc, 1),
        Line("DPR", "2183", Share(400), 0), Line("DPR", "7383", -Share(400), 0)},
       {{"0210", -333.33}, {"0400", 333.33}, {"2183", 133.33}, {"7383", -133.33}}},
      {"ManualDepreciationOfTwoAssets",
       "DE",
       "",
       // Credit amount + tax amount (0), debit the amount; the debits are summed.
       {Line("FA", "2183", -150, 1), Line("DP", "4830", 225.50, 0, "", "P001", "ADMIN"),
        Line("FA", "2183", -75.50, 2)},
       {{"2183", -150}, {"4830", 225.50}, {"2183", -75.50}}},
  };
  return patterns;
}

double Rate(ICompany& company, const std::string& currency, const char* date) {
  return std::stod(
      Text(company,
           "SELECT Rate FROM ORTT WHERE Currency = ? AND RateDate = '" + std::string(date) + "'",
           currency));
}

class DocumentJournalEntries : public ::testing::TestWithParam<Pattern> {};

TEST_P(DocumentJournalEntries, AreAddedBalancedWithTheAmountsTheDocumentsReadBack) {
  const Pattern& pattern = GetParam();
  const char* date = "20240815";
  ScratchFolder folder;
  ICompanyPtr company = MakeCompany(folder, pattern.country);
  const std::string currency = pattern.currency;

  auto entry = company->GetBusinessObjectAs<IJournalEntry>(oJournalEntries);
  entry->ReferenceDate = entry->TaxDate = platform::OleDateFromText(date);
  WritePostings(*entry, pattern.postings, currency);
  ASSERT_EQ(entry->Add(), 0) << company->LastErrorText();

  auto stored = company->GetBusinessObjectAs<IJournalEntry>(oJournalEntries);
  ASSERT_TRUE(stored->GetByKey(std::stoi(company->NewObjectKey())));
  const std::vector<JournalEntryLine>& lines = stored->Lines().All();
  ASSERT_EQ(lines.size(), pattern.expected.size());
  const double rate = currency.empty() ? 1.0 : Rate(*company, currency, date);
  long long local = 0, foreign = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const JournalEntryLine& line = lines[i];
    const Stored& expected = pattern.expected[i];
    SCOPED_TRACE("line " + std::to_string(i));
    EXPECT_EQ(line.LineId, static_cast<int>(i));
    EXPECT_EQ(line.AccountCode, expected.account);
    EXPECT_EQ(line.IsTaxLine, expected.tax);
    const double signed_local = line.Debit - line.Credit;
    if (currency.empty()) {
      EXPECT_EQ(Cents(signed_local), Cents(expected.amount));
    } else {
      EXPECT_EQ(line.FCCurrency, currency);
      EXPECT_EQ(Cents(line.FCDebit - line.FCCredit), Cents(expected.amount));
      EXPECT_LE(std::llabs(Cents(signed_local) - Cents(expected.amount * rate)), 1);
      foreign += Cents(line.FCDebit - line.FCCredit);
    }
    local += Cents(signed_local);
    // The system amounts the documents store with the line items.
    EXPECT_EQ(line.DebitSys != 0, line.Debit != 0);
    EXPECT_EQ(line.CreditSys != 0, line.Credit != 0);
    if (i < pattern.postings.size()) {
      const std::string group = pattern.postings[i].tax_group;
      EXPECT_EQ(line.TaxGroup, group.find(";:;") == std::string::npos ? group : "");
      EXPECT_EQ(line.Reference1, pattern.postings[i].key);
      EXPECT_EQ(line.ProjectCode, pattern.postings[i].project);
    }
  }
  EXPECT_EQ(local, 0);
  EXPECT_EQ(foreign, 0);
}

// Only a difference that rounding made is absorbed; amounts that do not balance as given are
// still refused, also when their cents differ by one.
TEST(DocumentJournalEntryRounding, AmountsThatDoNotBalanceAsGivenAreRefused) {
  struct Case {
    double first, second, sum;
    int result;
  } cases[] = {
      {kOrd, kUnp, kOrd + kUnp, 0},
      {33.334, 33.334, 66.67, jeErrUnbalanced},
      {33.33, 33.33, 66.67, jeErrUnbalanced},
  };
  ScratchFolder folder;
  ICompanyPtr company = MakeCompany(folder, "DE");
  for (const Case& c : cases) {
    auto entry = company->GetBusinessObjectAs<IJournalEntry>(oJournalEntries);
    entry->ReferenceDate = platform::OleDateFromText("20240815");
    WritePostings(*entry,
                  {Line("OD", "2183", c.first, 0), Line("UD", "2184", c.second, 0),
                   Line("IB", "0210", -c.sum, 0)},
                  "");
    EXPECT_EQ(entry->Add(), c.result) << c.first << " + " << c.second << " = " << c.sum;
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, DocumentJournalEntries, ::testing::ValuesIn(Patterns()),
                         [](const ::testing::TestParamInfo<Pattern>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace hostcompany_test
