// A journal entry's lines as the add-on builds them: every amount exact until the lines are
// written into the host's entry, where each becomes the host's number once
// (KXWriteJournalLines, the one place where that happens).
#pragma once

#include <string>
#include <vector>

#include "framework/currency.h"

namespace QELtvbsCOM {
class IJournalEntryLines;
}

struct KXJournalLine {
  std::string account;
  std::string shortName;  // a business partner instead of the account
  CNQCurrency debit;      // local currency
  CNQCurrency credit;
  CNQCurrency fcDebit;  // foreign currency
  CNQCurrency fcCredit;
  std::string fcCurrency;
  std::string lineMemo;
  std::string reference1;
  std::string reference2;
  std::string project;
  std::string distributionRule;
  std::string taxGroup;
};

// Writes the lines into the entry's lines: the first into its current (empty) line, each
// further one into a line added after it.
void KXWriteJournalLines(const std::vector<KXJournalLine>& lines,
                         QELtvbsCOM::IJournalEntryLines& target);
