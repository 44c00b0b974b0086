// The process's message loop and the deferred calls that long jobs use to run on the main
// thread after the host event that started them has returned.
#pragma once

#include <functional>

#include "platform/windows.h"

constexpr UINT WM_RUN_ON_MAIN_THREAD = 9914;

// A deferred call: a closure kept on the add-on's side until the loop runs it.
using MainThreadCall = std::function<void()>;

// Keeps the call and posts its token to the hidden window; when posting fails the call runs
// at once (and is not kept).
void RunOnMainThread(HWND window, MainThreadCall call);

// Runs the kept call of a token inside a catch-all and forgets it; an unknown token (a message
// the add-on did not post) runs nothing. False for an unknown token.
bool RunDeferredCall(WPARAM token);

// Runs the messages queued now (deferred calls and window messages) without waiting.
void RunPostedMessages();

// One turn of the user while a long job runs: the front end acts once, then what it posted
// is run, as the host's calls during a job let user input and posted messages in. False once
// the front end's input has ended.
bool LetUserActDuringJob();

// Fetches messages for every window of the thread until the quit message. A deferred call is
// run whatever window it was posted to; anything else is translated and dispatched.
void RunMessageLoop();
