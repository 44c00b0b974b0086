/*
 * Turns journal entries into the text lines of a table. RenderBooks passes the entries, in their
 * given order, to AddEntry, which adds a row per journal line, sums both sides on the way and
 * closes with a total row. Sums stay in integer millionths and only the cell text goes through the
 * display formats.
 */
#include "host/console/books_table.h"

#include <limits>

#include "host/console/text_layout.h"
#include "host/data/company.h"
#include "host/ui/data_sources.h"

namespace host::console {

namespace {

using platform::decimal::Int128;

std::string Amount(Int128 millionths, const QELtvbsCOM::DisplayFormats& formats) {
  return platform::decimal::MillionthsToDisplayText(millionths, formats.amount_decimals,
                                                    formats.decimal_separator,
                                                    formats.thousands_separator);
}

// Tests the stored value, not the shown text, so an amount of one millionth is not left blank,
// however few decimals the formats show.
std::string AmountOrBlank(Int128 millionths, const QELtvbsCOM::DisplayFormats& formats) {
  return millionths == 0 ? std::string() : Amount(millionths, formats);
}

void AddEntry(TextTable& table, const BooksEntry& entry,
              const QELtvbsCOM::DisplayFormats& formats) {
  Int128 debit = 0;
  Int128 credit = 0;
  bool first = true;
  for (const BooksLine& line : entry.lines) {
    table.AddRow({first ? std::to_string(entry.number) : "",
                  first ? QELtvuiCOM::ShownDate(entry.date, formats) : "", line.account,
                  AmountOrBlank(line.debit, formats), AmountOrBlank(line.credit, formats)});
    // Adds exact millionths: two lines of 1500000 give 3000000, which is 3 units.
    debit += line.debit;
    credit += line.credit;
    first = false;
  }
  // An entry without lines names itself on its total line.
  table.AddRow({first ? std::to_string(entry.number) : "",
                first ? QELtvuiCOM::ShownDate(entry.date, formats) : "", "Total",
                Amount(debit, formats), Amount(credit, formats)});
}

}  // namespace

std::vector<std::string> RenderBooks(const std::vector<BooksEntry>& entries,
                                     const QELtvbsCOM::DisplayFormats& formats) {
  // Returns before a table exists, so this line comes without headings.
  if (entries.empty()) return {kNoJournalEntries};
  TextTable table({{"Entry", true}, {"Date"}, {"Account"}, {"Debit", true}, {"Credit", true}});
  for (const BooksEntry& entry : entries) AddEntry(table, entry, formats);
  // The books are never cut to a width.
  return table.Render(std::numeric_limits<std::size_t>::max());
}

}  // namespace host::console
