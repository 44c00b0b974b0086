/*
 * Defers closures to a later turn of the message loop: the closure waits in a map while its token
 * travels through the Windows message queue. Handle picks the tokens out of the queue and passes
 * other messages on to their windows. The map has no lock, so calls must be queued and run on the
 * same thread.
 */
#include "addon/forms/message_loop.h"

#include <map>
#include <utility>

namespace {

struct DeferredCalls {
  WPARAM next_token = 1;
  std::map<WPARAM, MainThreadCall> calls;
};

DeferredCalls& Pending() {
  static DeferredCalls pending;
  return pending;
}

void RunGuarded(const MainThreadCall& call) {
  try {
    call();
  } catch (...) {
    // The call cleans up after itself; the loop goes on.
  }
}

}  // namespace

void RunOnMainThread(HWND window, MainThreadCall call) {
  if (!call) return;
  DeferredCalls& pending = Pending();
  const WPARAM token = pending.next_token++;
  pending.calls.emplace(token, std::move(call));
  if (!PostMessageW(window, WM_RUN_ON_MAIN_THREAD, token, 0)) {
    MainThreadCall now = std::move(pending.calls[token]);
    pending.calls.erase(token);
    RunGuarded(now);
  }
}

bool RunDeferredCall(WPARAM token) {
  DeferredCalls& pending = Pending();
  auto found = pending.calls.find(token);
  if (found == pending.calls.end()) return false;
  // Taken out of the map before it runs, so a call that pumps messages or queues further calls
  // cannot be started twice or disturb the iterator.
  MainThreadCall call = std::move(found->second);
  pending.calls.erase(found);
  RunGuarded(call);
  return true;
}

namespace {

void Handle(const MSG& msg) {
  if (msg.message == WM_RUN_ON_MAIN_THREAD) {
    RunDeferredCall(msg.wParam);
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

void RunPostedMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) Handle(msg);
}

bool LetUserActDuringJob() {
  const bool more = platform::RunIdleHookOnce();
  RunPostedMessages();
  return more;
}

void RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) Handle(msg);
}
