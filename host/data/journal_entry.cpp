/*
 * Checks a caller's journal entry, completes it and stores it as one header row and its line rows.
 * PreparePosting copies the lines into a Posting and takes it through numbered steps: period,
 * references, amounts, tax lines, rounding, balance and system amounts. Each step relies on the
 * ones before it. Amounts are whole cents and rates whole millionths there, so balances are
 * compared exactly. A failed check throws a Refusal, which RefusalsAsResult turns into the
 * company's last error and a result code. Reversal loads a stored entry, swaps its sides and sends
 * it through the same Add.
 */
#include "host/data/journal_entry.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "host/data/company.h"
#include "host/data/exchange_rates.h"
#include "host/data/representation.h"
#include "host/data/sales_tax.h"
#include "host/data/sqlite_statement.h"
#include "host/data/transactions.h"
#include "host/data/vat_groups.h"
#include "platform/com_error.h"
#include "platform/decimal.h"
#include "platform/ole_date.h"

namespace QELtvbsCOM {
namespace {

using host::data::RowExists;
using host::data::Statement;
using Cents = std::int64_t;

// One-shot switch: Add clears it in the same atomic step that reads it, so it refuses a single
// entry.
std::atomic<bool> g_fail_next_add{false};
// Adds left until the one the n-th-Add switch refuses; 0 when the switch is off.
std::atomic<int> g_adds_until_failure{0};

// True when the n-th-Add switch refuses this Add (it counts every Add while it is on).
bool NthAddFails() {
  // left ends as the count before this call took one off. Set to 2, the first Add sees 2 and goes
  // on, the second sees 1 and is refused, and later ones see 0.
  int left = g_adds_until_failure.load();
  while (left > 0 && !g_adds_until_failure.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

// The scale shared by rates and exact amounts. One cent is kMicro / 100 = 10,000 millionths.
constexpr std::int64_t kMicro = 1'000'000;

// A refusal of Add: becomes the company's last error and Add's result.
struct Refusal {
  int code;
  std::string text;
};

// ---- exact money arithmetic: amounts in cents, rates in millionths ----

using platform::decimal::Int128;

// The decimal a double was written as (0.285, stored as 0.28499..., is 0.285), in millionths;
// amounts and rates are checked to be finite and within range before.
Int128 ToMillionths(double amount) {
  Int128 millionths = 0;
  platform::decimal::MillionthsFromDouble(amount, millionths);
  return millionths;
}

// 12.346 is 12,346,000 millionths; divided by 10,000 and rounded, that is 1,235 cents.
Cents ToCents(double amount) {
  return static_cast<Cents>(platform::decimal::DivideRounded(ToMillionths(amount), kMicro / 100));
}

// An exchange rate of 1.0825 becomes 1,082,500. Tax percentages use the same scale, so 19 percent
// becomes 19,000,000.
std::int64_t ToMicro(double rate) { return static_cast<std::int64_t>(ToMillionths(rate)); }

double FromCents(Cents cents) { return static_cast<double>(cents) / 100.0; }

// numerator / denominator rounded half away from zero; the denominator is positive.
Cents RoundDiv(__int128 numerator, __int128 denominator) {
  // Integer division cuts toward zero, so the sign is set aside and half the denominator added
  // first, with both sides doubled to stay in whole numbers. For -25 / 10: (2 * 25 + 10) / 20 = 3,
  // so the result is -3.
  const bool negative = numerator < 0;
  const __int128 magnitude = negative ? -numerator : numerator;
  const __int128 quotient = (2 * magnitude + denominator) / (2 * denominator);
  return static_cast<Cents>(negative ? -quotient : quotient);
}

// 1,000 foreign cents at 1.0825 give 1,082.5, rounded to 1,083 local cents. The cast comes before
// the multiplication because the product of two 64-bit values may need more than 64 bits.
Cents Convert(Cents foreign, std::int64_t rate_micro) {
  return RoundDiv(static_cast<__int128>(foreign) * rate_micro, kMicro);
}

// The rate is a percentage, hence the extra factor of 100 in the denominator: 10,000 cents at
// 19,000,000 give 1,900 cents.
Cents TaxOf(Cents base, std::int64_t rate_micro) {
  return RoundDiv(static_cast<__int128>(base) * rate_micro, 100 * kMicro);
}

std::string AmountText(Cents cents) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", FromCents(cents));
  return text;
}

std::string DateText(double date) { return platform::OleDateToIsoText(date); }

// ---- the entry being checked ----

struct WorkLine {
  JournalEntryLine source;  // texts as given (account and currency resolved below)
  std::string currency;     // empty: local currency
  // Local amounts in cents. A given line uses one side at most, as TakeLines refuses amounts on
  // both.
  Cents debit = 0, credit = 0;
  // Amounts in the line's currency; they stay 0 while currency is empty.
  Cents fc_debit = 0, fc_credit = 0;
  // Filled last, by ComputeSystemAmounts, once the local amounts are final.
  Cents sys_debit = 0, sys_credit = 0;
  bool converted = false;  // local amount computed from the foreign one
  bool tax_line = false;
  // For a tax line, the summed amount it was computed from, in the tax line's own currency; 0 on
  // the caller's lines.
  Cents base = 0;
  // The amount as given in millionths, debit positive, in the currency it was given in (the
  // foreign one for a converted line), and whether rounding it to cents changed it.
  Int128 exact = 0;
  bool rounded = false;

  // Looks at the foreign side too, because a small foreign amount can convert to 0 local cents: 1
  // cent at a rate of 0.001 does. A line with no amount at all counts as credit.
  bool IsDebit() const { return debit != 0 || fc_debit != 0; }
};

// The entry as it will be stored, built up step by step by PreparePosting. The dates are whole
// days. The caller's lines come first and keep their order; tax lines follow them.
struct Posting {
  std::string local_currency;
  std::string system_currency;
  double ref_date = 0;
  double tax_date = 0;
  double due_date = 0;
  std::vector<WorkLine> lines;
  std::map<std::string, std::int64_t> rates;  // currency -> rate on the reference date
};

std::string LineLabel(std::size_t index) { return " (line " + std::to_string(index + 1) + ")"; }

// Keeps each rate after its first lookup, so the lines of an entry share one value per currency.
// ExchangeRateOn returns 0 for a day without a rate, and a stored rate of zero or less is refused
// the same way.
std::int64_t RateOf(ICompany& company, Posting& posting, const std::string& currency) {
  const auto known = posting.rates.find(currency);
  if (known != posting.rates.end()) return known->second;
  const double rate = ExchangeRateOn(company, currency, posting.ref_date);
  if (rate <= 0) {
    throw Refusal{jeErrExchangeRate,
                  "No exchange rate for " + currency + " on " + DateText(posting.ref_date)};
  }
  return posting.rates[currency] = ToMicro(rate);
}

// Step 1: the caller's lines without the trailing empty ones.
bool IsEmptyLine(const JournalEntryLine& line) {
  return line.AccountCode.empty() && line.ShortName.empty() && line.Debit == 0 &&
         line.Credit == 0 && line.FCDebit == 0 && line.FCCredit == 0;
}

// Trailing empty lines are dropped silently, because a line collection may hold a blank line the
// caller never filled. An empty line between filled ones is refused instead, so the line numbers
// in messages match the caller's.
void TakeLines(const std::vector<JournalEntryLine>& given, Posting& posting) {
  std::size_t count = given.size();
  while (count > 0 && IsEmptyLine(given[count - 1])) --count;
  if (count == 0) throw Refusal{jeErrNoLines, "The journal entry has no line with an account"};
  for (std::size_t i = 0; i < count; ++i) {
    const JournalEntryLine& line = given[i];
    // A short name is enough here: ResolveReferences takes the missing account from the business
    // partner.
    if (line.AccountCode.empty() && line.ShortName.empty()) {
      throw Refusal{jeErrLineWithoutAccount, "A journal entry line has no account" + LineLabel(i)};
    }
    for (const double amount : {line.Debit, line.Credit, line.FCDebit, line.FCCredit}) {
      // Written as a negated comparison so that NaN is refused too; every ordered comparison with
      // NaN is false.
      if (!(std::fabs(amount) <= kMaxJournalAmount)) {
        throw Refusal{jeErrAmount, "A journal entry line has an invalid amount" + LineLabel(i)};
      }
    }
    // Local and foreign amounts count together, so a local debit with a foreign credit is refused
    // as using both sides.
    const bool debit = line.Debit != 0 || line.FCDebit != 0;
    const bool credit = line.Credit != 0 || line.FCCredit != 0;
    if (debit && credit) {
      throw Refusal{jeErrBothSides, "A journal entry line has a debit and a credit" + LineLabel(i)};
    }
    WorkLine work;
    work.source = line;
    posting.lines.push_back(std::move(work));
  }
}

// Step 2.
void CheckPeriod(ICompany& company, double date) {
  // The sort expression is 0 for an unlocked period and 1 for a locked one. Where periods overlap,
  // an unlocked one therefore comes first, and the date is refused as locked only if all periods
  // that contain it are locked.
  Statement read(company,
                 "SELECT PeriodStat FROM OFPR WHERE F_RefDate <= ?1 AND T_RefDate >= ?1"
                 " ORDER BY PeriodStat = 'Y'");
  read.BindDate(1, date);
  if (!read.Step()) {
    throw Refusal{jeErrPeriod, "The posting date " + DateText(date) + " lies in no posting period"};
  }
  if (read.ColumnText(0) == "Y") {
    throw Refusal{jeErrPeriod, "The posting period of " + DateText(date) + " is locked"};
  }
}

// Step 3.
void CheckAccount(ICompany& company, const std::string& account, const std::string& where) {
  // Serves the caller's lines and the accounts of tax lines alike; where is added to the message
  // to say which of them was refused.
  Statement read(company, "SELECT Postable FROM OACT WHERE AcctCode = ?");
  read.Bind(1, account);
  if (!read.Step())
    throw Refusal{jeErrAccount, "G/L account '" + account + "' does not exist" + where};
  if (read.ColumnText(0) != "Y") {
    throw Refusal{jeErrAccountNotPostable, "G/L account '" + account + "' is not postable" + where};
  }
}

// An account given with a business partner is kept, but the partner must exist all the same. The
// account filled in goes into the Posting's copy of the line, so the caller's entry does not
// change.
void ResolveReferences(ICompany& company, WorkLine& line, std::size_t index) {
  JournalEntryLine& source = line.source;
  const std::string where = LineLabel(index);
  if (!source.ShortName.empty()) {
    Statement partner(company, "SELECT DebPayAcct FROM OCRD WHERE CardCode = ?");
    partner.Bind(1, source.ShortName);
    if (!partner.Step()) {
      throw Refusal{jeErrBusinessPartner,
                    "Business partner '" + source.ShortName + "' does not exist" + where};
    }
    if (source.AccountCode.empty()) source.AccountCode = partner.ColumnText(0);
  }
  CheckAccount(company, source.AccountCode, where);
  if (!source.ProjectCode.empty() &&
      !RowExists(company, "SELECT 1 FROM OPRJ WHERE PrjCode = ?", source.ProjectCode)) {
    throw Refusal{jeErrProject, "Project '" + source.ProjectCode + "' does not exist" + where};
  }
  if (!source.DistributionRule.empty() &&
      !RowExists(company, "SELECT 1 FROM OOCR WHERE OcrCode = ?", source.DistributionRule)) {
    throw Refusal{jeErrDistributionRule,
                  "Distribution rule '" + source.DistributionRule + "' does not exist" + where};
  }
}

// Step 4.
bool ChangedByRounding(Int128 millionths) { return millionths % (kMicro / 100) != 0; }

// For a debit of 10.005, exact is 10,005,000 and rounded is true, as 5,000 millionths are left
// over beyond whole cents. For 10.01 nothing is left over and rounded is false. Credits make exact
// negative.
void SetGiven(WorkLine& line, double debit, double credit) {
  const Int128 given_debit = ToMillionths(debit), given_credit = ToMillionths(credit);
  line.exact = given_debit - given_credit;
  line.rounded = ChangedByRounding(given_debit) || ChangedByRounding(given_credit);
}

// Settles which amounts count. A line without a foreign amount stays local; a foreign amount given
// with a local one keeps both as given; a foreign amount alone is converted at the rate of the
// reference date.
void SetAmounts(ICompany& company, Posting& posting, WorkLine& line, std::size_t index) {
  const JournalEntryLine& source = line.source;
  line.debit = ToCents(source.Debit);
  line.credit = ToCents(source.Credit);
  SetGiven(line, source.Debit, source.Credit);
  const Cents fc_debit = ToCents(source.FCDebit);
  const Cents fc_credit = ToCents(source.FCCredit);
  // Tested in cents, so a foreign amount that rounds to zero leaves a local line with an empty
  // currency.
  if (fc_debit == 0 && fc_credit == 0) return;
  if (source.FCCurrency.empty()) {
    throw Refusal{jeErrCurrency, "A foreign amount needs a currency" + LineLabel(index)};
  }
  // An amount given as foreign in the local currency is moved to the local side, unless a local
  // amount was given, which then wins. The line's currency stays empty, so later steps treat it as
  // local.
  if (source.FCCurrency == posting.local_currency) {
    if (line.debit == 0 && line.credit == 0) {
      line.debit = fc_debit;
      line.credit = fc_credit;
      SetGiven(line, source.FCDebit, source.FCCredit);
    }
    return;
  }
  if (!RowExists(company, "SELECT 1 FROM OCRN WHERE CurrCode = ?", source.FCCurrency)) {
    throw Refusal{jeErrCurrency,
                  "Currency '" + source.FCCurrency + "' does not exist" + LineLabel(index)};
  }
  line.currency = source.FCCurrency;
  line.fc_debit = fc_debit;
  line.fc_credit = fc_credit;
  // 100.00 at a rate of 1.10 becomes 10,000 * 1,100,000 / 1,000,000 = 11,000 cents, or 110.00.
  if (line.debit == 0 && line.credit == 0) {
    const std::int64_t rate = RateOf(company, posting, line.currency);
    line.debit = Convert(fc_debit, rate);
    line.credit = Convert(fc_credit, rate);
    line.converted = true;
    // Replaces the zeros recorded from the local fields: a converted line is checked for rounding
    // in the currency it was given in.
    SetGiven(line, source.FCDebit, source.FCCredit);
  }
}

// Step 5.
struct TaxComponent {
  std::string account;
  // A percentage in millionths, as TaxOf expects it.
  std::int64_t rate_micro;
};

std::vector<TaxComponent> VatComponents(ICompany& company, const std::string& group, double date,
                                        const std::string& account, bool exempt) {
  // Decided before the rate is read, so an exempt group needs no rate for the date.
  if (exempt) return {};
  const std::optional<double> rate = VatGroupRateOn(company, group, date);
  if (!rate) {
    throw Refusal{jeErrTaxGroup, "VAT group '" + group + "' has no rate on " + DateText(date)};
  }
  if (*rate == 0) return {};
  return {{account, ToMicro(*rate)}};
}

std::vector<TaxComponent> SalesTaxComponents(ICompany& company, const std::string& code,
                                             bool debit) {
  const std::optional<SalesTaxCodeInfo> info = ReadSalesTaxCode(company, code);
  if (!info) throw Refusal{jeErrTaxGroup, "Tax group '" + code + "' does not exist"};
  // A code valid for only one of the two uses fixes the account side, whichever side the line is
  // on. When it is valid for both or for neither, a debit line takes the input account and a
  // credit line the output account.
  bool input = debit;
  if (info->valid_for_ap && !info->valid_for_ar) input = true;
  if (info->valid_for_ar && !info->valid_for_ap) input = false;
  std::vector<TaxComponent> components;
  for (const SalesTaxComponent& line : info->components) {
    const std::string& account = input ? line.input_account : line.output_account;
    // Checked before the rate, so an authority with a zero rate is refused as well when its
    // account is empty.
    if (account.empty()) {
      throw Refusal{jeErrTaxGroup,
                    "Sales-tax code '" + code + "' names an authority without account"};
    }
    if (line.rate != 0) components.push_back({account, ToMicro(line.rate)});
  }
  return components;
}

// VAT groups are tried first, so a code found in both tables is taken as a VAT group. A code found
// in neither is refused in SalesTaxComponents.
std::vector<TaxComponent> TaxComponents(ICompany& company, const std::string& group, bool debit,
                                        double date) {
  Statement vat(company, "SELECT Account, Exempt FROM OVTG WHERE Code = ?");
  vat.Bind(1, group);
  if (vat.Step()) {
    return VatComponents(company, group, date, vat.ColumnText(0), vat.ColumnText(1) == "Y");
  }
  return SalesTaxComponents(company, group, debit);
}

using TaxKey = std::tuple<std::string, bool, std::string>;  // group, debit side, currency

WorkLine MakeTaxLine(ICompany& company, Posting& posting, const TaxKey& key,
                     const TaxComponent& component, Cents base) {
  const auto& [group, debit, currency] = key;
  // The tax is computed in the currency of its base. For a foreign base the rounded tax is then
  // converted, like any other converted line.
  const Cents tax = TaxOf(base, component.rate_micro);
  WorkLine line;
  line.source.AccountCode = component.account;
  line.source.TaxGroup = group;
  line.currency = currency;
  line.tax_line = true;
  line.base = base;
  // Turns the cents back into signed millionths so that the tax counts in the group's exact
  // balance. rounded stays false, so the rounding steps for given amounts never pick this line.
  line.exact = static_cast<Int128>(debit ? tax : -tax) * (kMicro / 100);
  Cents local = tax;
  if (!currency.empty()) {
    (debit ? line.fc_debit : line.fc_credit) = tax;
    local = Convert(tax, RateOf(company, posting, currency));
    line.converted = true;
  }
  (debit ? line.debit : line.credit) = local;
  return line;
}

// Adds up the bases per tax group, side and currency, and taxes the sum rather than each line.
// Three lines of 0.33 at 10 percent give 10 cents on 0.99, where taxing them singly would give 3 *
// 3 = 9.
void AddTaxLines(ICompany& company, Posting& posting) {
  std::vector<TaxKey> order;
  std::map<TaxKey, Cents> bases;
  for (const WorkLine& line : posting.lines) {
    if (line.source.TaxGroup.empty()) continue;
    const bool debit = line.IsDebit();
    const TaxKey key{line.source.TaxGroup, debit, line.currency};
    // The map sorts its keys; this list keeps the order of first use, which becomes the order of
    // the tax lines.
    if (!bases.count(key)) order.push_back(key);
    const Cents amount = line.currency.empty() ? (debit ? line.debit : line.credit)
                                               : (debit ? line.fc_debit : line.fc_credit);
    bases[key] += amount;
  }
  // Starts after the loop over posting.lines has ended, because push_back may move the lines and
  // would invalidate that loop.
  for (const TaxKey& key : order) {
    const Cents base = bases[key];
    for (const TaxComponent& component :
         TaxComponents(company, std::get<0>(key), std::get<1>(key), posting.tax_date)) {
      // A tax that rounds to zero adds no line, and its account is then not checked either.
      if (TaxOf(base, component.rate_micro) == 0) continue;
      CheckAccount(company, component.account, " (tax group " + std::get<0>(key) + ")");
      posting.lines.push_back(MakeTaxLine(company, posting, key, component, base));
    }
  }
}

// Step 6.
Cents& OwnAmount(WorkLine& line, bool debit) {
  // A converted line is compared and corrected in its foreign amount, since its local one is
  // derived from that. The result is a reference so that callers can correct the amount in place.
  if (line.converted) return debit ? line.fc_debit : line.fc_credit;
  return debit ? line.debit : line.credit;
}

// Lines with a tax group are passed over: their tax has been computed already and would no longer
// match a changed amount. Of equal amounts the first line wins; the result is null when no line
// qualifies.
WorkLine* LargestRounded(const std::vector<WorkLine*>& lines, bool debit) {
  WorkLine* largest = nullptr;
  for (WorkLine* line : lines) {
    if (!line->rounded || line->IsDebit() != debit || !line->source.TaxGroup.empty()) continue;
    if (largest == nullptr || OwnAmount(*line, debit) > OwnAmount(*largest, debit)) largest = line;
  }
  return largest;
}

// Amounts given with more than two decimals may balance exactly but not in cents.
void AdjustRoundingOfGroup(ICompany& company, Posting& posting, const std::string& currency,
                           const std::vector<WorkLine*>& lines) {
  // Debits of 33.333, 33.333 and 33.334 against a credit of 100.00 balance exactly, but in cents
  // they are 9,999 against 10,000. The difference is -1 with three rounded lines, so the first
  // debit, the largest among equals, becomes 33.34.
  Int128 exact = 0;
  Cents difference = 0;
  int rounded = 0;
  for (WorkLine* line : lines) {
    exact += line->exact;
    difference += OwnAmount(*line, true) - OwnAmount(*line, false);
    if (line->rounded) ++rounded;
  }
  // Rounding moves an amount by half a cent at most, so a difference of more than one cent per
  // rounded line has another cause and is left for CheckBalance to refuse.
  if (difference == 0 || std::llabs(difference) > rounded) return;
  // Balanced as given: each amount's seventh decimal may have been rounded away.
  const Int128 lines_count = static_cast<Int128>(lines.size());
  if (exact > lines_count || exact < -lines_count) return;
  // The difference is debit minus credit, so a negative one means that the debit side is short.
  const bool short_side_debit = difference < 0;
  WorkLine* line = LargestRounded(lines, short_side_debit);
  if (line != nullptr) {
    OwnAmount(*line, short_side_debit) += std::llabs(difference);
  } else if ((line = LargestRounded(lines, !short_side_debit)) != nullptr) {
    // Reached when the short side has no line to raise; the long side is lowered instead.
    OwnAmount(*line, !short_side_debit) -= std::llabs(difference);
  } else {
    return;
  }
  // The foreign amount has changed, so both local sides are computed again to stay in step with
  // the rate.
  if (line->converted) {
    const std::int64_t rate = RateOf(company, posting, currency);
    line->debit = Convert(line->fc_debit, rate);
    line->credit = Convert(line->fc_credit, rate);
  }
}

// Converted lines are grouped by currency; all others, including foreign lines that came with a
// local amount, form the local group. The groups hold pointers into posting.lines, so no line may
// be added while they are in use, and the tax lines must be there already.
void AdjustAmountRounding(ICompany& company, Posting& posting) {
  std::map<std::string, std::vector<WorkLine*>> groups;  // "": the lines given in local amounts
  for (WorkLine& line : posting.lines) groups[line.converted ? line.currency : ""].push_back(&line);
  for (const auto& [currency, lines] : groups)
    AdjustRoundingOfGroup(company, posting, currency, lines);
}

// Tells whether conversion alone can explain a local difference. A foreign line with its own local
// amount rules that out at once, as its local value did not come from the rate. converted_lines is
// a full count only when the result is true.
bool BalancesPerCurrency(const Posting& posting, int& converted_lines) {
  std::map<std::string, Cents> balance;  // debit - credit per currency ("" = local lines)
  converted_lines = 0;
  for (const WorkLine& line : posting.lines) {
    if (line.currency.empty()) {
      balance[""] += line.debit - line.credit;
      continue;
    }
    if (!line.converted) return false;
    ++converted_lines;
    balance[line.currency] += line.fc_debit - line.fc_credit;
  }
  for (const auto& [currency, difference] : balance) {
    if (difference != 0) return false;
  }
  return true;
}

// Compares local amounts, since those are what AdjustConversionRounding changes. Of equal amounts
// the first line wins.
WorkLine* LargestConverted(Posting& posting, bool debit) {
  WorkLine* largest = nullptr;
  for (WorkLine& line : posting.lines) {
    if (!line.converted || line.IsDebit() != debit) continue;
    const Cents amount = debit ? line.debit : line.credit;
    if (largest == nullptr || amount > (debit ? largest->debit : largest->credit)) largest = &line;
  }
  return largest;
}

// At a rate of 1.10, two debits of 0.05 convert to 6 cents each and a credit of 0.10 to 11, so the
// local sides are 12 and 11 although the foreign ones balance. The credit line is raised to 12;
// its foreign amount stays as given.
void AdjustConversionRounding(Posting& posting) {
  Cents debit = 0, credit = 0;
  for (const WorkLine& line : posting.lines) {
    debit += line.debit;
    credit += line.credit;
  }
  const Cents difference = debit - credit;
  int converted_lines = 0;
  if (difference == 0 || !BalancesPerCurrency(posting, converted_lines)) return;
  // One cent per converted line is the limit; a larger difference stays and CheckBalance refuses
  // the entry.
  if (std::llabs(difference) > converted_lines) return;
  const bool short_side_debit = difference < 0;
  if (WorkLine* line = LargestConverted(posting, short_side_debit)) {
    (short_side_debit ? line->debit : line->credit) += std::llabs(difference);
  } else if (WorkLine* other = LargestConverted(posting, !short_side_debit)) {
    (short_side_debit ? other->credit : other->debit) -= std::llabs(difference);
  }
}

// Step 7.
void CheckBalance(const Posting& posting) {
  // Runs after tax and rounding, so tax lines count towards both the balance and the two-line
  // minimum. A single line with an amount is reported as unbalanced; a single line of zero gets
  // the message about two lines.
  Cents debit = 0, credit = 0;
  for (const WorkLine& line : posting.lines) {
    debit += line.debit;
    credit += line.credit;
  }
  if (debit != credit) {
    throw Refusal{jeErrUnbalanced, "The journal entry is not balanced: debit " + AmountText(debit) +
                                       ", credit " + AmountText(credit)};
  }
  if (posting.lines.size() < 2) {
    throw Refusal{jeErrNoLines, "A journal entry needs at least two lines"};
  }
}

// Step 8. Lines converted one by one need not add up: like the local amounts, the system
// amounts give their difference to the largest line of the short side (or take it off the
// largest of the long side), so every stored entry balances in both currencies.
WorkLine* LargestSystemLine(Posting& posting, bool debit) {
  WorkLine* largest = nullptr;
  for (WorkLine& line : posting.lines) {
    const Cents amount = debit ? line.sys_debit : line.sys_credit;
    // Skipping zero amounts makes the result null for a side that has no system amount, and the
    // caller then turns to the other side.
    if (amount == 0) continue;
    if (largest == nullptr || amount > (debit ? largest->sys_debit : largest->sys_credit))
      largest = &line;
  }
  return largest;
}

// Takes the whole difference, whatever its size, because CheckBalance has already shown that the
// local amounts balance. It can exceed mere rounding when a line in the system currency came with
// a local amount at another rate.
void BalanceSystemAmounts(Posting& posting) {
  Cents difference = 0;
  for (const WorkLine& line : posting.lines) difference += line.sys_debit - line.sys_credit;
  if (difference == 0) return;
  const bool short_side_debit = difference < 0;
  if (WorkLine* line = LargestSystemLine(posting, short_side_debit)) {
    (short_side_debit ? line->sys_debit : line->sys_credit) += std::llabs(difference);
  } else if (WorkLine* other = LargestSystemLine(posting, !short_side_debit)) {
    (short_side_debit ? other->sys_credit : other->sys_debit) -= std::llabs(difference);
  }
}

// A line already in the system currency keeps its foreign amount instead of being converted back
// from local, which could shift it by a cent.
void ComputeSystemAmounts(ICompany& company, Posting& posting) {
  for (WorkLine& line : posting.lines) {
    if (posting.system_currency == posting.local_currency) {
      line.sys_debit = line.debit;
      line.sys_credit = line.credit;
    } else if (!line.currency.empty() && line.currency == posting.system_currency) {
      line.sys_debit = line.fc_debit;
      line.sys_credit = line.fc_credit;
    } else {
      // The rate is local units per system unit, so this divides: 11,000 local cents at 1.10 give
      // 11,000 * 1,000,000 / 1,100,000 = 10,000.
      const std::int64_t rate = RateOf(company, posting, posting.system_currency);
      line.sys_debit = RoundDiv(static_cast<__int128>(line.debit) * kMicro, rate);
      line.sys_credit = RoundDiv(static_cast<__int128>(line.credit) * kMicro, rate);
    }
  }
  BalanceSystemAmounts(posting);
}

Posting PreparePosting(ICompany& company, IJournalEntry& entry) {
  Posting posting;
  posting.local_currency = company.LocalCurrency();
  posting.system_currency = company.SystemCurrency();
  // A date of 0 means not set and takes the server's date. The time of day is cut off so that the
  // period and rate lookups compare whole days.
  posting.ref_date =
      std::floor(entry.ReferenceDate != 0 ? entry.ReferenceDate : company.ServerDateTime());
  posting.tax_date = entry.TaxDate != 0 ? std::floor(entry.TaxDate) : posting.ref_date;
  posting.due_date = posting.ref_date;
  TakeLines(entry.Lines().All(), posting);
  CheckPeriod(company, posting.ref_date);
  // References and amounts are settled line by line, so the first faulty line decides which error
  // the caller sees.
  for (std::size_t i = 0; i < posting.lines.size(); ++i) {
    ResolveReferences(company, posting.lines[i], i);
    SetAmounts(company, posting, posting.lines[i], i);
  }
  // Must come before the balance check: a net amount of 100.00 plus 19.00 tax against a gross
  // 119.00 balances only once the tax line is there.
  if (entry.AutomaticTax == tYES) AddTaxLines(company, posting);
  // Given amounts are corrected first because that can recompute local amounts, which the
  // conversion step then compares.
  AdjustAmountRounding(company, posting);
  AdjustConversionRounding(posting);
  CheckBalance(posting);
  ComputeSystemAmounts(company, posting);
  return posting;
}

// Step 9.
int NextNumber(ICompany& company) {
  // The highest number plus one, or 1 for an empty table. It must run inside the write scope, or
  // two writers could pick the same number.
  Statement next(company, "SELECT COALESCE(MAX(TransId), 0) + 1 FROM OJDT");
  next.Step();
  return next.ColumnInt(0);
}

void InsertHeader(ICompany& company, const IJournalEntry& entry, const Posting& posting,
                  int number) {
  // The totals add up the debit side. For local and system amounts the credit side is equal by
  // now, after CheckBalance and BalanceSystemAmounts.
  Cents local = 0, foreign = 0, system = 0;
  for (const WorkLine& line : posting.lines) {
    local += line.debit;
    foreign += line.fc_debit;
    system += line.sys_debit;
  }
  const double now = company.ServerDateTime();
  platform::DateParts parts;
  platform::OleDateToParts(now, parts);
  // TransId and Number share parameter ?1, so the two columns always hold the same value.
  Statement insert(
      company,
      "INSERT INTO OJDT (TransId, Number, RefDate, TaxDate, DueDate, Memo, Ref1, Ref2,"
      " AutoTax, TransType, LocTotal, FcTotal, SysTotal, CreateDate, CreateTime, UserName)"
      " VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 30, ?9, ?10, ?11, ?12, ?13, ?14)");
  insert.Bind(1, number).BindDate(2, posting.ref_date).BindDate(3, posting.tax_date);
  insert.BindDate(4, posting.due_date);
  insert.BindTextOrNull(5, entry.Memo);
  insert.BindTextOrNull(6, entry.Reference);
  insert.BindTextOrNull(7, entry.Reference2);
  insert.Bind(8, entry.AutomaticTax == tYES ? "Y" : "N");
  insert.Bind(9, FromCents(local)).Bind(10, FromCents(foreign)).Bind(11, FromCents(system));
  insert.BindDate(12, now).Bind(13, host::data::TimeToStorage(parts.hour, parts.minute));
  insert.Bind(14, company.UserName());
  insert.Run();
}

void InsertLines(ICompany& company, const Posting& posting, int number) {
  Statement insert(company,
                   "INSERT INTO JDT1 (TransId, Line_ID, Account, ShortName, Debit, Credit, FCDebit,"
                   " FCCredit, FCCurrency, SYSDeb, SYSCred, LineMemo, Ref1, Ref2, Project, OcrCode,"
                   " VatGroup, VatLine, BaseSum, RefDate, TaxDate)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::size_t i = 0; i < posting.lines.size(); ++i) {
    const WorkLine& line = posting.lines[i];
    const JournalEntryLine& source = line.source;
    // One prepared statement serves all lines. SQLite refuses new bindings on a statement that has
    // run and was not reset, and clearing the old ones keeps a value of the previous line from
    // being carried over.
    insert.Reset();
    insert.ClearBindings();
    // Line_ID counts from 0, while the refusal messages of LineLabel count from 1.
    insert.Bind(1, number).Bind(2, static_cast<int>(i)).Bind(3, source.AccountCode);
    insert.BindTextOrNull(4, source.ShortName);
    insert.Bind(5, FromCents(line.debit)).Bind(6, FromCents(line.credit));
    insert.Bind(7, FromCents(line.fc_debit)).Bind(8, FromCents(line.fc_credit));
    insert.BindTextOrNull(9, line.currency);
    insert.Bind(10, FromCents(line.sys_debit)).Bind(11, FromCents(line.sys_credit));
    insert.BindTextOrNull(12, source.LineMemo);
    insert.BindTextOrNull(13, source.Reference1);
    insert.BindTextOrNull(14, source.Reference2);
    insert.BindTextOrNull(15, source.ProjectCode);
    insert.BindTextOrNull(16, source.DistributionRule);
    insert.BindTextOrNull(17, source.TaxGroup);
    insert.Bind(18, line.tax_line ? "Y" : "N").Bind(19, FromCents(line.base));
    insert.BindDate(20, posting.ref_date).BindDate(21, posting.tax_date);
    insert.Run();
  }
}

int FailureCode(ICompany& company) {
  return company.LastErrorCode() != 0 ? company.LastErrorCode() : herrSqlFailed;
}

// A NULL date becomes 0, the value PreparePosting takes as not set.
double DateValue(const _variant_t& value) { return value.IsNull() ? 0 : value.ToDate(); }

// Runs a write of entries: its result, or a refusal's code (then the company's last error),
// or the company's error of a failed write.
int RefusalsAsResult(ICompany& company, const std::function<int()>& write) {
  try {
    return write();
  } catch (const Refusal& refusal) {
    // The write has been unwound by now, so its own write scope has ended before the error is
    // recorded.
    company.SetLastError(refusal.code, refusal.text);
    return refusal.code;
  } catch (const _com_error&) {
    return FailureCode(company);
  }
}

}  // namespace

void IJournalEntryLines::Add() {
  // The new blank line becomes the current one, ready to be filled.
  lines_.emplace_back();
  current_ = Count() - 1;
}

void IJournalEntryLines::SetCurrentLine(int index) {
  // An invalid index throws and leaves the current line as it was.
  if (index < 0 || index >= Count()) {
    throw _com_error(E_INVALIDARG, "No journal entry line " + std::to_string(index));
  }
  current_ = index;
}

const JournalEntryLine& IJournalEntryLines::At(int index) const {
  if (index < 0 || index >= Count()) {
    throw _com_error(E_INVALIDARG, "No journal entry line " + std::to_string(index));
  }
  return lines_[static_cast<std::size_t>(index)];
}

void IJournalEntryLines::Assign(std::vector<JournalEntryLine> lines) {
  lines_ = std::move(lines);
  // The collection keeps at least one line, so current_ = 0 is valid after an empty list too. If
  // the line stays blank, TakeLines drops it.
  if (lines_.empty()) lines_.emplace_back();
  current_ = 0;
}

IJournalEntry::IJournalEntry(std::shared_ptr<ICompany> company)
    : company_(std::move(company)), user_fields_(*company_, "OJDT") {}

int IJournalEntry::Add() {
  return RefusalsAsResult(*company_, [&]() -> int {
    // The single | is deliberate: both switches are evaluated, so the count goes on even when the
    // one-shot switch refuses this Add.
    if (g_fail_next_add.exchange(false) | NthAddFails()) {
      throw Refusal{jeErrInjected, "The journal entry was refused (test switch)"};
    }
    // The write lock comes first: the checks (period lock, accounts, rates) read what no other
    // writer can change before the entry is stored.
    host::data::WriteScope scope(*company_);
    // Every check that can refuse the entry is done here, before the first row is written.
    const Posting posting = PreparePosting(*company_, *this);
    const int number = NextNumber(*company_);
    InsertHeader(*company_, *this, posting, number);
    InsertLines(*company_, posting, number);
    // Runs before Commit, so user fields that fail to save take the header and the lines with
    // them.
    user_fields_.Save("TransId", number);
    scope.Commit();
    // Set after Commit, so the key names a stored entry; ReverseJournalEntry reads its number from
    // here.
    company_->SetNewObjectKey(std::to_string(number));
    return 0;
  });
}

bool IJournalEntry::GetByKey(int key) {
  Statement header(*company_,
                   "SELECT Number, RefDate, TaxDate, Memo, Ref1, Ref2, AutoTax FROM OJDT"
                   " WHERE TransId = ?");
  header.Bind(1, key);
  if (!header.Step()) {
    // Returns before any property is assigned, so an unknown key leaves the object as it was.
    company_->SetLastError(herrNotFound, "Journal entry " + std::to_string(key) + " not found");
    return false;
  }
  number_ = header.ColumnInt(0);
  ReferenceDate = DateValue(header.ColumnValue(1));
  TaxDate = DateValue(header.ColumnValue(2));
  Memo = header.ColumnText(3);
  Reference = header.ColumnText(4);
  Reference2 = header.ColumnText(5);
  AutomaticTax = header.ColumnText(6) == "N" ? tNO : tYES;

  Statement read(
      *company_,
      "SELECT Line_ID, Account, ShortName, Debit, Credit, FCDebit, FCCredit, FCCurrency,"
      " SYSDeb, SYSCred, LineMemo, Ref1, Ref2, Project, OcrCode, VatGroup, VatLine, BaseSum"
      " FROM JDT1 WHERE TransId = ? ORDER BY Line_ID");
  read.Bind(1, key);
  std::vector<JournalEntryLine> lines;
  while (read.Step()) {
    JournalEntryLine line;
    // LineId, the system amounts, IsTaxLine and BaseSum only inform the caller: Add does not read
    // them and works them out again.
    line.LineId = read.ColumnInt(0);
    line.AccountCode = read.ColumnText(1);
    line.ShortName = read.ColumnText(2);
    line.Debit = read.ColumnDouble(3);
    line.Credit = read.ColumnDouble(4);
    line.FCDebit = read.ColumnDouble(5);
    line.FCCredit = read.ColumnDouble(6);
    line.FCCurrency = read.ColumnText(7);
    line.DebitSys = read.ColumnDouble(8);
    line.CreditSys = read.ColumnDouble(9);
    line.LineMemo = read.ColumnText(10);
    line.Reference1 = read.ColumnText(11);
    line.Reference2 = read.ColumnText(12);
    line.ProjectCode = read.ColumnText(13);
    line.DistributionRule = read.ColumnText(14);
    line.TaxGroup = read.ColumnText(15);
    line.IsTaxLine = read.ColumnText(16) == "Y";
    line.BaseSum = read.ColumnDouble(17);
    lines.push_back(std::move(line));
  }
  lines_.Assign(std::move(lines));
  user_fields_.Load("TransId", key);
  return true;
}

namespace {

// The number of the entry that reverses `number`, or 0.
int ReversalOf(ICompany& company, int number) {
  // A reversal is recognised by its references alone: Ref1 holds the fixed marker and Ref2 the
  // number of the reversed entry as text. An entry whose references are changed later is no longer
  // found.
  Statement find(company, "SELECT TransId FROM OJDT WHERE Ref1 = ?1 AND Ref2 = ?2");
  find.Bind(1, kReversalReference).Bind(2, std::to_string(number));
  return find.Step() ? find.ColumnInt(0) : 0;
}

// The stored line with its sides swapped, written as a caller writes a line.
JournalEntryLine SwappedLine(const JournalEntryLine& stored) {
  JournalEntryLine line;
  line.AccountCode = stored.AccountCode;
  // ResolveReferences looks up any short name as a business partner, so one that merely repeats
  // the account is dropped.
  line.ShortName = stored.ShortName == stored.AccountCode ? std::string() : stored.ShortName;
  // Local and foreign amounts are both copied, so a line with a local amount keeps its original
  // value instead of being converted at the rate of the reversal date.
  line.Debit = stored.Credit;
  line.Credit = stored.Debit;
  line.FCDebit = stored.FCCredit;
  line.FCCredit = stored.FCDebit;
  line.FCCurrency = stored.FCCurrency;
  line.LineMemo = stored.LineMemo;
  line.Reference1 = stored.Reference1;
  line.Reference2 = stored.Reference2;
  line.ProjectCode = stored.ProjectCode;
  line.DistributionRule = stored.DistributionRule;
  line.TaxGroup = stored.TaxGroup;
  return line;
}

}  // namespace

int ReverseJournalEntry(const std::shared_ptr<ICompany>& company, int number, double date,
                        int& reversal) {
  // Stays 0 unless the reversal is committed, whatever the reason for the failure.
  reversal = 0;
  return RefusalsAsResult(*company, [&]() -> int {
    // Under the write lock: no other reversal of the entry can come between check and write.
    host::data::WriteScope scope(*company);
    IJournalEntry stored(company);
    // GetByKey has already recorded the last error, so the code is enough.
    if (!stored.GetByKey(number)) return herrNotFound;
    const std::string name = "Journal entry " + std::to_string(number);
    if (stored.Reference == kReversalReference) {
      throw Refusal{jeErrReversed, name + " is a reversal itself"};
    }
    if (const int earlier = ReversalOf(*company, number); earlier != 0) {
      throw Refusal{jeErrReversed,
                    name + " was reversed already by entry " + std::to_string(earlier)};
    }
    IJournalEntry entry(company);
    // The date goes through the same period check as any entry, so reversing on the original date
    // fails once that period is locked.
    entry.ReferenceDate = date != 0 ? date : stored.ReferenceDate;
    entry.Memo = "Reversal of entry " + std::to_string(number);
    entry.Reference = kReversalReference;
    entry.Reference2 = std::to_string(number);
    // The stored tax lines are among the swapped ones; automatic tax would add them a second time.
    entry.AutomaticTax = tNO;
    std::vector<JournalEntryLine> lines;
    for (const JournalEntryLine& line : stored.Lines().All()) lines.push_back(SwappedLine(line));
    entry.Lines().Assign(std::move(lines));
    // entry.Add opens its own write scope inside this one and returns its refusals as a code, with
    // the last error set, so they are passed on unchanged. Leaving here skips the outer Commit.
    if (const int added = entry.Add(); added != 0) return added;
    scope.Commit();
    reversal = std::stoi(company->NewObjectKey());
    return 0;
  });
}

void FailNextJournalEntryAddForTesting(bool fail) { g_fail_next_add = fail; }

// Zero and negative values switch the countdown off; 1 refuses the next Add.
void FailNthJournalEntryAddForTesting(int n) { g_adds_until_failure = n > 0 ? n : 0; }

void RegisterJournalEntryObjects() {
  RegisterBusinessObjectFactory(oJournalEntries, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IJournalEntry>(company);
  });
}

}  // namespace QELtvbsCOM
