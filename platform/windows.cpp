/*
 * Simulates window classes, windows and a message loop in per-thread memory, without a display.
 * Registering a class stores its procedure by name, and creating a window copies that procedure
 * under a new handle. Posted messages wait in a queue until GetMessageW takes them, and
 * DispatchMessageW finds the procedure by handle. When the queue is empty, the idle hook gets the
 * chance to post more. A loop therefore ends either by a posted quit or because no further input
 * can come.
 */
#include "platform/windows.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>

namespace {

struct WindowSystem {
  std::map<std::string, WNDCLASSW> classes;
  std::map<std::uintptr_t, WNDPROC> windows;
  // Handles count up from here, so they are never null and are not reused until ResetWindowSystem.
  std::uintptr_t next_window = 0x100;
  std::deque<MSG> queue;
  bool quit_posted = false;
  int quit_code = 0;
  int failing_posts = 0;
  bool sleep_enabled = true;
  platform::IdleHook idle_hook;
  // Set once the idle hook is missing or returns false; stays set until SetIdleHook or a reset.
  bool input_ended = false;
};

WindowSystem& State() {
  thread_local WindowSystem state;
  return state;
}

std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

}  // namespace

HINSTANCE GetModuleHandleW(const char*) { return reinterpret_cast<HINSTANCE>(std::uintptr_t{1}); }

ATOM RegisterClassW(const WNDCLASSW* window_class) {
  if (!window_class || window_class->lpszClassName.empty() || !window_class->lpfnWndProc) return 0;
  // emplace keeps an existing entry, so registering a name twice returns 0 and leaves the first
  // class in place. The atom is the class count after insertion, 1 for the first.
  auto [it, inserted] = State().classes.emplace(window_class->lpszClassName, *window_class);
  return inserted ? static_cast<ATOM>(State().classes.size()) : 0;
}

ATOM RegisterClassExW(const WNDCLASSEXW* window_class) {
  if (!window_class || window_class->cbSize != sizeof(WNDCLASSEXW)) return 0;
  WNDCLASSW plain;
  plain.style = window_class->style;
  plain.lpfnWndProc = window_class->lpfnWndProc;
  plain.cbClsExtra = window_class->cbClsExtra;
  plain.cbWndExtra = window_class->cbWndExtra;
  plain.hInstance = window_class->hInstance;
  plain.hIcon = window_class->hIcon;
  plain.hCursor = window_class->hCursor;
  plain.hbrBackground = window_class->hbrBackground;
  plain.lpszMenuName = window_class->lpszMenuName;
  plain.lpszClassName = window_class->lpszClassName;
  return RegisterClassW(&plain);
}

// The procedure is not called during creation, so it sees no creation message.
HWND CreateWindowExW(DWORD, const char* class_name, const char*, DWORD, int, int, int, int, HWND,
                     void*, HINSTANCE, void*) {
  auto it = class_name ? State().classes.find(class_name) : State().classes.end();
  if (it == State().classes.end()) return nullptr;
  const std::uintptr_t key = State().next_window++;
  State().windows.emplace(key, it->second.lpfnWndProc);
  return reinterpret_cast<HWND>(key);
}

BOOL DestroyWindow(HWND window) {
  auto it = State().windows.find(Key(window));
  if (it == State().windows.end()) return 0;
  WNDPROC procedure = it->second;
  // The window is still registered while its procedure handles WM_DESTROY, so IsWindow is true
  // there. The entry is then erased by key, because the handler may have changed the map.
  procedure(window, WM_DESTROY, 0, 0);
  State().windows.erase(Key(window));
  return 1;
}

BOOL IsWindow(HWND window) { return State().windows.count(Key(window)) ? 1 : 0; }

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowSystem& state = State();
  // Simulated failures come before the window check, so a post to an unknown window uses one up
  // too.
  if (state.failing_posts > 0) {
    --state.failing_posts;
    return 0;
  }
  // A null window is accepted: the message is queued, but dispatching it finds no procedure.
  if (window && !state.windows.count(Key(window))) return 0;
  state.queue.push_back(MSG{window, message, wparam, lparam});
  return 1;
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
  WindowSystem& state = State();
  while (state.queue.empty() && !state.quit_posted) {
    // A hook that returns true sends the loop back to test the queue, so it runs repeatedly until
    // something is posted or it returns false.
    if (state.input_ended || !state.idle_hook || !state.idle_hook()) {
      state.input_ended = true;
      // Tested again because the hook may post a last message, or a quit, and still return false.
      if (state.queue.empty() && !state.quit_posted) {
        // Nothing can arrive any more: end the loop rather than wait forever.
        *msg = MSG{nullptr, WM_QUIT, 0, 0};
        return 0;
      }
    }
  }
  // Queued messages go out before the quit, even those posted after PostQuitMessage.
  if (!state.queue.empty()) {
    *msg = state.queue.front();
    state.queue.pop_front();
    return 1;
  }
  // The quit is reported once; clearing it lets a later loop on this thread run.
  state.quit_posted = false;
  *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.quit_code), 0};
  return 0;
}

// Looks at the queue only: it neither runs the idle hook nor reports a pending quit, and leaves
// `msg` untouched when empty.
BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT remove) {
  WindowSystem& state = State();
  if (state.queue.empty()) return 0;
  *msg = state.queue.front();
  if (remove & PM_REMOVE) state.queue.pop_front();
  return 1;
}

BOOL TranslateMessage(const MSG*) { return 0; }

LRESULT DispatchMessageW(const MSG* msg) {
  auto it = State().windows.find(Key(msg->hwnd));
  // Messages still queued for a destroyed window end here without effect.
  if (it == State().windows.end()) return 0;
  return it->second(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }

void PostQuitMessage(int exit_code) {
  State().quit_posted = true;
  State().quit_code = exit_code;
}

// Prints to stderr and answers IDOK at once, whichever buttons were asked for.
int MessageBoxW(HWND, const char* text, const char* caption, UINT) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  return IDOK;
}

void Sleep(DWORD milliseconds) {
  if (State().sleep_enabled) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace platform {

void SetIdleHook(IdleHook hook) {
  State().idle_hook = std::move(hook);
  State().input_ended = false;
}

bool RunIdleHookOnce() {
  WindowSystem& state = State();
  // After input has ended the hook is not called again, even if it could now supply work.
  if (state.input_ended || !state.idle_hook || !state.idle_hook()) state.input_ended = true;
  return !state.input_ended;
}

void FailNextPosts(int count) { State().failing_posts = count; }

void SetSleepEnabled(bool enabled) { State().sleep_enabled = enabled; }

// Handles restart at 0x100 too, so one kept from before the reset may match a new window.
void ResetWindowSystem() { State() = WindowSystem{}; }

}  // namespace platform
