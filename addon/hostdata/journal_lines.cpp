/*
 * Copies the add-on's exact journal lines into the host's entry, converting the four amounts of
 * each line to double on the way.
 */
#include "addon/hostdata/journal_lines.h"

#include "host/data/journal_entry.h"

void KXWriteJournalLines(const std::vector<KXJournalLine>& lines,
                         QELtvbsCOM::IJournalEntryLines& target) {
  bool first = true;
  for (const KXJournalLine& line : lines) {
    // Adding only from the second line on avoids a blank line at the front: three lines call Add
    // twice, and an empty list leaves the entry untouched.
    if (!first) target.Add();
    first = false;
    QELtvbsCOM::JournalEntryLine& written = target.Current();
    written.AccountCode = line.account;
    written.ShortName = line.shortName;
    written.Debit = line.debit.ToDouble();
    written.Credit = line.credit.ToDouble();
    written.FCDebit = line.fcDebit.ToDouble();
    written.FCCredit = line.fcCredit.ToDouble();
    written.FCCurrency = line.fcCurrency;
    written.LineMemo = line.lineMemo;
    written.Reference1 = line.reference1;
    written.Reference2 = line.reference2;
    written.ProjectCode = line.project;
    written.DistributionRule = line.distributionRule;
    written.TaxGroup = line.taxGroup;
  }
}
