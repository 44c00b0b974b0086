// Logging: the process's log file with levels, and the scope every routine opens.
//
// Log file (CNQLogFile): one file, opened in append mode; each record is one line
//   "2025-03-01 14:02:11.042 ERROR [7] CKXDispatch::OnMenuEvent: text"
// (local time, level, logging context, scope name, text). A trailing line break of the text
// is dropped; further line breaks continue the record on lines that start with a tab.
// Records above the threshold are discarded; so is everything while no file is open (the
// default). Writing never fails the caller: an I/O error only loses the record.
//
// Levels, most to least severe: Error, Warning, Info, Debug0, Debug1, Debug2 (LogError ...
// LogDbg2). The default threshold is Info.
//
// Scope (CLogBase<CReturnValue<T>>, T = long, void or std::string): opened with the routine's
// name ("Class::Method"), the logging context and a flag, and for long an initial result.
// It writes "enter" when opened and "leave" with its result when it ends. The flag makes the
// scope a traced one: its enter and leave lines are written at Debug0 instead of Debug2. A
// negative long result is always recorded at Warning, with its code's text.
//
// The Log* calls take printf-style formats; conversions are safe whatever the arguments
// (framework/printf_format.h). Nothing is formatted when the level is discarded.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/printf_format.h"
#include "platform/hresult.h"

// The value a logging scope is opened with: the add-on's context, 0, -1 or a host value.
using NQLogContext = long;

enum class NQLogLevel : int {
  kOff = 0,  // as a threshold: nothing is written
  kError = 1,
  kWarning = 2,
  kInfo = 3,
  kDebug0 = 4,
  kDebug1 = 5,
  kDebug2 = 6,
};

// Reads a level from "off", "error", "warning", "info", "debug0", "debug1", "debug2" (ASCII
// case ignored; "debug" is Debug0) or from its number 0-6. False for anything else.
bool ParseLogLevel(std::string_view text, NQLogLevel& level);

// The process's log file.
class CNQLogFile {
 public:
  // Opens (creating or appending to) the file; a file already open is closed first. The
  // result is E_FAIL, with no file open, when the file cannot be opened.
  static HRESULT Open(const std::string& path, NQLogLevel threshold = NQLogLevel::kInfo);
  static void Close();
  static bool IsOpen();
  static const std::string& Path();  // empty while no file is open
  static void SetThreshold(NQLogLevel threshold);
  static NQLogLevel Threshold();
  // True when a record of the level would be written: one relaxed load, inline, so that a
  // routine's scope whose records are dropped costs no call.
  static bool IsEnabled(NQLogLevel level) {
    return level != NQLogLevel::kOff &&
           static_cast<int>(level) <= writing_.load(std::memory_order_relaxed);
  }
  static void Write(NQLogLevel level, NQLogContext context, std::string_view scope,
                    std::string_view text);

 private:
  // The threshold while a file is open, else kOff; set under the log's lock.
  static inline std::atomic<int> writing_{static_cast<int>(NQLogLevel::kOff)};
  friend struct CNQLogFileState;
};

// "0x%08X - '%s'" with the code and its system text: "0x80004005 - 'Unspecified error'".
std::string xstrerror(HRESULT hr);

// The part of a scope that does not depend on the result type.
class CLogScope {
 public:
  CLogScope(const CLogScope&) = delete;
  CLogScope& operator=(const CLogScope&) = delete;

  template <class... Args>
  void LogError(const nq::FormatString& format, const Args&... args) const {
    Log(NQLogLevel::kError, format.view(), nq::PackedArgs({nq::FormatArg(args)...}));
  }
  template <class... Args>
  void LogWarning(const nq::FormatString& format, const Args&... args) const {
    Log(NQLogLevel::kWarning, format.view(), nq::PackedArgs({nq::FormatArg(args)...}));
  }
  template <class... Args>
  void LogInfo(const nq::FormatString& format, const Args&... args) const {
    Log(NQLogLevel::kInfo, format.view(), nq::PackedArgs({nq::FormatArg(args)...}));
  }
  template <class... Args>
  void LogDbg0(const nq::FormatString& format, const Args&... args) const {
    Log(NQLogLevel::kDebug0, format.view(), nq::PackedArgs({nq::FormatArg(args)...}));
  }
  template <class... Args>
  void LogDbg1(const nq::FormatString& format, const Args&... args) const {
    Log(NQLogLevel::kDebug1, format.view(), nq::PackedArgs({nq::FormatArg(args)...}));
  }
  template <class... Args>
  void LogDbg2(const nq::FormatString& format, const Args&... args) const {
    Log(NQLogLevel::kDebug2, format.view(), nq::PackedArgs({nq::FormatArg(args)...}));
  }
  // Formats and writes one record of the scope at a level.
  void Log(NQLogLevel level, std::string_view format, nq::FormatArgs args) const;

  static std::string xstrerror(HRESULT hr) { return ::xstrerror(hr); }

  std::string_view GetName() const { return name_; }
  NQLogContext GetContext() const { return context_; }

 protected:
  // The name is copied.
  CLogScope(std::string_view name, NQLogContext context, bool flag);
  // A name that outlives the scope (a string literal, most routines' case): kept as it is, so
  // that opening a scope whose records are dropped allocates nothing.
  struct LastingName {
    std::string_view text;
  };
  CLogScope(LastingName name, NQLogContext context, bool flag)
      : name_(name.text), context_(context), flag_(flag) {
    if (CNQLogFile::IsEnabled(TraceLevel())) Enter();
  }
  ~CLogScope() = default;

  // A non-negative result whose trace level is dropped is not looked at further.
  void LeaveWithResult(long result) const noexcept {
    if (result >= 0 && !CNQLogFile::IsEnabled(TraceLevel())) return;
    WriteLeave(result);
  }
  void LeaveWithResult(const std::string& result) const noexcept;
  void LeaveWithoutResult() const noexcept {
    if (CNQLogFile::IsEnabled(TraceLevel())) WriteLeave();
  }

 private:
  NQLogLevel TraceLevel() const { return flag_ ? NQLogLevel::kDebug0 : NQLogLevel::kDebug2; }
  void Enter() const;
  void WriteLeave(long result) const noexcept;
  void WriteLeave() const noexcept;

  std::string owned_;
  std::string_view name_;
  NQLogContext context_;
  bool flag_;
};

// The result a scope holds for its routine.
template <class T>
class CReturnValue {
 public:
  explicit CReturnValue(T value = T()) : value_(std::move(value)) {}
  void Set(T value) { value_ = std::move(value); }
  const T& Get() const { return value_; }

 private:
  T value_;
};

template <>
class CReturnValue<void> {};

template <class R>
class CLogBase;

// Scope of a routine with a result: long or text (std::string).
template <class T>
class CLogBase<CReturnValue<T>> : public CLogScope {
  static_assert(std::is_same_v<T, long> || std::is_same_v<T, std::string>,
                "scope results are long, void or std::string");

 public:
  CLogBase(std::string_view name, NQLogContext context, bool flag, T initial = T())
      : CLogScope(name, context, flag), result_(std::move(initial)) {}
  // A literal name (or another array that outlives the scope) is not copied.
  template <std::size_t N>
  CLogBase(const char (&name)[N], NQLogContext context, bool flag, T initial = T())
      : CLogScope(LastingName{name}, context, flag), result_(std::move(initial)) {}
  template <std::size_t N>
  CLogBase(const char (&&name)[N], NQLogContext context, bool flag, T initial = T()) = delete;
  ~CLogBase() { LeaveWithResult(result_.Get()); }

  // Stores the routine's result (the last value set wins) and returns it.
  const T& SetReturnValue(T value) {
    result_.Set(std::move(value));
    return result_.Get();
  }
  const T& GetReturnValue() const { return result_.Get(); }

 private:
  CReturnValue<T> result_;
};

// Scope of a routine without a result.
template <>
class CLogBase<CReturnValue<void>> : public CLogScope {
 public:
  CLogBase(std::string_view name, NQLogContext context, bool flag)
      : CLogScope(name, context, flag) {}
  template <std::size_t N>
  CLogBase(const char (&name)[N], NQLogContext context, bool flag)
      : CLogScope(LastingName{name}, context, flag) {}
  template <std::size_t N>
  CLogBase(const char (&&name)[N], NQLogContext context, bool flag) = delete;
  ~CLogBase() { LeaveWithoutResult(); }
};
