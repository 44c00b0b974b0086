/*
 * Maps host language numbers to stored ISO texts and back by searching one fixed table in order,
 * and keeps the session's user language. Unknown input in either direction falls back to English,
 * so callers get a usable value and no error. SetUserLanguage has to run before ResolveLanguage
 * for the value -1 to mean anything but English.
 */
#include "framework/languages.h"

#include <algorithm>
#include <array>

#include "framework/util.h"

namespace nq {
namespace {

// The order of the rows is part of the mapping: the search by text stops at the first match, so 3
// must stay before 8 for "EN" and 19 before 29 for "PT". Gaps in the numbers do no harm, since
// nothing indexes by number.
constexpr std::array<HostLanguage, 26> kLanguages = {{
    {1, "HE", "Hebrew"},
    {2, "ESCO", "Spanish (Latin America)"},
    {3, "EN", "English (United States)"},
    {5, "PL", "Polish"},
    {8, "EN", "English (United Kingdom)"},
    {9, "DE", "German"},
    {11, "DA", "Danish"},
    {12, "NO", "Norwegian"},
    {13, "IT", "Italian"},
    {14, "HU", "Hungarian"},
    {15, "ZH", "Chinese (Simplified)"},
    {16, "NL", "Dutch"},
    {17, "FI", "Finnish"},
    {18, "EL", "Greek"},
    {19, "PT", "Portuguese"},
    {20, "SV", "Swedish"},
    {22, "FR", "French"},
    {23, "ES", "Spanish (Spain)"},
    {24, "RU", "Russian"},
    {26, "CS", "Czech"},
    {27, "SK", "Slovak"},
    {28, "KO", "Korean"},
    {29, "PT", "Portuguese (Brazil)"},
    {30, "JA", "Japanese"},
    {31, "TR", "Turkish"},
    {35, "ZHTW", "Chinese (Traditional)"},
}};

// The pointer leads into the constant table, so it stays valid for the whole run; null means the
// number is not in the table.
const HostLanguage* Find(long number) {
  const auto it = std::find_if(kLanguages.begin(), kLanguages.end(),
                               [number](const HostLanguage& l) { return l.number == number; });
  return it == kLanguages.end() ? nullptr : &*it;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Both ranges are given with their ends, so texts of different length are unequal: "ES" does not
  // match "ESCO".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(x) == upper(y);
  });
}

long g_user_language = kLanguageEnglish;

}  // namespace

std::span<const HostLanguage> HostLanguages() { return kLanguages; }

bool IsHostLanguage(long number) { return Find(number) != nullptr; }

std::string IsoFromHostLanguage(long number) {
  const HostLanguage* language = Find(number);
  return language ? language->iso : "EN";
}

long HostLanguageFromIso(std::string_view iso) {
  for (const HostLanguage& l : kLanguages)
    if (EqualsIgnoringAsciiCase(iso, l.iso)) return l.number;
  return kLanguageEnglish;
}

// A negative number becomes English; storing -1 itself would make ResolveLanguage return -1 again.
// Zero and numbers outside the table are kept as given.
void SetUserLanguage(long number) { g_user_language = number < 0 ? kLanguageEnglish : number; }
long UserLanguage() { return g_user_language; }
long ResolveLanguage(long language) {
  // Only -1 is replaced; 0 (the neutral table) and unknown numbers pass through unchanged.
  return language == kLanguageUser ? g_user_language : language;
}

}  // namespace nq

std::string CNQUtil::ISOLangIDFromHMXLanguage(long hostLanguage) {
  return nq::IsoFromHostLanguage(hostLanguage);
}
