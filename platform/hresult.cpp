/*
 * Maps each result code it knows to a fixed English sentence through one switch, and lets other
 * codes fall out of the switch to a hexadecimal fallback text.
 */
#include "platform/hresult.h"

#include <cstdio>

namespace platform {

std::string SystemMessageText(HRESULT hr) {
  switch (hr) {
    case S_OK:
      return "The operation completed successfully.";
    // S_FALSE passes SUCCEEDED although its text reads like an error, so callers must judge
    // success by the code.
    case S_FALSE:
      return "Incorrect function.";
    case E_ABORT:
      return "Operation aborted";
    case E_FAIL:
      return "Unspecified error";
    case E_NOTIMPL:
      return "Not implemented";
    case E_PENDING:
      return "The data necessary to complete this operation is not yet available.";
    case E_UNEXPECTED:
      return "Catastrophic failure";
    case E_OUTOFMEMORY:
      return "Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG:
      return "The parameter is incorrect.";
    case HRESULT_ERROR_NOT_FOUND:
      return "Element not found.";
    case HRESULT_ERROR_FILE_NOT_FOUND:
      return "The system cannot find the file specified.";
    case HRESULT_ERROR_PATH_NOT_FOUND:
      return "The system cannot find the path specified.";
    case NQ_E_DBCREATE_FAILED:
      return "The database tables could not be created.";
    case NQ_E_DBVERSION_NEWER:
      return "The database tables belong to a newer release.";
    case NQ_E_USER_EXIT:
      return "The operation was cancelled.";
    default:
      break;
  }
  // The prefix takes 16 characters, the digits 8 and the NUL 1, so 25 of the 48 bytes are used; -1
  // prints as 0xFFFFFFFF.
  char text[48];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace platform
