// CNQPersistenceException: what the persistence layer throws when a read or write of a
// collection fails. The business objects catch it and return GetErrorCode() as their result,
// so every code is a negative HRESULT.
//
// Codes (the framework's own range 0x8004051x):
//   NQ_E_PERSISTENCE        a statement failed in the database (the host's text in the string)
//   NQ_E_DUPLICATEKEY       an Add whose unique key (or Code) already exists
//   NQ_E_RECORDNOTFOUND     an Update or Remove whose key matches no row
//   NQ_E_AMBIGUOUSKEY       an Update or Remove whose key matches several rows
//   NQ_E_INVALIDDEFINITION  a collection used before Connect, a bad condition or operation
//   E_FAIL                  the text-only constructor (program-raised failures)
#pragma once

#include <exception>
#include <string>

#include "platform/hresult.h"

namespace Persistence {

inline constexpr HRESULT NQ_E_PERSISTENCE = MakeHResult(0x80040510u);
inline constexpr HRESULT NQ_E_DUPLICATEKEY = MakeHResult(0x80040511u);
inline constexpr HRESULT NQ_E_RECORDNOTFOUND = MakeHResult(0x80040512u);
inline constexpr HRESULT NQ_E_INVALIDDEFINITION = MakeHResult(0x80040513u);
inline constexpr HRESULT NQ_E_AMBIGUOUSKEY = MakeHResult(0x80040514u);

class CNQPersistenceException : public std::exception {
 public:
  CNQPersistenceException(HRESULT code, std::string text) : code_(code), text_(std::move(text)) {}
  // A failure the program raises itself ("CKXDocumentLinePCol::Update failed. Wrong key.").
  explicit CNQPersistenceException(std::string text) : code_(E_FAIL), text_(std::move(text)) {}

  HRESULT GetErrorCode() const noexcept { return code_; }
  const std::string& GetErrorString() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  HRESULT code_;
  std::string text_;
};

}  // namespace Persistence
