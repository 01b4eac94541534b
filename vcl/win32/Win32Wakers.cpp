// What wakes the game's clock on Windows, on the UI thread. Both wakers reach the clock through
// every message loop, modal ones included (a message box's, the title bar's move and size
// loops): the clock goes on in them.
#include <algorithm>
#include <thread>
#include <vector>

#include "Win32Internals.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace vcl::win32 {

namespace {

using std::chrono::steady_clock;

// A waitable timer that the message loop waits on beside its messages, served on the UI thread
// as soon as it fires. Message boxes and the title bar's move and size loops run message loops of
// their own, which know nothing of it: for them a second timer, set for a little after the
// first, wakes a thread of ours that posts to the message window, which every loop serves. While
// the game's own loop runs, the first timer is served and both are set again before the second
// fires, so the thread sleeps.
class WaitableTimerWaker : public RealClock::Waker {
 public:
  static std::unique_ptr<WaitableTimerWaker> Make(RealClock& clock) {
    // High resolution since Windows 10 1803; elsewhere plain timers, at the system's tick.
    bool precise = true;
    auto make = [&precise] {
      HANDLE timer = nullptr;
      if (precise)
        timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
      if (!timer) {
        precise = false;
        timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
      }
      return timer;
    };
    HANDLE timer = make(), fallback = make();
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!timer || !fallback || !stop || !MessageWindow()) {
      for (HANDLE handle : {timer, fallback, stop})
        if (handle) CloseHandle(handle);
      return nullptr;
    }
    return std::unique_ptr<WaitableTimerWaker>(
        new WaitableTimerWaker(clock, timer, fallback, stop, precise));
  }

  ~WaitableTimerWaker() override {
    SetEvent(FStop);
    FThread.join();
    RemoveLoopWait(FTimer);
    std::erase(Live(), this);
    if (Live().empty()) SetMessageHandler(kWakeMessage, nullptr, nullptr);
    for (HANDLE handle : {FTimer, FFallback, FStop}) CloseHandle(handle);
  }

  void WakeAt(std::optional<RealClock::TimePoint> at) override {
    if (!at) {
      CancelWaitableTimer(FTimer);
      CancelWaitableTimer(FFallback);
      return;
    }
    const auto wait = *at - steady_clock::now();
    Set(FTimer, wait);
    Set(FFallback, wait + kFallbackDelay);
  }

  std::string Name() const override {
    return FPrecise ? "high-resolution waitable timer" : "waitable timer";
  }

 private:
  // How much later than the deadline a loop other than the game's own is woken.
  static constexpr std::chrono::milliseconds kFallbackDelay{5};

  WaitableTimerWaker(RealClock& clock, HANDLE timer, HANDLE fallback, HANDLE stop, bool precise)
      : FClock(clock), FTimer(timer), FFallback(fallback), FStop(stop), FPrecise(precise) {
    AddLoopWait(FTimer, &WaitableTimerWaker::Fired, this);
    if (Live().empty()) SetMessageHandler(kWakeMessage, &WaitableTimerWaker::Woken, nullptr);
    Live().push_back(this);
    FThread = std::thread([this] { Serve(); });
  }

  // The wakers alive: a posted wake-up names its own, and may come after it is gone.
  static std::vector<WaitableTimerWaker*>& Live() {
    static std::vector<WaitableTimerWaker*> live;
    return live;
  }

  // A wake-up for a deadline since served or moved finds nothing due, and sets the timers again.
  static void Fired(void* context) { static_cast<WaitableTimerWaker*>(context)->FClock.WakeUp(); }
  static LRESULT Woken(void*, UINT, WPARAM, LPARAM lParam) {
    auto* waker = reinterpret_cast<WaitableTimerWaker*>(lParam);
    if (std::find(Live().begin(), Live().end(), waker) != Live().end()) Fired(waker);
    return 0;
  }

  // Relative, in 100 ns units: the monotonic clock, whatever the wall clock does.
  static void Set(HANDLE timer, steady_clock::duration wait) {
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(
        1,
        LONGLONG((std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count() + 99) / 100));
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
  }

  void Serve() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    HANDLE handles[] = {FStop, FFallback};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
      PostMessageW(MessageWindow(), kWakeMessage, 0, reinterpret_cast<LPARAM>(this));
  }

  RealClock& FClock;
  HANDLE FTimer;
  HANDLE FFallback;
  HANDLE FStop;
  bool FPrecise;
  std::thread FThread;
};

// The message window's SetTimer: no thread, whole milliseconds at the system's timer
// resolution, at least USER_TIMER_MINIMUM.
class SetTimerWaker : public RealClock::Waker {
 public:
  explicit SetTimerWaker(RealClock& clock) : FClock(clock) {
    if (Live().empty()) SetMessageHandler(WM_TIMER, &SetTimerWaker::Fired, nullptr);
    Live().push_back(this);
  }
  ~SetTimerWaker() override {
    KillTimer(MessageWindow(), Id());
    std::erase(Live(), this);
    if (Live().empty()) SetMessageHandler(WM_TIMER, nullptr, nullptr);
  }
  void WakeAt(std::optional<RealClock::TimePoint> at) override {
    if (!at) {
      KillTimer(MessageWindow(), Id());
      return;
    }
    const auto wait = *at - steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        wait + std::chrono::milliseconds(1) - std::chrono::nanoseconds(1))
                        .count();
    SetTimer(MessageWindow(), Id(), UINT(std::clamp<long long>(ms, USER_TIMER_MINIMUM, 0x7FFFFFFF)),
             nullptr);
  }
  std::string Name() const override { return "SetTimer"; }

 private:
  // Each waker's timer is named by the waker, which its WM_TIMER finds among those alive.
  UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
  static std::vector<SetTimerWaker*>& Live() {
    static std::vector<SetTimerWaker*> live;
    return live;
  }
  static LRESULT Fired(void*, UINT, WPARAM wParam, LPARAM) {
    for (SetTimerWaker* waker : Live())
      if (waker->Id() == wParam) {
        KillTimer(MessageWindow(), wParam);  // one shot: the clock sets it again
        waker->FClock.WakeUp();
        break;
      }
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
