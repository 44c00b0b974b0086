// Small framework services shared by the add-on's forms and objects.
#pragma once

#include <string>

class CNQUtil {
 public:
  // ISO language text of a host language number ("EN" for 3, "DE" for 9, "ZHTW" for 35; "EN"
  // for an unknown number). The table is in framework/languages.h.
  static std::string ISOLangIDFromHMXLanguage(long hostLanguage);
};
