// CNQVersion: a dotted version of up to five numeric groups, as the add-on's database
// definitions carry them ("6.50.52.04", "8.00.01.00", "0.00.00.00.00").
//
// Comparison is by the numbers group by group, a missing group counting as 0, so
// "6.50.52.04" equals "6.50.52.04.00" and "6.50.52.10" is later than "6.50.52.9".
// ToBSTR writes the first group as it is and every other group with at least two digits,
// keeping the number of groups the version was made with ("0.00.00.00.00").
// A text that is no version (empty, a group that is not 1 to 5 digits, more than five
// groups) gives the invalid version: IsValid false, all groups 0, text "".
#pragma once

#include <array>
#include <compare>
#include <iosfwd>
#include <string>
#include <string_view>

class CNQVersion {
 public:
  static constexpr int kMaxGroups = 5;

  CNQVersion() = default;  // invalid: no groups
  explicit CNQVersion(std::string_view text);
  explicit CNQVersion(const char* text) : CNQVersion(std::string_view(text)) {}
  explicit CNQVersion(const std::string& text) : CNQVersion(std::string_view(text)) {}

  // False (and the version untouched) when the text is no version.
  static bool TryParse(std::string_view text, CNQVersion& version);

  bool IsValid() const { return group_count_ > 0; }
  int GetGroupCount() const { return group_count_; }
  // Group by 0-based index; 0 beyond the version's groups.
  int GetGroup(int index) const;
  std::string ToBSTR() const;

  friend bool operator==(const CNQVersion& a, const CNQVersion& b) {
    return a.groups_ == b.groups_;
  }
  friend std::strong_ordering operator<=>(const CNQVersion& a, const CNQVersion& b) {
    return a.groups_ <=> b.groups_;
  }

 private:
  std::array<int, kMaxGroups> groups_{};
  int group_count_ = 0;
};

std::ostream& operator<<(std::ostream& out, const CNQVersion& value);
