// Allocations whose failure the add-on reports the same way everywhere: the caller's scope
// logs "Out of memory: <what>" and the failure is thrown as _com_error(E_OUTOFMEMORY), or, for
// routines that return their failure, given as E_OUTOFMEMORY.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "framework/log.h"
#include "platform/hresult.h"

// Logs "Out of memory: <what>" in the scope.
void KXLogOutOfMemory(const CLogScope& scope, const char* what);
// Logs as above and throws _com_error(E_OUTOFMEMORY).
[[noreturn]] void KXThrowOutOfMemory(const CLogScope& scope, const char* what);

// The result of `make`; an allocation that fails in it is logged and thrown as above.
template <class Make>
decltype(auto) KXAllocate(const CLogScope& scope, const char* what, Make&& make) {
  try {
    return std::forward<Make>(make)();
  } catch (const std::bad_alloc&) {
    KXThrowOutOfMemory(scope, what);
  }
}

template <class T, class... Args>
std::unique_ptr<T> KXMakeUnique(const CLogScope& scope, const char* what, Args&&... args) {
  return KXAllocate(scope, what, [&] { return std::make_unique<T>(std::forward<Args>(args)...); });
}

// Runs `make`: S_OK, or E_OUTOFMEMORY (logged as above) when an allocation in it fails.
template <class Make>
HRESULT KXTryAllocate(const CLogScope& scope, const char* what, Make&& make) {
  try {
    std::forward<Make>(make)();
    return S_OK;
  } catch (const std::bad_alloc&) {
    KXLogOutOfMemory(scope, what);
    return E_OUTOFMEMORY;
  }
}
