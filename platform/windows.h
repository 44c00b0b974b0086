// The window-system stand-in: window classes, windows, the thread's message queue and the
// message loop calls, message boxes without an owner, and Sleep.
//
// One process runs on one thread; the queue and the windows belong to the calling thread.
// When the queue is empty, GetMessageW asks the idle hook (the host's front end) for the next
// user action; the action runs synchronously and may post messages. When the hook has no more
// input and nothing is queued, GetMessageW returns 0 as if the quit message had arrived, so a
// loop never waits for input that cannot come.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct HWND__;
struct HINSTANCE__;
struct HBRUSH__;
struct HICON__;
struct HCURSOR__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HBRUSH = HBRUSH__*;
using HICON = HICON__*;
using HCURSOR = HCURSOR__*;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = int;
using ATOM = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
constexpr int COLOR_WINDOW = 5;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr DWORD MAX_PATH = 260;

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr int IDOK = 1;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Icon, cursor, menu, brush and the extra bytes are kept but not used: windows are never
// shown. A brush is given as a system colour + 1 (reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)).
struct WNDCLASSW {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const char* lpszMenuName = nullptr;
  std::string lpszClassName;
};

// The same with its own size first (cbSize = sizeof(WNDCLASSEXW)) and a small icon.
struct WNDCLASSEXW {
  UINT cbSize = 0;
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const char* lpszMenuName = nullptr;
  std::string lpszClassName;
  HICON hIconSm = nullptr;
};

HINSTANCE GetModuleHandleW(const char* module_name);
// 0 when the class has no name or no window procedure, or is registered already.
ATOM RegisterClassW(const WNDCLASSW* window_class);
// As RegisterClassW; also 0 when cbSize is not sizeof(WNDCLASSEXW).
ATOM RegisterClassExW(const WNDCLASSEXW* window_class);
// Null when the class is not registered. Windows are never shown.
HWND CreateWindowExW(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, void* menu, HINSTANCE instance,
                     void* param);
// Sends WM_DESTROY to the window procedure, then forgets the window; 0 for an unknown window.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// Queues a message for a window of this thread, or for the thread itself when the window is
// null; 0 when the window is unknown or when a test made posting fail.
BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Takes the next message (windows and thread alike); 0 when it is the quit message.
BOOL GetMessageW(MSG* msg, HWND window, UINT filter_min, UINT filter_max);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// The next queued message without waiting and without asking the front end; 0 when none is
// queued. With PM_REMOVE it is taken off the queue.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of the message's window; 0 when the window is unknown.
LRESULT DispatchMessageW(const MSG* msg);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// Without an owner the box goes to standard error; the answer is always IDOK.
int MessageBoxW(HWND owner, const char* text, const char* caption, UINT type);
void Sleep(DWORD milliseconds);

namespace platform {

// The front end's next user action. Returns false when it has no more input.
using IdleHook = std::function<bool()>;
void SetIdleHook(IdleHook hook);
// Gives the front end one turn now (the idle hook once), as the host takes user input while
// the add-on is busy in a call to it; false once the front end's input has ended.
bool RunIdleHookOnce();

// Test switches: make the next `count` posts fail; skip Sleep's waiting.
void FailNextPosts(int count);
void SetSleepEnabled(bool enabled);
// Forgets the thread's windows, classes, queued messages and quit state.
void ResetWindowSystem();

}  // namespace platform
