// String tables: the texts of the program by id, one table per host language.
//
// A table is a resource of kind STRINGS whose id is the host language number (0 for the
// language-neutral table), listed in a resource manifest ("3 STRINGS strings/en.txt").
// File format, UTF-8 text (a leading byte-order mark is skipped):
//
//   # comment line                  ('#' as the first character)
//   18500<TAB>Fixed Asset Acquisition
//   2142<TAB>Do you want to reverse the depreciation run %d?
//
// One entry per line: a decimal id (may be negative), one TAB, the text up to the end of the
// line (a CR before the LF is dropped). Blank lines are skipped. In the text, "\n", "\t" and
// "\\" stand for a line feed, a tab and a backslash; any other backslash stays as it is.
// Lines without a TAB or with a bad id, and second entries of an id, are ignored and reported
// as problems (the embedded tables log them as warnings). Several resources of one language
// are merged; the first entry of an id wins.
//
// Lookup with fallback (FindString): the requested language, then English (3), then the
// language-neutral table; -1 stands for the user's language (framework/languages.h).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nq {

class StringTable {
 public:
  // Parses a table; malformed lines are skipped and described in `problems` when given.
  static StringTable Parse(std::string_view text, std::vector<std::string>* problems = nullptr);

  // The text of an id, or null.
  const std::string* Find(long id) const;
  std::size_t size() const { return texts_.size(); }
  // Adds the entries of another table that this one lacks.
  void Merge(const StringTable& other);

 private:
  std::unordered_map<long, std::string> texts_;
};

// The embedded table of a language (empty when there is none); parsed on first use.
const StringTable& EmbeddedStringTable(long language);

// The text of an id by the fallback order above, or null when no table has it.
const std::string* FindString(long id, long language);
// Only the table of that language (no fallback); -1 is resolved.
const std::string* FindStringExact(long id, long language);

}  // namespace nq
