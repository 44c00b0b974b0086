// The process's message loop and the deferred calls that long jobs use to run on the main
// thread after the host event that started them has returned.
#pragma once

#include "platform/windows.h"

constexpr UINT WM_RUN_ON_MAIN_THREAD = 9914;

// A deferred routine takes its parameter block; its result is ignored. The block belongs to
// the job: the loop neither reads nor frees it.
using MainThreadRoutine = long (*)(void* block);

// Posts a deferred call to the hidden window; when posting fails the routine runs at once.
void RunOnMainThread(HWND window, MainThreadRoutine routine, void* block);

// Fetches messages for every window of the thread until the quit message. A deferred call is
// run inside a catch-all, whatever window it was posted to; anything else is dispatched.
void RunMessageLoop();
