// The journal entries as the console's `books` prints them: one table, a line per journal
// line (the entry's number and date on its first line), a total line per entry; dates and
// amounts as the company's forms show them.
#pragma once

#include <string>
#include <vector>

#include "platform/decimal.h"

namespace QELtvbsCOM {
struct DisplayFormats;
}

namespace host::console {

struct BooksLine {
  std::string account;
  platform::decimal::Int128 debit = 0;  // millionths, local currency
  platform::decimal::Int128 credit = 0;
};

struct BooksEntry {
  int number = 0;
  std::string date;  // as stored: "YYYYMMDD"
  std::vector<BooksLine> lines;
};

// What `books` prints when there is no entry to show.
inline constexpr const char* kNoJournalEntries = "(no journal entries)";

// The table of the entries in the given order; a zero side of a line stays blank, the total
// line shows both sides.
std::vector<std::string> RenderBooks(const std::vector<BooksEntry>& entries,
                                     const QELtvbsCOM::DisplayFormats& formats);

}  // namespace host::console
