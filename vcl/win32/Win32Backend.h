// The Win32 backend, as the tools and tests that drive the game through Windows see it.
// Including this says that the includer needs <windows.h>.
#pragma once

#include <windows.h>

#include <memory>

#include "vcl/Controls.h"
#include "vcl/RealClock.h"

namespace vcl::win32 {

// The window behind a windowed control; null until it has one.
HWND Handle(const TWinControl& control);

// One turn of the game's message loop: serves a waiting message or, with none, waits for the
// next message or the clock's timer and serves that. False when the loop is told to quit, with
// the exit code in `exitCode`; throws when it cannot wait.
bool ServeOne(int* exitCode = nullptr);

// What wakes the game's clock. Best is, on Windows, a high-resolution waitable timer that the
// game's loop waits on (a plain waitable timer where the system has no high-resolution ones), and
// under Wine the loop's own timed wait. Both have a thread of their own for the system's modal
// loops. SetTimer is the message window's timer, which needs no thread.
enum class Waker { Best, WaitableTimer, TimedWait, SetTimer };
std::unique_ptr<RealClock> MakeClock(Waker waker = Waker::Best);

// How many modal loops the clocks' guards have found serving in place of the game's loop, so
// far: loops that did not say that they begin. One that says so is never found.
long ModalLoopsFound();

}  // namespace vcl::win32
