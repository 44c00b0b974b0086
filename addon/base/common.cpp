/*
 * Holds the logging-context source in one process-wide pointer, called afresh each time, so
 * setting another source, or null, takes effect at once.
 */
#include "addon/base/common.h"

namespace {

KXLogContextSource log_context_source = nullptr;

}  // namespace

NQLogContext GetLogContext() { return log_context_source ? log_context_source() : 0; }

void SetLogContextSource(KXLogContextSource source) { log_context_source = source; }

bool IsYes(const std::string& text) { return text == "Y"; }

std::string BoolToYesNo(bool value) { return value ? "Y" : "N"; }

std::string StatusBarText(long id, const std::string& text) {
  return std::to_string(id) + ": " + text;
}
