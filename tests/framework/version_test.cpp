/*
 * Checks how CNQVersion reads, writes and compares versions made of dotted number groups.
 */
#include "framework/version.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionTest, ReadsAndWritesDottedGroups) {
  struct Case {
    const char* text;
    int groups;
    const char* written;
  };
  const Case cases[] = {
      {"6.50.52.04", 4, "6.50.52.04"},
      {"8.00.01.00", 4, "8.00.01.00"},
      {"0.00.00.00.00", 5, "0.00.00.00.00"},
      {"10.1.2.3", 4, "10.01.02.03"},
      {"6.50.52.104", 4, "6.50.52.104"},
      {"7", 1, "7"},
      {"", 0, ""},
      {"6.50.52.04.00.01", 0, ""},
      {"6..52.04", 0, ""},
      {"6.50.52.", 0, ""},
      {".6.50", 0, ""},
      {"6.5a", 0, ""},
      {" 6.50", 0, ""},
      {"123456.0", 0, ""},
  };
  for (const Case& c : cases) {
    const CNQVersion version(c.text);
    EXPECT_EQ(version.GetGroupCount(), c.groups) << c.text;
    EXPECT_EQ(version.IsValid(), c.groups > 0) << c.text;
    EXPECT_EQ(version.ToBSTR(), c.written) << c.text;
  }
  const CNQVersion version("6.50.52.04");
  EXPECT_EQ(version.GetGroup(0), 6);
  EXPECT_EQ(version.GetGroup(3), 4);
  // A group past the last one reads as 0.
  EXPECT_EQ(version.GetGroup(4), 0);

  // A failed parse must leave the target's earlier value in place.
  CNQVersion kept("1.00.00.00");
  EXPECT_FALSE(CNQVersion::TryParse("x", kept));
  EXPECT_EQ(kept, CNQVersion("1.00.00.00"));
}

// Groups compare as numbers, so 10 is above 9 although it sorts lower as text. Missing groups
// count as 0: a fifth group 00 changes nothing, while 01 makes the version higher.
TEST(VersionTest, ComparesGroupByGroup) {
  const CNQVersion installed("6.50.52.04");
  EXPECT_TRUE(installed >= CNQVersion("6.50.52.04"));
  EXPECT_TRUE(installed == CNQVersion("6.50.52.04.00"));
  EXPECT_TRUE(installed == CNQVersion("6.50.52.4"));
  EXPECT_TRUE(installed < CNQVersion("6.50.52.04.01"));
  EXPECT_TRUE(installed < CNQVersion("6.50.52.10"));
  EXPECT_TRUE(CNQVersion("6.50.52.10") > CNQVersion("6.50.52.9"));
  EXPECT_TRUE(CNQVersion("8.00.01.00") > installed);
  EXPECT_TRUE(CNQVersion("6.51.00.00") > installed);
  EXPECT_FALSE(CNQVersion("0.00.00.00.00") >= installed);
  EXPECT_TRUE(CNQVersion() == CNQVersion("0.00.00.00.00"));
}

}  // namespace
