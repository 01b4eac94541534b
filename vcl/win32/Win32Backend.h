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
// the exit code in `exitCode`.
bool ServeOne(int* exitCode = nullptr);

// What wakes the game's clock: a high-resolution waitable timer that the game's loop waits on,
// with a thread of its own for the system's modal loops (plain waitable timers where the system
// has no high-resolution ones), or the message window's SetTimer.
enum class Waker { Best, SetTimer };
std::unique_ptr<RealClock> MakeClock(Waker waker = Waker::Best);

}  // namespace vcl::win32
