// The console's books: the table of journal entries, and `books` reading the company file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/console/books_table.h"
#include "host/console/console.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "host/ui/application.h"
#include "hostcompany_fixture.h"

namespace host::console {
namespace {

using Lines = std::vector<std::string>;
using platform::decimal::Int128;

// Amounts are whole numbers of millionths, so 1.00 is 1,000,000 and sums are exact.
constexpr Int128 kUnit = 1'000'000;

// Multiplies before it divides: 10 cents give 10 x 1,000,000 / 100 = 100,000. Dividing first would
// cut 10 / 100 to 0.
Int128 Cents(long long cents) { return Int128{cents} * kUnit / 100; }

TEST(ConsoleBooksTest, EntriesInTheCompanysFormatWithATotalPerEntry) {
  // The expected table shows that a zero side of a line stays blank, that the number and date
  // stand on the first line of an entry only, and that a negative amount keeps its side instead of
  // moving to the other.
  const std::vector<BooksEntry> entries{
      {1,
       "20250315",
       {{"0400", Cents(1200000), 0}, {"1576", Cents(204000), 0}, {"70000", 0, Cents(1404000)}}},
      // A reversal written with negative amounts on the sides of the original.
      {2, "20250630", {{"0400", 0, Cents(-50)}, {"0600", Cents(-50), 0}}},
  };
  EXPECT_EQ(RenderBooks(entries, QELtvbsCOM::DisplayFormats{}),
            (Lines{"Entry  Date        Account      Debit     Credit",
                   "-----  ----------  -------  ---------  ---------",
                   "    1  15.03.2025  0400     12.000,00",
                   "                   1576      2.040,00",
                   "                   70000               14.040,00",
                   "                   Total    14.040,00  14.040,00",
                   "    2  30.06.2025  0400                    -0,50",
                   "                   0600         -0,50",
                   "                   Total        -0,50      -0,50"}));

  QELtvbsCOM::DisplayFormats us;
  us.date_order = QELtvbsCOM::DisplayFormats::DateOrder::MonthDayYear;
  us.date_separator = '/';
  us.decimal_separator = '.';
  // An empty separator turns grouping off, so 12.000,00 becomes 12000.00.
  us.thousands_separator = "";
  const Lines plain = RenderBooks({entries[0]}, us);
  EXPECT_EQ(plain[2], "    1  03/15/2025  0400     12000.00");
  EXPECT_EQ(plain[5], "                   Total    14040.00  14040.00");
}

TEST(ConsoleBooksTest, ManyLinesSumToTheCentAndNoEntriesSaySo) {
  // Eleven debits of 0.10 (a sum that a double would miss) against one credit.
  BooksEntry entry{42, "20241231", {}};
  for (int i = 0; i < 11; ++i) entry.lines.push_back({"6220", Cents(10), 0});
  entry.lines.push_back({"0400", 0, Cents(110)});
  const Lines lines = RenderBooks({entry}, QELtvbsCOM::DisplayFormats{});
  // Two heading lines, eleven debits and one credit, then one total.
  ASSERT_EQ(lines.size(), 2u + 12u + 1u);
  EXPECT_EQ(lines[2], "   42  31.12.2024  6220      0,10");
  EXPECT_EQ(lines[3], "                   6220      0,10");
  EXPECT_EQ(lines.back(), "                   Total     1,10    1,10");

  EXPECT_EQ(RenderBooks({}, QELtvbsCOM::DisplayFormats{}), Lines{kNoJournalEntries});
  // An entry without lines still shows its number with its total.
  EXPECT_EQ(RenderBooks({{5, "20241231", {}}}, QELtvbsCOM::DisplayFormats{}).back(),
            "    5  31.12.2024  Total     0,00    0,00");
}

// Ends each line with a line break, the last one too, to match the text the console prints.
std::string Join(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Writes a balanced entry straight into the tables: a debit on 0400 and a credit of the same
// amount on 1600. TransId and Number get the same value, so the number given to `books` fits
// either.
void Post(QELtvbsCOM::ICompany& company, int number, double amount) {
  data::Statement header(company, "INSERT INTO OJDT (TransId, Number, RefDate) VALUES (?, ?, ?)");
  header.Bind(1, number).Bind(2, number).Bind(3, std::string("20250315"));
  header.Step();
  for (int line = 0; line < 2; ++line) {
    data::Statement insert(
        company, "INSERT INTO JDT1 (TransId, Line_ID, Account, Debit, Credit) VALUES (?, ?, ?, ?, ?)");
    insert.Bind(1, number).Bind(2, line).Bind(3, std::string(line == 0 ? "0400" : "1600"));
    insert.Bind(4, line == 0 ? amount : 0.0).Bind(5, line == 0 ? 0.0 : amount);
    insert.Step();
  }
}

TEST(ConsoleBooksTest, BooksShowWhatWasPostedSinceTheyWereLastShownOrTheNumberedEntries) {
  hostcompany_test::ScratchFolder folder;
  const auto company = hostcompany_test::MakeCompany(folder, "DE", 2025);
  Post(*company, 1, 100);  // before the start: not shown unless asked by number

  const auto app = QELtvuiCOM::IApplication::Create();
  QELtvuiCOM::IUICompany ui_company;
  // The console finds the company file through the application's company, so the path has to be
  // set before the books are asked for.
  ui_company.DatabaseName = company->Path();
  ui_company.Formats = company->GetDisplayFormats();
  app->SetCompany(ui_company, false);
  std::istringstream script("books\nbooks 1\nbooks 9\n");
  std::ostringstream out, err;
  // Entries present when the console is created count as already shown. This is why entry 1 is
  // posted before this line and the others after it.
  Console console(*app, script, "case.txt", out, err, InputMode::kScript);

  EXPECT_EQ(console.BooksSinceLastAsked(), Lines{kNoJournalEntries});
  Post(*company, 2, 250.5);
  Post(*company, 3, 1);
  const Lines since = console.BooksSinceLastAsked();
  // Two heading lines, then two lines and a total for each of entries 2 and 3. Entry 3 therefore
  // starts at index 5.
  ASSERT_EQ(since.size(), 2u + 3u + 3u);
  EXPECT_EQ(since[2], "    2  15.03.2025  0400     250,50");
  EXPECT_EQ(since[5], "    3  15.03.2025  0400       1,00");
  // Asking moves the mark forward, so the same entries do not come twice.
  EXPECT_EQ(console.BooksSinceLastAsked(), Lines{kNoJournalEntries});

  // Asking by number ignores the mark and reaches entry 1, which the other call never shows.
  EXPECT_EQ(console.BooksOf({1})[2], "    1  15.03.2025  0400     100,00");
  EXPECT_EQ(console.BooksOf({3, 1}).size(), 2u + 3u + 3u);
  EXPECT_THROW(console.BooksOf({9}), CommandError);
  Post(*company, 4, 2);
  // Entry 4 stands first: the calls by number in between, including the one that threw, did not
  // move the mark back.
  EXPECT_EQ(console.BooksSinceLastAsked()[2], "    4  15.03.2025  0400      2,00");

  // The commands print the same tables; an unknown number fails the script.
  while (console.Step()) {
  }
  EXPECT_NE(console.Finish(), 0);
  // Position 0 means the output begins with this text, so nothing was printed before the first
  // command was echoed.
  EXPECT_EQ(out.str().find("> books\n" + std::string(kNoJournalEntries) + "\n> books 1\n" +
                           Join(console.BooksOf({1}))),
            0u)
      << out.str();
  EXPECT_NE(err.str().find("case.txt:3: books: no journal entry 9"), std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace host::console
