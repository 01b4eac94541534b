// What the clock's wakers share: on Windows (Win32Wakers.cpp) and under Wine (Win32Wine.cpp).
#pragma once

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Win32Internals.h"

namespace vcl::win32 {

// Wakes the clock in the message loops that are not the game's own and know nothing of its
// timer: a thread of ours, woken by a waitable timer, posts to the message window, which every
// loop serves.
//
// While the game's loop serves the clock, the thread's timer is only a guard: it stays between
// kSlack and kGuard behind the due time, and is set again only when the due time leaves that
// span, some ten times a second at a race's pace instead of at every step. Once another loop
// serves, because it said so (SystemLoopBegins) or because the guard fired, the timer follows
// each due time exactly, until the game's loop waits again.
class Fallback {
 public:
  // Null when the system gives no timer, event or message window.
  static std::unique_ptr<Fallback> Make(RealClock& clock);
  ~Fallback();
  Fallback(const Fallback&) = delete;
  Fallback& operator=(const Fallback&) = delete;

  // The clock's next due time, as its waker is told it.
  void Follow(std::optional<RealClock::TimePoint> due);

  // The game's loop is about to wait, and serves the clock itself again.
  static void GameLoopWaits();
  // A loop of the system's begins, inside the game's: the thread serves from the next due time.
  static void SystemLoopBegins();
  // How many loops the guard has found serving instead of the game's, unannounced.
  static long LoopsFound() { return FLoopsFound; }

 private:
  Fallback(RealClock& clock, HANDLE timer, HANDLE stop);
  // Those alive: a posted wake-up names its own, and may come after it is gone.
  static std::vector<Fallback*>& Live();
  void Arm(RealClock::TimePoint at);
  static LRESULT Fired(void*, UINT, WPARAM, LPARAM lParam);
  void Serve();

  RealClock& FClock;
  HANDLE FTimer;
  HANDLE FStop;
  std::optional<RealClock::TimePoint> FDue;
  std::optional<RealClock::TimePoint> FArmed;  // what FTimer is set to, as the UI thread left it
  bool FGameLoop = true;
  std::thread FThread;
  static inline long FLoopsFound = 0;
};

// Whether the program runs under Wine, whose costs differ from Windows'.
bool UnderWine();
// The waker that Wine's loop wakes by itself (Win32Wine.cpp); null if it cannot be made.
std::unique_ptr<RealClock::Waker> MakeTimedWaitWaker(RealClock& clock);

}  // namespace vcl::win32
