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

// What wakes the game's clock: a high-resolution waitable timer served by a thread of its own
// (a plain waitable timer where the system has no high-resolution one), or the message
// window's SetTimer.
enum class Waker { Best, SetTimer };
std::unique_ptr<RealClock> MakeClock(Waker waker = Waker::Best);

}  // namespace vcl::win32
