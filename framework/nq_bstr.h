// CNQBSTR: a UTF-8 text with the host language it belongs to, filled from the string tables.
//
// Language values: a host language number (framework/languages.h), 0 for the language-neutral
// table, -1 for the user's language. A text missing in the requested language comes from
// English, then from the neutral table (framework/string_table.h).
//
// Results: S_OK, or E_FAIL when no table has the id; the text is then empty.
// Format renders printf-style with the safe rules of framework/printf_format.h: wrong
// argument types or too few arguments never crash and never read beyond the arguments.
#pragma once

#include <string>
#include <string_view>

#include "framework/printf_format.h"
#include "platform/hresult.h"

struct HINSTANCE__;

class CNQBSTR {
 public:
  CNQBSTR() = default;  // empty, English
  explicit CNQBSTR(long language) : language_(language) {}
  explicit CNQBSTR(std::string text, long language = 3)
      : text_(std::move(text)), language_(language) {}

  CNQBSTR& operator=(std::string text) {
    text_ = std::move(text);
    return *this;
  }
  CNQBSTR& operator+=(std::string_view text) {
    text_.append(text);
    return *this;
  }

  // Loads the text of a string-table id in a language (with fallback). The module is
  // accepted for the callers' sake; the strings always come from the program's own tables.
  HRESULT LoadStringW(long id, long language);
  HRESULT LoadStringW(long id, long language, HINSTANCE__* module);

  // Loads the text of an id in a language and formats it with the arguments.
  template <class... Args>
  HRESULT Format(long language, long id, const Args&... args) {
    return FormatV(language, id, nq::PackedArgs({nq::FormatArg(args)...}));
  }
  // Formats a given format with the arguments; the language stays.
  template <class... Args>
  HRESULT Format(const nq::FormatString& format, const Args&... args) {
    return FormatTextV(format.view(), nq::PackedArgs({nq::FormatArg(args)...}));
  }
  HRESULT FormatV(long language, long id, nq::FormatArgs args);
  HRESULT FormatTextV(std::string_view format, nq::FormatArgs args);

  // True when the text equals the entry of the id in the language (exact, case-sensitive);
  // false when no table has the id.
  bool Compare(long id, long language) const;

  const std::string& str() const noexcept { return text_; }
  const char* c_str() const noexcept { return text_.c_str(); }
  operator const std::string&() const noexcept { return text_; }
  bool empty() const noexcept { return text_.empty(); }
  // Length in characters (code points), not bytes.
  std::size_t Length() const noexcept;
  long Language() const noexcept { return language_; }
  void SetLanguage(long language) noexcept { language_ = language; }

  friend bool operator==(const CNQBSTR& a, const CNQBSTR& b) { return a.text_ == b.text_; }
  friend bool operator==(const CNQBSTR& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const CNQBSTR& a, const std::string& b) { return a.text_ == b; }
  friend bool operator==(const CNQBSTR& a, const char* b) {
    return a.text_ == (b ? std::string_view(b) : std::string_view());
  }
  friend bool operator<(const CNQBSTR& a, const CNQBSTR& b) { return a.text_ < b.text_; }

 private:
  std::string text_;
  long language_ = 3;
};
