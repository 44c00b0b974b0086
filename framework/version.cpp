/*
 * Parses dotted version text in one pass into a fixed array of numbers and writes it back with
 * padded groups.
 */
#include "framework/version.h"

#include <ostream>

CNQVersion::CNQVersion(std::string_view text) { TryParse(text, *this); }

bool CNQVersion::TryParse(std::string_view text, CNQVersion& version) {
  // Built aside and copied only on success, so failure leaves the caller's version untouched.
  CNQVersion parsed;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // The first digit opens a group; the limit is tested before the array is indexed.
      if (digits == 0 && ++parsed.group_count_ > kMaxGroups) return false;
      if (++digits > 5) return false;
      int& group = parsed.groups_[static_cast<std::size_t>(parsed.group_count_ - 1)];
      group = group * 10 + (c - '0');
    } else if (c == '.' && digits > 0) {
      digits = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;  // empty text or a trailing dot
  version = parsed;
  return true;
}

int CNQVersion::GetGroup(int index) const {
  return index >= 0 && index < group_count_ ? groups_[static_cast<std::size_t>(index)] : 0;
}

std::string CNQVersion::ToBSTR() const {
  std::string text;
  for (int i = 0; i < group_count_; ++i) {
    const int group = groups_[static_cast<std::size_t>(i)];
    // Pads to two digits: groups 6, 50, 4 give "6.50.04".
    if (i > 0) text += group < 10 ? ".0" : ".";
    text += std::to_string(group);
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const CNQVersion& value) {
  return out << value.ToBSTR();
}
