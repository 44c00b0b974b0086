/*
 * Writes log records to one process-wide file and gives the logging scopes their enter and leave
 * lines. A mutex guards the file, path and threshold, while a separate atomic level lets callers
 * drop a record without taking the lock. Whatever changes the file or the threshold has to publish
 * that level again, or IsEnabled would answer from the old state. Scopes build their text only
 * after that check and then hand it to Write, which adds time, level and context and flushes each
 * record.
 */
#include "framework/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The state behind the static calls of CNQLogFile; its fields are changed under the mutex, and
// Publish is called after each change that affects what gets written.
struct LogState {
  std::mutex mutex;
  std::unique_ptr<std::FILE, FileCloser> file;
  std::string path;
  NQLogLevel threshold = NQLogLevel::kInfo;

  // What IsEnabled reads without the lock: the threshold while a file is open, else kOff.
  void Publish();
};

}  // namespace

// The log's own access to the level IsEnabled reads.
struct CNQLogFileState {
  // Relaxed order is enough because the level is only a filter: Write looks at the file again
  // under the lock before using it.
  static void Publish(NQLogLevel writing) {
    CNQLogFile::writing_.store(static_cast<int>(writing), std::memory_order_relaxed);
  }
};

namespace {

void LogState::Publish() { CNQLogFileState::Publish(file ? threshold : NQLogLevel::kOff); }

LogState& State() {
  // Created on first use, so a scope opened during the start-up of another static object still
  // finds a constructed state.
  static LogState state;
  return state;
}

const char* LevelName(NQLogLevel level) {
  // The names are padded to five characters so that the columns after them line up.
  switch (level) {
    case NQLogLevel::kError:
      return "ERROR";
    case NQLogLevel::kWarning:
      return "WARN ";
    case NQLogLevel::kInfo:
      return "INFO ";
    case NQLogLevel::kDebug0:
      return "DBG0 ";
    case NQLogLevel::kDebug1:
      return "DBG1 ";
    case NQLogLevel::kDebug2:
      return "DBG2 ";
    default:
      return "     ";
  }
}

std::string Timestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Only the part below one second is kept, since localtime_r works in whole seconds.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

// The text without its trailing line breaks; inner line breaks continue on tab-led lines.
std::string RecordText(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each carriage return goes, so "a\r\nb" becomes "a", a line break, a tab and "b".
    if (c == '\r') continue;
    out.push_back(c);
    if (c == '\n') out.push_back('\t');
  }
  return out;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The whole text must match a name or digit; surrounding blanks are not trimmed. On false, the
// caller's level is left as it was.
bool ParseLogLevel(std::string_view text, NQLogLevel& level) {
  std::string lower;
  for (char c : text) lower.push_back(AsciiLower(c));
  static constexpr std::pair<const char*, NQLogLevel> kNames[] = {
      {"off", NQLogLevel::kOff},         {"0", NQLogLevel::kOff},
      {"error", NQLogLevel::kError},     {"1", NQLogLevel::kError},
      {"warning", NQLogLevel::kWarning}, {"2", NQLogLevel::kWarning},
      {"info", NQLogLevel::kInfo},       {"3", NQLogLevel::kInfo},
      {"debug", NQLogLevel::kDebug0},    {"debug0", NQLogLevel::kDebug0},
      {"4", NQLogLevel::kDebug0},        {"debug1", NQLogLevel::kDebug1},
      {"5", NQLogLevel::kDebug1},        {"debug2", NQLogLevel::kDebug2},
      {"6", NQLogLevel::kDebug2},
  };
  for (const auto& [name, value] : kNames) {
    if (lower == name) {
      level = value;
      return true;
    }
  }
  return false;
}

HRESULT CNQLogFile::Open(const std::string& path, NQLogLevel threshold) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // The old file is closed before the new one is tried, so a failed Open leaves logging off and
  // does not go on in the earlier file.
  s.file.reset();
  s.path.clear();
  // The threshold is kept even if opening fails, and applies once a later SetThreshold or Close
  // publishes again or a file is opened with its own.
  s.threshold = threshold;
  // With no file held this publishes kOff, so records are dropped while the new file is being
  // opened.
  s.Publish();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "a"));
  if (!file) return E_FAIL;
  s.file = std::move(file);
  s.path = path;
  s.Publish();
  return S_OK;
}

void CNQLogFile::Close() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.file.reset();
  s.path.clear();
  s.Publish();
}

bool CNQLogFile::IsOpen() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.file != nullptr;
}

const std::string& CNQLogFile::Path() { return State().path; }

// Without an open file the value is only remembered; Publish still gives kOff.
void CNQLogFile::SetThreshold(NQLogLevel threshold) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.threshold = threshold;
  s.Publish();
}

NQLogLevel CNQLogFile::Threshold() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.threshold;
}

void CNQLogFile::Write(NQLogLevel level, NQLogContext context, std::string_view scope,
                       std::string_view text) {
  if (!IsEnabled(level)) return;
  // The line is built before the lock is taken, so formatting does not hold up other threads.
  // Records of several threads can therefore stand slightly out of time order.
  const std::string line = Timestamp() + ' ' + LevelName(level) + " [" + std::to_string(context) +
                           "] " + std::string(scope) + (scope.empty() ? "" : ": ") +
                           RecordText(text) + '\n';
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // The file may have been closed between the check without the lock and this point.
  if (!s.file) return;
  std::fwrite(line.data(), 1, line.size(), s.file.get());
  // Flushing each record hands it to the system at once, so it is not lost in the buffer if the
  // process ends abruptly.
  std::fflush(s.file.get());
}

std::string xstrerror(HRESULT hr) {
  char code[16];
  // The cast to unsigned prints a negative code as its eight hexadecimal digits.
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return std::string(code) + " - '" + platform::SystemMessageText(hr) + "'";
}

// name_ views the scope's own copy, so owned_ must stay declared before name_; the scope cannot be
// copied, which keeps the view on its own string.
CLogScope::CLogScope(std::string_view name, NQLogContext context, bool flag)
    : owned_(name), name_(owned_), context_(context), flag_(flag) {
  CNQLogFile::Write(TraceLevel(), context_, name_, "enter");
}

void CLogScope::Enter() const { CNQLogFile::Write(TraceLevel(), context_, name_, "enter"); }

void CLogScope::Log(NQLogLevel level, std::string_view format, nq::FormatArgs args) const {
  // Checked before formatting, so a dropped record costs no rendering of its arguments.
  if (!CNQLogFile::IsEnabled(level)) return;
  CNQLogFile::Write(level, context_, name_, nq::FormatPrintf(format, args));
}

// Runs from the scope's destructor, where an escaping exception would end the process; hence
// noexcept and the catch around building the text.
void CLogScope::WriteLeave(long result) const noexcept {
  try {
    const bool failed = result < 0;
    // A failure is raised to Warning whatever the scope's flag says, so it shows at the default
    // threshold although the trace lines do not.
    const NQLogLevel level = failed ? NQLogLevel::kWarning : TraceLevel();
    if (!CNQLogFile::IsEnabled(level)) return;
    std::string text = "leave, result " + std::to_string(result);
    if (failed) text += " (" + ::xstrerror(static_cast<HRESULT>(result)) + ")";
    CNQLogFile::Write(level, context_, name_, text);
  } catch (...) {
    // A record that cannot be written is lost; the routine's result stands.
  }
}

void CLogScope::LeaveWithResult(const std::string& result) const noexcept {
  try {
    if (!CNQLogFile::IsEnabled(TraceLevel())) return;
    CNQLogFile::Write(TraceLevel(), context_, name_, "leave, result '" + result + "'");
  } catch (...) {
  }
}

void CLogScope::WriteLeave() const noexcept {
  try {
    CNQLogFile::Write(TraceLevel(), context_, name_, "leave");
  } catch (...) {
  }
}
