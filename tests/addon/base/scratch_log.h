// A log file of its own in a scratch folder, open while the object lives, for the tests of the
// add-on's base that read what was logged.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "framework/log.h"
#include "host/hostcompany_fixture.h"

namespace base_test {

class ScratchLog {
 public:
  ScratchLog() { CNQLogFile::Open(folder_.File("test.log"), NQLogLevel::kInfo); }
  ~ScratchLog() { CNQLogFile::Close(); }

  const hostcompany_test::ScratchFolder& Folder() const { return folder_; }
  std::string Text() const {
    std::ifstream in(folder_.File("test.log"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  hostcompany_test::ScratchFolder folder_;
};

}  // namespace base_test
