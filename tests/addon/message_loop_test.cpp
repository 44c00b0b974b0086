/*
 * Checks that routines handed to RunOnMainThread run in the order they were queued once
 * RunMessageLoop turns, and that the loop ends. SetUp makes a hidden window whose destruction
 * posts the quit message; Record leaves its trace in the shared ran, which the tests read
 * afterwards.
 */
#include "addon/shell/message_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<int> ran;

long Record(void* block) {
  ran.push_back(*static_cast<int*>(block));
  return 0;
}

long Throw(void*) { throw std::runtime_error("job failed"); }

// Destroying the window ends the loop only because WM_DESTROY posts the quit message here.
LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND window = nullptr;

long DestroyHiddenWindow(void*) {
  DestroyWindow(window);
  return 0;
}

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowSystem();
    ran.clear();
    WNDCLASSW window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = HiddenWindowProc;
    window_class.lpszClassName = "TestHidden";
    RegisterClassW(&window_class);
    window = CreateWindowExW(0, "TestHidden", "TestHidden", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                             CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { platform::ResetWindowSystem(); }
};

TEST_F(MessageLoopTest, DeferredCallsRunForWindowAndThreadAndSurviveThrowingRoutines) {
  int first = 1, second = 2, third = 3;
  RunOnMainThread(window, Record, &first);
  // Posted to the thread, not to a window, so no window procedure receives it: the loop itself
  // must run the routine.
  PostMessageW(nullptr, WM_RUN_ON_MAIN_THREAD, reinterpret_cast<WPARAM>(&Record),
               reinterpret_cast<LPARAM>(&second));
  RunOnMainThread(window, Throw, nullptr);
  RunOnMainThread(window, Record, &third);
  RunOnMainThread(window, DestroyHiddenWindow, nullptr);
  EXPECT_TRUE(ran.empty()) << "deferred calls wait for the loop";
  RunMessageLoop();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageLoopTest, FailedPostRunsTheRoutineAtOnce) {
  int value = 7;
  // The one refused post makes the routine run before RunOnMainThread returns; no loop turns here.
  platform::FailNextPosts(1);
  RunOnMainThread(window, Record, &value);
  EXPECT_EQ(ran, std::vector<int>{7});
}

TEST_F(MessageLoopTest, IdleHookDrivesTheLoopUntilTheWindowIsDestroyed) {
  int value = 5;
  int actions = 0;
  platform::SetIdleHook([&] {
    ++actions;
    if (actions == 1) RunOnMainThread(window, Record, &value);
    if (actions == 2) DestroyWindow(window);
    return true;
  });
  RunMessageLoop();
  // A third call of the hook would mean the loop went on after the quit message.
  EXPECT_EQ(actions, 2);
  EXPECT_EQ(ran, std::vector<int>{5});
}

TEST_F(MessageLoopTest, LoopEndsWhenInputEndsWithNothingQueued) {
  // No quit message is posted here: the window still lives, so the hook's false alone must end the
  // loop.
  platform::SetIdleHook([] { return false; });
  RunMessageLoop();
  SUCCEED();
}

}  // namespace
