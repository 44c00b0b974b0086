// Journal entries (object type 30): header OJDT, lines JDT1.
//
// A new entry has one current line with an empty account. Callers fill the header, write the
// current line, add lines (the new one becomes current) or select line n, then Add. After
// GetByKey the object holds the stored entry with the amounts the host computed.
//
// What Add does, in this order (nothing is written unless every step passes):
//  1. Lines. Trailing lines without account, short name and amounts are dropped (a caller may
//     leave one empty line behind). Then at least one line must remain, every line must have
//     an account or a short name, every amount must be a number within kMaxJournalAmount, and
//     no line may carry both a debit and a credit.
//  2. Dates. The reference date (0: the server date) must lie in a posting period (OFPR) that
//     is not locked (PeriodStat 'Y'). The tax date defaults to it; the due date is it.
//  3. References. A short name must be a business partner; the line's account then defaults
//     to the partner's control account. Every account must exist and be postable; a project
//     must exist in OPRJ, a distribution rule in OOCR, a foreign currency in OCRN.
//  4. Amounts. Every amount is taken as the decimal it was written as (the shortest text of
//     the double, exact at every accepted size) and rounded to 2 decimals (half away from
//     zero). A foreign
//     currency equal to the local currency makes the line a local one. A line with a foreign
//     amount and no local amount gets the local amount FC x rate of the reference date
//     (ORTT; no rate that day refuses the entry).
//  5. Tax (when AutomaticTax is tYES, the default). The lines that carry a tax group are
//     grouped by (tax group, side, currency); for each group the host computes the tax of the
//     summed base amount and appends tax lines after the caller's lines, on the same side and
//     in the same currency:
//       - a VAT group (OVTG): one line on the group's account at the rate in force on the tax
//         date (VTG1 rate + surcharge); an exempt group or a rate of 0 gives no line;
//       - a sales-tax code (OSTC): one line per code line with an authority, at the line's
//         rate, on the authority's input-tax account (debit side) or output-tax account
//         (credit side); a code valid only for purchases (sales) always takes the input
//         (output) account;
//       tax = round(base x rate / 100, 2), per component. Summing the base first makes the
//     host's tax equal the tax the documents correct their lines to (the tax of the summed
//     net amounts of one code), so a document whose offset line carries net + tax balances.
//     Tax lines come after the caller's lines, so line n stays the caller's line n (documents
//     read their lines back by position). Documents write the tax of a code with several
//     tax lines as lines of their own without tax group; the host adds nothing for those.
//     A line carrying a tax group that is neither a VAT group nor a sales-tax code, or a VAT
//     group without a rate on the tax date, refuses the entry. With AutomaticTax tNO the tax
//     group stays on the line as information and no tax line is made.
//  6. Rounding. Amounts may come with more than two decimals (shares of a partial retirement
//     or transfer, unrounded; their sum as one line). Per currency (the amounts given in local
//     currency; the foreign amounts of one currency that the host converts), tax lines
//     included: when the amounts as given balance but their cents do not, and differ by at
//     most one cent per line that rounding changed, the difference goes to the largest such
//     line without tax group of the short side (or comes off the largest of the long side; a
//     converted line is converted again). Then conversion: when the entry balances in every
//     currency on its own (foreign amounts per currency, local lines among themselves) but the
//     converted local amounts differ by at most one cent per converted line, the difference
//     goes to the largest converted line of the short side (or comes off the largest of the
//     long side).
//  7. Balance. Debit must equal credit in local currency, and at least two lines must remain.
//  8. System currency: equal to the local amount when the system currency is the local
//     currency, the foreign amount when the line is in the system currency, otherwise local
//     amount / rate of the system currency on the reference date (no rate refuses). When the
//     system amounts of the lines do not balance, the difference goes to the largest system
//     amount of the short side (or comes off the largest of the long side): every stored
//     entry balances in both currencies.
//  9. Number. The entry gets the next number (MAX + 1; the key TransId equals the number) and
//     is written with its lines and user fields; the company's new-object key is the number.
// Refusals return the JournalEntryError below and set the company's last error to it and
// a text; a failed write returns the company's error. Every write runs in a WriteScope on the
// company's connection, so an open (framework) transaction's rollback removes the entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/business_object.h"
#include "host/data/user_field_values.h"
#include "host/data/yes_no.h"

namespace QELtvbsCOM {

class ICompany;

// Refusal numbers of Add (the company's last error code).
enum JournalEntryError : int {
  jeErrNoLines = -5001,  // no line with an account, or fewer than two lines
  jeErrLineWithoutAccount = -5002,
  jeErrBothSides = -5003,   // a line with a debit and a credit
  jeErrUnbalanced = -5004,  // debit differs from credit in local currency
  jeErrAccount = -5005,     // unknown account
  jeErrAccountNotPostable = -5006,
  jeErrBusinessPartner = -5007,
  jeErrProject = -5008,
  jeErrDistributionRule = -5009,
  jeErrPeriod = -5010,        // reference date in no posting period, or a locked one
  jeErrCurrency = -5011,      // unknown currency, or a foreign amount without currency
  jeErrExchangeRate = -5012,  // no rate of the currency on the reference date
  jeErrTaxGroup = -5013,      // unknown tax group, or no rate on the tax date
  jeErrAmount = -5014,        // an amount that is no number or beyond kMaxJournalAmount
  jeErrReversed = -5015,      // a reversal of an entry already reversed, or of a reversal
  jeErrInjected = -5099,      // the test switch made Add fail
};

// The largest amount a line may carry (in any currency); larger ones are refused, so that
// sums in cents cannot overflow.
inline constexpr double kMaxJournalAmount = 1e13;

struct JournalEntryLine {
  // Written by callers.
  std::string AccountCode;
  std::string ShortName;  // business partner code
  double Debit = 0;       // local currency
  double Credit = 0;
  double FCDebit = 0;  // foreign currency (FCCurrency)
  double FCCredit = 0;
  std::string FCCurrency;
  std::string LineMemo;
  std::string Reference1;
  std::string Reference2;
  std::string ProjectCode;
  std::string DistributionRule;
  std::string TaxGroup;

  // Computed by the host; read after GetByKey.
  double DebitSys = 0;  // system currency
  double CreditSys = 0;
  int LineId = 0;          // position from 0
  bool IsTaxLine = false;  // added by the host for a tax group
  double BaseSum = 0;      // a tax line's base (in its currency)
};

class IJournalEntryLines {
 public:
  IJournalEntryLines() { lines_.emplace_back(); }

  int Count() const { return static_cast<int>(lines_.size()); }
  // Appends an empty line and makes it current.
  void Add();
  // Makes line n (from 0) current; throws _com_error (E_INVALIDARG) outside 0..Count-1.
  void SetCurrentLine(int index);
  int CurrentLine() const { return current_; }
  JournalEntryLine& Current() { return lines_[current_]; }
  const JournalEntryLine& Current() const { return lines_[current_]; }
  const JournalEntryLine& At(int index) const;

  // For the owning object.
  void Assign(std::vector<JournalEntryLine> lines);
  const std::vector<JournalEntryLine>& All() const { return lines_; }

 private:
  std::vector<JournalEntryLine> lines_;
  int current_ = 0;
};

class IJournalEntry : public IBusinessObject {
 public:
  explicit IJournalEntry(std::shared_ptr<ICompany> company);
  BoObjectTypes ObjectType() const override { return oJournalEntries; }

  // Header. Dates are OLE dates (0 = not set).
  double ReferenceDate = 0;
  double TaxDate = 0;
  std::string Memo;
  std::string Reference;   // first header reference (OJDT.Ref1)
  std::string Reference2;  // second header reference (OJDT.Ref2)
  // The yes/no header option: tYES (the host's default) turns line tax groups into tax
  // lines; tNO keeps tax groups as information only.
  BoYesNoEnum AutomaticTax = tYES;

  IUserFields& UserFields() { return user_fields_; }
  IJournalEntryLines& Lines() { return lines_; }

  // The entry's number (and key); 0 until GetByKey loads a stored entry.
  int Number() const { return number_; }

  // 0 when added; otherwise a JournalEntryError (or the company's error for a failed write)
  // with the company's last error set, nothing written.
  int Add();
  // Loads a stored entry by its key; false (and the company's last error) when there is none.
  bool GetByKey(int key);

 private:
  std::shared_ptr<ICompany> company_;
  IUserFields user_fields_;
  IJournalEntryLines lines_;
  int number_ = 0;
};

// The host's reversal of a stored entry, as the accountant makes it on the entry's screen: a
// new entry on `date` (0: the reversed entry's own date) whose lines are the stored lines with
// debit and credit swapped, in local and foreign currency, with their accounts, partners,
// projects, distribution rules and texts; the tax lines the host added are reversed as lines
// of their own (the reversal adds no tax). The reversal carries Ref1 kReversalReference and
// Ref2 the reversed entry's number. Its Add's checks apply (an open posting period on `date`).
// 0 with the reversal's number in `reversal`; otherwise herrNotFound (no such entry),
// jeErrReversed (the entry was reversed already, or is itself a reversal) or Add's refusal,
// with the company's last error set and nothing written.
inline constexpr const char* kReversalReference = "REV";
int ReverseJournalEntry(const std::shared_ptr<ICompany>& company, int number, double date,
                        int& reversal);

// Test switch: the next Add of any journal entry is refused with jeErrInjected.
void FailNextJournalEntryAddForTesting(bool fail = true);
// Test switch: the n-th Add from now (1 the next one) is refused with jeErrInjected; the Adds
// before it go through. 0 switches it off.
void FailNthJournalEntryAddForTesting(int n);

void RegisterJournalEntryObjects();

}  // namespace QELtvbsCOM
