/*
 * Logs before it throws, so the scope's line exists before any handler runs.
 */
#include "addon/base/allocation.h"

#include "platform/com_error.h"

void KXLogOutOfMemory(const CLogScope& scope, const char* what) {
  scope.LogError("Out of memory: %s", what);
}

void KXThrowOutOfMemory(const CLogScope& scope, const char* what) {
  KXLogOutOfMemory(scope, what);
  throw _com_error(E_OUTOFMEMORY);
}
