/*
 * Fills a text from the string tables, either as it stands or as a printf-style format, and
 * remembers the language asked for. A missing id empties the text and gives E_FAIL.
 */
#include "framework/nq_bstr.h"

#include "framework/languages.h"
#include "framework/string_table.h"

HRESULT CNQBSTR::LoadStringW(long id, long language) {
  // This is the requested language with -1 resolved, even when the text then comes from a fallback
  // table.
  language_ = nq::ResolveLanguage(language);
  const std::string* text = nq::FindString(id, language);
  text_ = text ? *text : std::string();
  return text ? S_OK : E_FAIL;
}

HRESULT CNQBSTR::LoadStringW(long id, long language, HINSTANCE__* /*module*/) {
  return LoadStringW(id, language);
}

HRESULT CNQBSTR::FormatV(long language, long id, nq::FormatArgs args) {
  language_ = nq::ResolveLanguage(language);
  const std::string* format = nq::FindString(id, language);
  if (!format) {
    text_.clear();
    return E_FAIL;
  }
  text_ = nq::FormatPrintf(*format, args);
  return S_OK;
}

HRESULT CNQBSTR::FormatTextV(std::string_view format, nq::FormatArgs args) {
  // The format may be this very text; render before replacing it.
  std::string formatted = nq::FormatPrintf(format, args);
  text_ = std::move(formatted);
  return S_OK;
}

bool CNQBSTR::Compare(long id, long language) const {
  const std::string* text = nq::FindString(id, language);
  return text && *text == text_;
}

std::size_t CNQBSTR::Length() const noexcept {
  std::size_t n = 0;
  // Counts the bytes that do not continue a UTF-8 sequence: "é" is C3 A9, of which only C3 counts,
  // giving 1.
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
