#include "addon/forms/message_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<int> ran;

MainThreadCall Record(int value) {
  return [value] { ran.push_back(value); };
}

void Throw() { throw std::runtime_error("job failed"); }

LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND window = nullptr;

void DestroyHiddenWindow() { DestroyWindow(window); }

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
  RunOnMainThread(window, Record(1));
  RunOnMainThread(nullptr, Record(2));  // posted to the thread
  // A message the add-on did not post (an unknown token) runs nothing.
  PostMessageW(nullptr, WM_RUN_ON_MAIN_THREAD, 987654, 0);
  RunOnMainThread(window, Throw);
  RunOnMainThread(window, Record(3));
  RunOnMainThread(window, DestroyHiddenWindow);
  EXPECT_TRUE(ran.empty()) << "deferred calls wait for the loop";
  RunMessageLoop();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageLoopTest, FailedPostRunsTheRoutineAtOnce) {
  platform::FailNextPosts(1);
  RunOnMainThread(window, Record(7));
  EXPECT_EQ(ran, std::vector<int>{7});
}

TEST_F(MessageLoopTest, IdleHookDrivesTheLoopUntilTheWindowIsDestroyed) {
  int actions = 0;
  platform::SetIdleHook([&] {
    ++actions;
    if (actions == 1) RunOnMainThread(window, Record(5));
    if (actions == 2) DestroyWindow(window);
    return true;
  });
  RunMessageLoop();
  EXPECT_EQ(actions, 2);
  EXPECT_EQ(ran, std::vector<int>{5});
}

TEST_F(MessageLoopTest, LoopEndsWhenInputEndsWithNothingQueued) {
  platform::SetIdleHook([] { return false; });
  RunMessageLoop();
  SUCCEED();
}

}  // namespace

namespace {

// A job's turn for the user: one action of the front end, then what it posted runs inside the
// job; calls posted earlier run too, in order, and nothing waits once the input has ended.
TEST_F(MessageLoopTest, UserTurnDuringAJobRunsOneActionAndWhatWasPosted) {
  int actions = 0;
  platform::SetIdleHook([&] {
    ++actions;
    RunOnMainThread(window, Record(10 + actions));
    return actions < 2;
  });
  RunOnMainThread(window, Record(1));
  EXPECT_TRUE(LetUserActDuringJob());
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(ran, (std::vector<int>{1, 11}));
  EXPECT_FALSE(LetUserActDuringJob());  // the front end's input ends with its second action
  EXPECT_FALSE(LetUserActDuringJob());
  EXPECT_EQ(actions, 2);
  EXPECT_EQ(ran, (std::vector<int>{1, 11, 12}));
  MSG msg;
  EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE), 0);
}

}  // namespace
