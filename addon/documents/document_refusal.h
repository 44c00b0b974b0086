// A document's refusal raised from inside a look-up, where no result can carry it back.
#pragma once

#include <string>
#include <utility>

#include "platform/com_error.h"

// A host error (E_FAIL) whose text is the message the user is shown: KXReportDataErrors shows it
// under its message id as the call's refusal (result 1), every other handler of host errors
// logs its text.
class KXDocumentRefusal : public _com_error {
 public:
  KXDocumentRefusal(long id, std::string text) : _com_error(E_FAIL, std::move(text)), id_(id) {}

  long Id() const noexcept { return id_; }

 private:
  long id_;
};
