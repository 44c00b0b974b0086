/*
 * Turns embedded string resources into one id-to-text map per language and answers lookups on
 * them. A lookup resolves the language number, takes that language's table from a process-wide
 * cache filled on first request, and searches it for the id. The pointers handed out lead into
 * cached tables, which are not changed once filled, so callers need neither copy nor free the
 * text.
 */
#include "framework/string_table.h"

#include <charconv>
#include <map>
#include <memory>
#include <mutex>

#include "framework/languages.h"
#include "framework/log.h"
#include "platform/resources.h"

namespace nq {
namespace {

// One pass from left to right, so an escaped backslash is used up before the next character is
// judged: \\n becomes a backslash and the letter n, not a line feed.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool ParseId(std::string_view text, long& id) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, id);
  // Requiring ptr == end refuses "12a", for which from_chars succeeds and has already set id to
  // 12.
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

StringTable StringTable::Parse(std::string_view text, std::vector<std::string>* problems) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  StringTable table;
  auto problem = [&](std::size_t line_number, const char* what) {
    if (problems) problems->push_back("line " + std::to_string(line_number) + ": " + what);
  };
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // Without the npos case, eol + 1 would wrap to 0 on a last line lacking a line feed, and the
    // loop would never end.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Only the first tab separates; later ones stay in the text.
    const std::size_t tab = line.find('\t');
    long id = 0;
    if (tab == std::string_view::npos) {
      problem(line_number, "no tab between id and text");
    } else if (!ParseId(line.substr(0, tab), id)) {
      problem(line_number, "id is not a decimal number");
    } else if (!table.texts_.emplace(id, Unescape(line.substr(tab + 1))).second) {
      problem(line_number, "second entry of an id ignored");
    }
  }
  return table;
}

const std::string* StringTable::Find(long id) const {
  const auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

void StringTable::Merge(const StringTable& other) {
  for (const auto& [id, text] : other.texts_) texts_.emplace(id, text);
}

const StringTable& EmbeddedStringTable(long language) {
  static std::mutex mutex;
  static std::map<long, std::unique_ptr<StringTable>> tables;
  // Held while parsing and logging too, so nothing called below may request a table: the mutex is
  // not recursive.
  std::lock_guard lock(mutex);
  std::unique_ptr<StringTable>& slot = tables[language];
  // A language without resources keeps its empty table, so the resources are not searched again.
  if (!slot) {
    slot = std::make_unique<StringTable>();
    for (const platform::EmbeddedResource& r :
         platform::ResourcesOfKind(platform::ResourceKind::kStrings)) {
      if (r.id != language) continue;
      std::vector<std::string> problems;
      slot->Merge(StringTable::Parse(
          std::string_view(reinterpret_cast<const char*>(r.data), r.size), &problems));
      for (const std::string& p : problems)
        CNQLogFile::Write(NQLogLevel::kWarning, 0, "StringTable",
                          "language " + std::to_string(language) + ", " + p);
    }
  }
  return *slot;
}

const std::string* FindStringExact(long id, long language) {
  return EmbeddedStringTable(ResolveLanguage(language)).Find(id);
}

const std::string* FindString(long id, long language) {
  const long resolved = ResolveLanguage(language);
  for (const long candidate : {resolved, kLanguageEnglish, kLanguageNeutral}) {
    // An entry with empty text counts as found and stops the fallback.
    if (const std::string* text = EmbeddedStringTable(candidate).Find(id)) return text;
  }
  return nullptr;
}

}  // namespace nq
