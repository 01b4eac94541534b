// What wakes the game's clock on Windows. Both wakers end in a message to the hidden message
// window, which every message loop dispatches, modal ones included (a message box's, a title
// bar's move and size loops): the clock goes on in them, on the UI thread.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Win32Internals.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace vcl::win32 {

namespace {

using std::chrono::steady_clock;

// A waitable timer, waited on by a thread of its own that posts to the message window once the
// deadline has come. Only that thread sets the timer; the UI thread hands it deadlines.
class WaitableTimerWaker : public RealClock::Waker {
 public:
  static std::unique_ptr<WaitableTimerWaker> Make(RealClock& clock) {
    // High resolution since Windows 10 1803; elsewhere a plain timer, at the system's tick.
    bool precise = true;
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (!timer) {
      precise = false;
      timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    if (!timer) return nullptr;
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!changed || !MessageWindow()) {
      CloseHandle(timer);
      if (changed) CloseHandle(changed);
      return nullptr;
    }
    return std::unique_ptr<WaitableTimerWaker>(
        new WaitableTimerWaker(clock, timer, changed, precise));
  }

  ~WaitableTimerWaker() override {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    SetEvent(FChanged);
    FThread.join();
    SetMessageHandler(kWakeMessage, nullptr, nullptr);
    CloseHandle(FChanged);
    CloseHandle(FTimer);
  }

  void WakeAt(std::optional<RealClock::TimePoint> at) override {
    {
      std::lock_guard lock(FMutex);
      if (at == FDeadline) return;
      FDeadline = at;
      ++FGeneration;
    }
    SetEvent(FChanged);
  }

  std::string Name() const override {
    return FPrecise ? "high-resolution waitable timer" : "waitable timer";
  }

 private:
  WaitableTimerWaker(RealClock& clock, HANDLE timer, HANDLE changed, bool precise)
      : FClock(clock), FTimer(timer), FChanged(changed), FPrecise(precise) {
    SetMessageHandler(kWakeMessage, &WaitableTimerWaker::Woken, this);
    FThread = std::thread([this] { Serve(); });
  }

  static LRESULT Woken(void* context, UINT, WPARAM, LPARAM) {
    // A wake-up posted for a deadline since moved finds nothing due, and sets the waker again.
    static_cast<WaitableTimerWaker*>(context)->FClock.WakeUp();
    return 0;
  }

  void Serve() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    for (;;) {
      std::optional<RealClock::TimePoint> deadline;
      unsigned generation;
      {
        std::lock_guard lock(FMutex);
        if (FStop) return;
        deadline = FDeadline;
        generation = FGeneration;
      }
      HANDLE handles[] = {FChanged, FTimer};
      DWORD count = 1;
      if (deadline) {
        const auto wait = *deadline - steady_clock::now();
        if (wait <= steady_clock::duration::zero()) {
          Post(generation);
          continue;
        }
        // Relative, in 100 ns units: the monotonic clock, whatever the wall clock does.
        LARGE_INTEGER due;
        due.QuadPart = -std::max<LONGLONG>(
            1, LONGLONG((std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count() + 99) /
                        100));
        if (SetWaitableTimer(FTimer, &due, 0, nullptr, nullptr, FALSE)) count = 2;
      }
      // Under Wine a timer set again after it fired can keep its old signal and end this wait
      // early; the loop then finds the deadline not reached and waits anew.
      WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    }
  }

  void Post(unsigned generation) {
    {
      std::lock_guard lock(FMutex);
      if (generation != FGeneration) return;  // a new deadline came meanwhile
      FDeadline.reset();
    }
    PostMessageW(MessageWindow(), kWakeMessage, 0, 0);
  }

  RealClock& FClock;
  HANDLE FTimer;
  HANDLE FChanged;
  bool FPrecise;
  std::mutex FMutex;
  std::optional<RealClock::TimePoint> FDeadline;
  unsigned FGeneration = 0;
  bool FStop = false;
  std::thread FThread;
};

// The message window's SetTimer: no thread, whole milliseconds at the system's timer
// resolution, at least USER_TIMER_MINIMUM.
class SetTimerWaker : public RealClock::Waker {
 public:
  explicit SetTimerWaker(RealClock& clock) : FClock(clock) {
    SetMessageHandler(WM_TIMER, &SetTimerWaker::Fired, this);
  }
  ~SetTimerWaker() override {
    KillTimer(MessageWindow(), kTimerId);
    SetMessageHandler(WM_TIMER, nullptr, nullptr);
  }
  void WakeAt(std::optional<RealClock::TimePoint> at) override {
    if (!at) {
      KillTimer(MessageWindow(), kTimerId);
      return;
    }
    const auto wait = *at - steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        wait + std::chrono::milliseconds(1) - std::chrono::nanoseconds(1))
                        .count();
    SetTimer(MessageWindow(), kTimerId,
             UINT(std::clamp<long long>(ms, USER_TIMER_MINIMUM, 0x7FFFFFFF)), nullptr);
  }
  std::string Name() const override { return "SetTimer"; }

 private:
  static constexpr UINT_PTR kTimerId = 1;
  static LRESULT Fired(void* context, UINT, WPARAM wParam, LPARAM) {
    auto* self = static_cast<SetTimerWaker*>(context);
    if (wParam != kTimerId) return 0;
    KillTimer(MessageWindow(), kTimerId);  // one shot: the clock sets it again
    self->FClock.WakeUp();
    return 0;
  }
  RealClock& FClock;
};

}  // namespace

std::unique_ptr<RealClock> MakeClock(Waker waker) {
  return std::make_unique<RealClock>(
      [waker](RealClock& clock) -> std::unique_ptr<RealClock::Waker> {
        if (waker == Waker::Best)
          if (auto timer = WaitableTimerWaker::Make(clock)) return timer;
        return std::make_unique<SetTimerWaker>(clock);
      });
}

}  // namespace vcl::win32
