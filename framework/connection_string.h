// The add-on's connection string: ";"-separated "Key=Value" pairs.
//
//   Company   the company database file (required)
//   User      the user name of the connection ("manager" when not given)
//   Language  the host language number of the user (3, English, when not given)
//   Script    a console script that drives the host client; without it the console reads
//             the terminal (standard input)
//   Log       the log file; without the key the log is "<company file>.log"; "Log=" (empty)
//             writes no log
//   LogLevel  the log threshold: off, error, warning, info (default), debug0..debug2
//   BusyWait  the seconds a write waits for another user's write to end before it gives up
//             (default 30)
//   Today     "YYYY-MM-DD", the day a script runs on: the framework clock (CNQDateTime::Today)
//             and the UI and data companies' server dates give that day; taken only together
//             with Script
//
// Keys are matched without regard to ASCII case; blanks around keys and values are dropped;
// empty pairs (";;", a trailing ";") are skipped. A value may be written in double quotes
// (then it may hold ";", and "" stands for one quote). An unknown key, a key given twice, a
// pair without "=", a language that is no host language, a malformed Today or one without
// Script, and a missing company are errors; the error text names the key.
#pragma once

#include <string>
#include <string_view>

#include "framework/date_time.h"
#include "framework/log.h"
#include "platform/hresult.h"

struct CNQConnectionSettings {
  std::string company;
  std::string user = "manager";
  long language = 3;
  std::string script;  // empty: interactive console
  bool log_given = false;
  std::string log;
  NQLogLevel log_level = NQLogLevel::kInfo;
  CNQDateTime today;  // null: the real clock
  int busy_wait_seconds = 30;
};

// The keys as a user reads them: one line a key with what it means.
const char* ConnectionStringKeysHelp();

// S_OK, or E_INVALIDARG with the reason in `error`.
HRESULT ParseConnectionString(std::string_view text, CNQConnectionSettings& settings,
                              std::string& error);
