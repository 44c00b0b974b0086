// The console's view of the books: the journal entries (OJDT, JDT1) of the company file the
// host works on, read on a connection of the console's own, as `books` prints them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/console/books_table.h"
#include "host/console/console.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/data/sqlite_statement.h"
#include "host/ui/application.h"
#include "platform/com_error.h"
#include "platform/ole_date.h"

namespace host::console {

namespace ui = QELtvuiCOM;

namespace {

using platform::decimal::Int128;

// Opens a new connection on each call and turns a COM error into a CommandError, which the shell's
// commands use for their failures. The caller's shared pointer keeps the connection open and must
// outlive the statements made on it.
std::shared_ptr<QELtvbsCOM::ICompany> OpenBooks(const ui::IUICompany& company) {
  if (company.DatabaseName.empty()) throw CommandError("books: the host has no company file");
  try {
    return QELtvbsCOM::ICompany::Open(company.DatabaseName, company.UserName);
  } catch (const _com_error& e) {
    throw CommandError("books: cannot open " + company.DatabaseName + ": " + e.Description());
  }
}

// COALESCE turns the NULL that MAX gives for an empty table into 0. As a mark, 0 lies below every
// positive key, so the first entry ever made is still reported.
int LastEntry(QELtvbsCOM::ICompany& company) {
  data::Statement last(company, "SELECT COALESCE(MAX(TransId), 0) FROM OJDT");
  return last.Step() ? last.ColumnInt(0) : 0;
}

// Whole millionths add up without the rounding drift of doubles: 12.5 becomes 12500000. A value
// that cannot be converted stops the command instead of entering a total.
Int128 Millionths(double amount) {
  Int128 millionths = 0;
  if (!platform::decimal::MillionthsFromDouble(amount, millionths))
    throw CommandError("books: an amount that is no number");
  return millionths;
}

std::vector<BooksLine> ReadLines(QELtvbsCOM::ICompany& company, int key) {
  data::Statement read(company,
                       "SELECT Account, Debit, Credit FROM JDT1 WHERE TransId = ? ORDER BY Line_ID");
  // Parameters are numbered from 1, while the columns read below are numbered from 0.
  read.Bind(1, key);
  std::vector<BooksLine> lines;
  while (read.Step()) {
    lines.push_back({read.ColumnText(0), Millionths(read.ColumnDouble(1)),
                     Millionths(read.ColumnDouble(2))});
  }
  return lines;
}

// The entries the statement selects (TransId, Number, RefDate), with their lines; `last_key`
// becomes the key of the last one.
std::vector<BooksEntry> ReadEntries(QELtvbsCOM::ICompany& company, data::Statement& headers,
                                    int& last_key) {
  std::vector<BooksEntry> entries;
  while (headers.Step()) {
    // Stays untouched when the statement selects nothing, so a caller's mark keeps its place.
    // `headers` remains open while ReadLines runs a second statement on the same connection.
    last_key = headers.ColumnInt(0);
    BooksEntry entry{headers.ColumnInt(1), headers.ColumnText(2), {}};
    entry.lines = ReadLines(company, last_key);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Reads the arguments from index `from` on, which lets a command keep leading arguments for
// itself. No numbers give an empty list, which the commands take as "since last asked".
std::vector<int> ParseEntryNumbers(const std::vector<std::string>& args, std::size_t from) {
  std::vector<int> numbers;
  for (std::size_t i = from; i < args.size(); ++i) {
    numbers.push_back(Console::ParseNumber(args[i], 1, "an entry"));
  }
  return numbers;
}

}  // namespace

void Console::MarkBooks(const std::string& company_path) {
  // An existing mark is kept. After a switch from company A, marked at 40, to B and back, `books`
  // for A still starts after entry 40.
  if (company_path.empty() || books_marks_.count(company_path)) return;
  try {
    books_marks_[company_path] = LastEntry(*QELtvbsCOM::ICompany::Open(company_path, ""));
  } catch (const _com_error&) {
    // A file without books: `books` reports why when it is asked.
  }
}

std::vector<std::string> Console::BooksSinceLastAsked() {
  const ui::IUICompany company = app_.Company();
  const auto books = OpenBooks(company);
  // A reference into the map, so ReadEntries moves the mark as it reads: with the mark at 40 and
  // new entries 41 and 42, it ends at 42. A company without a mark gets 0 here, and all its
  // entries with a positive key are listed.
  int& mark = books_marks_[company.DatabaseName];
  data::Statement headers(*books,
                          "SELECT TransId, Number, RefDate FROM OJDT WHERE TransId > ?"
                          " ORDER BY TransId");
  headers.Bind(1, mark);
  return RenderBooks(ReadEntries(*books, headers, mark), company.Formats);
}

// Keeps the order of the numbers given and repeats an entry that is named twice. The marks are not
// touched, so asking for single entries does not change what the next plain `books` shows. One
// unknown number fails the whole call before any line is returned.
std::vector<std::string> Console::BooksOf(const std::vector<int>& numbers) const {
  const ui::IUICompany company = app_.Company();
  const auto books = OpenBooks(company);
  std::vector<BooksEntry> entries;
  for (int number : numbers) {
    data::Statement headers(*books, "SELECT TransId, Number, RefDate FROM OJDT WHERE Number = ?");
    headers.Bind(1, number);
    // ReadEntries needs a place for the last key; here the value is not used.
    int key = 0;
    std::vector<BooksEntry> found = ReadEntries(*books, headers, key);
    if (found.empty()) throw CommandError("books: no journal entry " + std::to_string(number));
    entries.push_back(std::move(found.front()));
  }
  return RenderBooks(entries, company.Formats);
}

// The host's reversal of an entry, as its journal entry screen makes it: the new entry's number
// on the status bar and printed; a refusal on the status bar with the host's text.
void Console::ReverseEntry(const std::vector<std::string>& args) {
  // args[0] must exist; both commands' argument counts are declared in AddBooksCommands, and this
  // one asks for at least one.
  const int number = ParseNumber(args[0], 1, "the entry");
  // 0 means that no date was given. The parser's 0 is taken as a failure below, so a bad date
  // cannot pass for a missing one.
  double date = 0;
  if (args.size() > 1) {
    date = platform::OleDateFromText(args[1]);
    if (date == 0) throw CommandError("a date YYYY-MM-DD: \"" + args[1] + "\"");
  }
  const auto books = OpenBooks(app_.Company());
  int reversal = 0;
  // Any result but 0 is a refusal. It is shown and printed, but not thrown, so the command itself
  // ends normally.
  if (QELtvbsCOM::ReverseJournalEntry(books, number, date, reversal) != 0) {
    app_.SetStatusBarText(books->LastErrorText(), ui::smt_Error);
    out() << "reversal refused: " << books->LastErrorText() << "\n";
    return;
  }
  const std::string done =
      "Journal entry " + std::to_string(number) + " reversed by entry " + std::to_string(reversal);
  app_.SetStatusBarText(done, ui::smt_Success);
  // The bare number is printed, so that it can be read without taking the status text apart.
  out() << reversal << "\n";
}

void Console::AddBooksCommands() {
  // Sets the mark for the company open at the start; SwitchCompany does so for later ones.
  MarkBooks(app_.Company().DatabaseName);
  // Shared by `books` and `expect-books`, which each store a copy because this local ends with the
  // function. Without numbers, either command moves the mark, so entries compared by one are not
  // listed again by the other.
  const auto books = [this](const std::vector<int>& numbers) {
    return numbers.empty() ? BooksSinceLastAsked() : BooksOf(numbers);
  };
  shell_.Add({"books", "[<entry>...]",
              "prints the journal entries made since the books were last shown (or since the "
              "start), or the entries of these numbers: a line per journal line, a total per entry",
              0, -1, false,
              [this, books](const Command& c) { Print(books(ParseEntryNumbers(c.args, 0))); }});
  shell_.Add({"reverse-entry", "<entry> [<YYYY-MM-DD>]",
              "reverses a journal entry as the host's journal entry screen does: a new entry with "
              "debit and credit swapped, on the date given or the entry's own; prints its number",
              1, 2, false, [this](const Command& c) { ReverseEntry(c.args); }});
  shell_.Add({"expect-books", "<file> [<entry>...]",
              std::string("fails unless what `books` prints equals the golden file (beside the "
                          "script); with ") +
                  kRewriteGoldenVariable + "=1 in the environment it writes the file instead",
              1, -1, false, [this, books](const Command& c) {
                // args[0] is the golden file, so the entry numbers start at index 1.
                ExpectGolden("expect-books", c.args[0], books(ParseEntryNumbers(c.args, 1)));
              }});
}

}  // namespace host::console
