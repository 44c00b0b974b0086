/*
 * Turns a Key=Value text into checked connection settings. The text is first split into pairs,
 * which settles blanks, quotes and semicolons; the pairs are then applied in order to settings
 * that start from their defaults. Rules that involve more than one key are tested last. The first
 * error stops the work, and its text goes out through the error parameter.
 */
#include "framework/connection_string.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <vector>

#include "framework/languages.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

struct Pair {
  std::string key;
  std::string value;
};

// Splits the text into pairs; false with `error` on a malformed one.
bool SplitPairs(std::string_view text, std::vector<Pair>& pairs, std::string& error) {
  std::size_t pos = 0;
  // A position equal to the size is still valid: after a trailing semicolon one more turn finds an
  // empty piece and returns true.
  while (pos <= text.size()) {
    std::size_t eq = text.find('=', pos);
    std::size_t semi = text.find(';', pos);
    // No equals sign before the next semicolon means the piece has no key. In "User;Company=a" the
    // semicolon stands at 4 and the equals sign at 12, so "User" is refused; a blank piece is
    // skipped.
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      std::string_view piece =
          Trim(text.substr(pos, semi == std::string_view::npos ? text.npos : semi - pos));
      if (!piece.empty()) {
        error = "Connection string: '" + std::string(piece) + "' is no Key=Value pair";
        return false;
      }
      if (semi == std::string_view::npos) return true;
      pos = semi + 1;
      continue;
    }
    Pair pair{std::string(Trim(text.substr(pos, eq - pos))), {}};
    std::size_t value_start = eq + 1;
    while (value_start < text.size() && std::isspace(static_cast<unsigned char>(text[value_start])))
      ++value_start;
    std::size_t end;
    if (value_start < text.size() && text[value_start] == '"') {
      std::size_t i = value_start + 1;
      for (;; ++i) {
        if (i >= text.size()) {
          error = "Connection string: the value of '" + pair.key + "' lacks its closing quote";
          return false;
        }
        if (text[i] != '"') {
          pair.value += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          pair.value += '"';
          // Skips the second quote of the pair, which would otherwise be read as the closing one:
          // "a""b" gives a"b.
          ++i;
        } else {
          break;
        }
      }
      // The search starts behind the closing quote, so semicolons within the value do not end the
      // pair. Up to the next semicolon only blanks may follow.
      end = text.find(';', i + 1);
      if (!Trim(text.substr(i + 1, end == text.npos ? text.npos : end - i - 1)).empty()) {
        error = "Connection string: text after the quoted value of '" + pair.key + "'";
        return false;
      }
    } else {
      // Only a semicolon ends an unquoted value, so later equals signs belong to it: Company=a=b
      // gives the value a=b.
      end = text.find(';', value_start);
      pair.value = std::string(
          Trim(text.substr(value_start, end == text.npos ? text.npos : end - value_start)));
    }
    if (pair.key.empty()) {
      error = "Connection string: a value without a key";
      return false;
    }
    pairs.push_back(std::move(pair));
    if (end == std::string_view::npos) return true;
    pos = end + 1;
  }
  return true;
}

constexpr int kMaxBusyWaitSeconds = 3600;

bool ParseLanguage(const std::string& text, long& language) {
  long value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "3x" is refused, as is an empty text; language changes
  // only on success.
  if (ec != std::errc() || ptr != text.data() + text.size() || !nq::IsHostLanguage(value))
    return false;
  language = value;
  return true;
}

bool Apply(const Pair& pair, CNQConnectionSettings& settings, std::string& error) {
  const std::string key = Lower(pair.key);
  if (key == "company") {
    settings.company = pair.value;
  } else if (key == "user") {
    settings.user = pair.value;
  } else if (key == "language") {
    if (!ParseLanguage(pair.value, settings.language)) {
      error = "Connection string: Language '" + pair.value + "' is no host language number";
      return false;
    }
  } else if (key == "script") {
    settings.script = pair.value;
  } else if (key == "log") {
    settings.log_given = true;
    settings.log = pair.value;
  } else if (key == "loglevel") {
    if (!ParseLogLevel(pair.value, settings.log_level)) {
      error = "Connection string: LogLevel '" + pair.value + "' is no log level";
      return false;
    }
  } else if (key == "busywait") {
    const char* end = pair.value.data() + pair.value.size();
    int seconds = -1;
    auto [ptr, ec] = std::from_chars(pair.value.data(), end, seconds);
    // from_chars accepts a minus sign, so the lower bound is tested too; a number too large for
    // int is reported through ec.
    if (ec != std::errc() || ptr != end || seconds < 0 || seconds > kMaxBusyWaitSeconds) {
      error = "Connection string: BusyWait '" + pair.value +
              "' is no number of seconds from 0 to " + std::to_string(kMaxBusyWaitSeconds);
      return false;
    }
    settings.busy_wait_seconds = seconds;
  } else if (key == "today") {
    if (!CNQDateTime::TryParseIsoDay(pair.value, settings.today)) {
      error = "Connection string: Today '" + pair.value + "' is no date YYYY-MM-DD";
      return false;
    }
  } else {
    error = "Connection string: unknown key '" + pair.key + "'";
    return false;
  }
  return true;
}

}  // namespace

// The defaults named here are plain text that repeats those of CNQConnectionSettings, so a change
// there or a new key in Apply needs a change here too.
const char* ConnectionStringKeysHelp() {
  return "  Company=<file>     the company database (required)\n"
         "  User=<name>        the user (default manager)\n"
         "  Language=<number>  the user's host language (default 3, English; 9 German)\n"
         "  Script=<file>      a console script that drives the host client (default: the "
         "terminal)\n"
         "  Log=<file>         the log file (default <company file>.log; empty: no log)\n"
         "  LogLevel=<level>   off, error, warning, info (default), debug0, debug1, debug2\n"
         "  BusyWait=<seconds> how long a write waits for another user's write (default 30)\n"
         "  Today=<YYYY-MM-DD> the day a script runs on (only with Script)\n";
}

HRESULT ParseConnectionString(std::string_view text, CNQConnectionSettings& settings,
                              std::string& error) {
  // Clears what an earlier call left. On failure the object may already hold the pairs applied
  // before the error, so use it only after S_OK.
  settings = CNQConnectionSettings();
  error.clear();
  std::vector<Pair> pairs;
  if (!SplitPairs(text, pairs, error)) return E_INVALIDARG;
  std::set<std::string> seen;
  for (const Pair& pair : pairs) {
    // Lowered keys are compared, so User=a;USER=b fails at the second pair.
    if (!seen.insert(Lower(pair.key)).second) {
      error = "Connection string: key '" + pair.key + "' given twice";
      return E_INVALIDARG;
    }
    if (!Apply(pair, settings, error)) return E_INVALIDARG;
  }
  if (settings.company.empty()) {
    error = "Connection string: no Company";
    return E_INVALIDARG;
  }
  // The default name is not empty, so this happens only when User= was written without a value.
  if (settings.user.empty()) {
    error = "Connection string: User is empty";
    return E_INVALIDARG;
  }
  // Tested after the loop because Today may stand before Script in the text.
  if (!settings.today.IsNull() && settings.script.empty()) {
    error = "Connection string: Today is taken only with Script";
    return E_INVALIDARG;
  }
  return S_OK;
}
