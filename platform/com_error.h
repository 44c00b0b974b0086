// The exception every failing host call throws: a result code and a description.
#pragma once

#include <exception>
#include <string>

#include "platform/hresult.h"

class _com_error : public std::exception {
 public:
  explicit _com_error(HRESULT hr, std::string description = {})
      : hr_(hr), description_(std::move(description)) {}

  HRESULT Error() const noexcept { return hr_; }
  // The description the thrower gave; empty when it gave none.
  const std::string& Description() const noexcept { return description_; }
  // The system's text of the code.
  std::string ErrorMessage() const { return platform::SystemMessageText(hr_); }
  const char* what() const noexcept override {
    return description_.empty() ? "COM error" : description_.c_str();
  }

 private:
  HRESULT hr_;
  std::string description_;
};
