/*
 * Follows a window from class registration through destruction to the end of the message loop.
 */
#include "platform/windows.h"

#include <gtest/gtest.h>

namespace {

LRESULT QuitOnDestroy(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST(WindowClass, ExtendedClassNeedsItsOwnSize) {
  platform::ResetWindowSystem();
  WNDCLASSEXW window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = QuitOnDestroy;
  window_class.hInstance = GetModuleHandleW(nullptr);
  // A system colour passed as a brush is its index plus one, which keeps zero free to mean no
  // brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = "ShellTestWindow";
  EXPECT_EQ(RegisterClassExW(&window_class), 0);  // cbSize not set

  // Only the size changes between the two attempts, so it alone decides whether registration
  // succeeds.
  window_class.cbSize = sizeof(WNDCLASSEXW);
  EXPECT_NE(RegisterClassExW(&window_class), 0);
  HWND window =
      CreateWindowExW(0, "ShellTestWindow", "ShellTestWindow", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      0, CW_USEDEFAULT, 0, nullptr, nullptr, window_class.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  // Destroying the window runs QuitOnDestroy with WM_DESTROY, so the quit message is queued before
  // GetMessageW asks for it.
  EXPECT_EQ(DestroyWindow(window), 1);
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);  // the procedure posted the quit message
  platform::ResetWindowSystem();
}

}  // namespace
