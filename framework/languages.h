// Host language numbers and the ISO language texts the add-on stores (`U_Lang`, help files).
//
// The mapping is fixed; stored data depends on it:
//
//   number  ISO    language                 number  ISO    language
//      1    HE     Hebrew                      17    FI     Finnish
//      2    ESCO   Spanish (Latin America)     18    EL     Greek
//      3    EN     English (United States)     19    PT     Portuguese
//      5    PL     Polish                      20    SV     Swedish
//      8    EN     English (United Kingdom)    22    FR     French
//      9    DE     German                      23    ES     Spanish (Spain)
//     11    DA     Danish                      24    RU     Russian
//     12    NO     Norwegian                   26    CS     Czech
//     13    IT     Italian                     27    SK     Slovak
//     14    HU     Hungarian                   28    KO     Korean
//     15    ZH     Chinese (Simplified)        29    PT     Portuguese (Brazil)
//     16    NL     Dutch                       30    JA     Japanese
//                                              31    TR     Turkish
//                                              35    ZHTW   Chinese (Traditional)
//
// Any other number gives "EN". Variants share the ISO text of their language; the reverse
// mapping gives the first number of the table for a text (EN -> 3, PT -> 19).
//
// Two further values select string tables rather than languages: 0 is the language-neutral
// table (stored codes such as "FA", "GL"), -1 the user's language of the session
// (SetUserLanguage; English until set).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nq {

constexpr long kLanguageUser = -1;
constexpr long kLanguageNeutral = 0;
constexpr long kLanguageEnglish = 3;
constexpr long kLanguageGerman = 9;
constexpr long kLanguageChineseTraditional = 35;

struct HostLanguage {
  long number;
  const char* iso;
  const char* name;
};

// The 26 host languages in number order.
std::span<const HostLanguage> HostLanguages();
bool IsHostLanguage(long number);
// ISO text of a host language number; "EN" for a number outside the table.
std::string IsoFromHostLanguage(long number);
// Host language number of an ISO text (ASCII case ignored); English (3) when none has it.
long HostLanguageFromIso(std::string_view iso);

// The user's language of the session, used for the language value -1. English until set.
void SetUserLanguage(long number);
long UserLanguage();
// A language value with -1 replaced by the user's language.
long ResolveLanguage(long language);

}  // namespace nq
