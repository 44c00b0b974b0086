// KXImportText: a text the import says about a file or a line (a refusal and its parts): a text
// of the string table with its arguments, each a text of its own or a literal. It is put into
// words when it is shown: in English for the log, in the user's language on the screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "addon/base/message_id.h"

class KXImportText {
 public:
  KXImportText() = default;
  KXImportText(std::string literal) : literal_(std::move(literal)) {}  // NOLINT: a literal
  KXImportText(const char* literal) : literal_(literal) {}             // NOLINT: a literal
  explicit KXImportText(KXMessageId id, std::vector<KXImportText> args = {})
      : id_(id), args_(std::move(args)) {}

  bool empty() const { return id_ == 0 && literal_.empty(); }
  // The text in a host language (nq::kLanguageUser: the user's).
  std::string In(long language) const;
  std::string English() const;

 private:
  long id_ = 0;  // 0: the literal
  std::string literal_;
  std::vector<KXImportText> args_;
};
