/*
 * Checks how ParseConnectionString turns a text of Key=Value pairs, split by semicolons, into a
 * CNQConnectionSettings. One test reads accepted texts and compares the fields, defaults included.
 * The other runs a table of refused texts and looks for the reason in the error string. Both go by
 * the returned HRESULT to tell success from refusal.
 */
#include "framework/connection_string.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionStringTest, ReadsKeysWithDefaults) {
  CNQConnectionSettings settings;
  std::string error;
  // Spaces around key and value are dropped, the key matches although written in lower case, and
  // the closing semicolon does not count as an empty pair.
  ASSERT_EQ(ParseConnectionString(" company = /tmp/a.db ;", settings, error), S_OK) << error;
  EXPECT_EQ(settings.company, "/tmp/a.db");
  EXPECT_EQ(settings.user, "manager");
  EXPECT_EQ(settings.language, 3);
  EXPECT_TRUE(settings.script.empty());
  EXPECT_FALSE(settings.log_given);
  EXPECT_EQ(settings.log_level, NQLogLevel::kInfo);
  EXPECT_TRUE(settings.today.IsNull());
  EXPECT_EQ(settings.busy_wait_seconds, 30);

  // The settings object still holds the first result, so new values must replace the old ones.
  // Inside quotes a semicolon is plain text and a doubled quote stands for one quote character.
  ASSERT_EQ(ParseConnectionString(
                "Company=\"/tmp/x;y \"\"q\"\".db\";User=anna;Language=9;Script=s.txt;Log=;"
                "LogLevel=debug2;Today=2024-02-29;BusyWait=0",
                settings, error),
            S_OK)
      << error;
  EXPECT_EQ(settings.company, "/tmp/x;y \"q\".db");
  EXPECT_EQ(settings.user, "anna");
  EXPECT_EQ(settings.language, 9);
  EXPECT_EQ(settings.script, "s.txt");
  // Log= without a value is accepted, unlike User=, and log_given tells it from a missing key,
  // where the flag stays false.
  EXPECT_TRUE(settings.log_given);
  EXPECT_TRUE(settings.log.empty());
  EXPECT_EQ(settings.log_level, NQLogLevel::kDebug2);
  EXPECT_EQ(settings.today.GetDateAsBSTR(), "20240229");
  EXPECT_EQ(settings.busy_wait_seconds, 0);
}

TEST(ConnectionStringTest, RefusesWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"Company=a.db;Colour=blue", "unknown key 'Colour'"},
      {"Company=a.db;company=b.db", "key 'company' given twice"},
      {"Company=a.db;verbose", "'verbose' is no Key=Value pair"},
      {"Company=a.db;Language=99", "Language '99' is no host language number"},
      {"Company=a.db;Language=3x", "Language '3x' is no host language number"},
      {"Company=a.db;LogLevel=loud", "LogLevel 'loud' is no log level"},
      {"User=anna", "no Company"},
      {"", "no Company"},
      {"Company=a.db;User=", "User is empty"},
      {"Company=\"a.db", "lacks its closing quote"},
      {"Company=a.db;=x", "a value without a key"},
      {"Company=a.db;Today=2024-03-31", "Today is taken only with Script"},
      {"Company=a.db;Script=s.txt;Today=2024-02-30", "Today '2024-02-30' is no date"},
      {"Company=a.db;Script=s.txt;Today=31.03.2024", "Today '31.03.2024' is no date"},
      {"Company=a.db;Script=s.txt;Today=20240331", "Today '20240331' is no date"},
      {"Company=a.db;Script=s.txt;Today=", "Today '' is no date"},
      {"Company=a.db;BusyWait=-1", "BusyWait '-1' is no number of seconds from 0 to 3600"},
      {"Company=a.db;BusyWait=3601", "BusyWait '3601' is no number of seconds from 0 to 3600"},
      {"Company=a.db;BusyWait=1.5", "BusyWait '1.5' is no number of seconds"},
  };
  for (const Case& c : cases) {
    CNQConnectionSettings settings;
    std::string error;
    EXPECT_EQ(ParseConnectionString(c.text, settings, error), E_INVALIDARG) << c.text;
    // The reason is searched for inside the message, so the words around it may differ from row to
    // row.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
