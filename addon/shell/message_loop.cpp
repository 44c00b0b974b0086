/*
 * Carries a routine and its block through the message queue as the two message parameters, so the
 * block must stay alive until the routine has run.
 */
#include "addon/shell/message_loop.h"

void RunOnMainThread(HWND window, MainThreadRoutine routine, void* block) {
  if (!PostMessageW(window, WM_RUN_ON_MAIN_THREAD, reinterpret_cast<WPARAM>(routine),
                    reinterpret_cast<LPARAM>(block)))
    routine(block);
}

void RunMessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    // Handled before dispatching, so no window procedure needs to know this message.
    if (msg.message == WM_RUN_ON_MAIN_THREAD) {
      auto routine = reinterpret_cast<MainThreadRoutine>(msg.wParam);
      try {
        routine(reinterpret_cast<void*>(msg.lParam));
      } catch (...) {
        // The routine cleans up after itself; the loop goes on.
      }
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
