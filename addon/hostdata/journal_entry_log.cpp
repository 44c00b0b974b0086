/*
 * Writes a journal entry to the debug log: first its dates and memo, then each line with accounts,
 * amounts and references, and a closing rule. The caller may pass a function that supplies a
 * heading per line, for which NumberedLineHeading is a ready choice.
 */
#include "addon/hostdata/journal_entry_log.h"

#include "framework/date_time.h"
#include "framework/log.h"
#include "host/data/journal_entry.h"

std::string NumberedLineHeading(int number, const QELtvbsCOM::JournalEntryLine& line) {
  return "Line " + std::to_string(number) + ": " + line.Reference1;
}

void LogJournalEntry(const CLogScope& scope, QELtvbsCOM::IJournalEntry& entry,
                     const KXJournalEntryLineHeading& heading) {
  scope.LogDbg0("--- GL Document ---\n");
  scope.LogDbg0("Reference Date: '%s'\n", CNQDateTime(entry.ReferenceDate).GetDateAsBSTR());
  scope.LogDbg0("Tax Date: '%s'\n", CNQDateTime(entry.TaxDate).GetDateAsBSTR());
  scope.LogDbg0("Memo: '%s'\n", entry.Memo);
  int number = 0;
  for (const auto& line : entry.Lines().All()) {
    const std::string title = heading ? heading(++number, line) : std::string();
    if (!title.empty()) scope.LogDbg0(" --- %s ---\n", title);
    scope.LogDbg0("Account: '%s'\n", line.AccountCode);
    scope.LogDbg0("Short Name: '%s'\n", line.ShortName);
    scope.LogDbg0("Debit: %f\n", line.Debit);
    scope.LogDbg0("Credit: %f\n", line.Credit);
    scope.LogDbg0("FCDebit: %f\n", line.FCDebit);
    scope.LogDbg0("FCCredit: %f\n", line.FCCredit);
    scope.LogDbg0("FCCurrency: '%s'\n", line.FCCurrency);
    scope.LogDbg0("Reference1: '%s'\n", line.Reference1);
    scope.LogDbg0("Reference2: '%s'\n", line.Reference2);
    scope.LogDbg0("LineMemo: '%s'\n", line.LineMemo);
    scope.LogDbg0("TaxGroup: '%s'\n", line.TaxGroup);
  }
  scope.LogDbg0("-------------------\n");
}
