// What wakes the game's clock on Windows, on the UI thread. Every waker reaches the clock through
// every message loop, modal ones included (a message box's, a menu's, the title bar's move and
// size loops): the clock goes on in them.
#include <algorithm>
#include <thread>
#include <vector>

#include "Win32Internals.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace vcl::win32 {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using TimePoint = RealClock::TimePoint;

// High resolution since Windows 10 1803; elsewhere a plain timer, at the system's tick.
HANDLE MakeTimer(bool& precise) {
  HANDLE timer = nullptr;
  if (precise)
    timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                   TIMER_ALL_ACCESS);
  if (!timer) {
    precise = false;
    timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  return timer;
}

// Relative, in 100 ns units: the monotonic clock, whatever the wall clock does.
void SetTimerAt(HANDLE timer, TimePoint at) {
  const auto wait = at - steady_clock::now();
  LARGE_INTEGER due;
  due.QuadPart = -std::max<LONGLONG>(
      1, LONGLONG((std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count() + 99) / 100));
  SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
}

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
  static std::unique_ptr<Fallback> Make(RealClock& clock) {
    bool precise = true;
    HANDLE timer = MakeTimer(precise);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!timer || !stop || !MessageWindow()) {
      for (HANDLE handle : {timer, stop})
        if (handle) CloseHandle(handle);
      return nullptr;
    }
    return std::unique_ptr<Fallback>(new Fallback(clock, timer, stop));
  }

  ~Fallback() {
    SetEvent(FStop);
    FThread.join();
    std::erase(Live(), this);
    if (Live().empty()) SetMessageHandler(kWakeMessage, nullptr, nullptr);
    for (HANDLE handle : {FTimer, FStop}) CloseHandle(handle);
  }

  // The clock's next due time, as its waker is told it.
  void Follow(std::optional<TimePoint> due) {
    FDue = due;
    if (!due) {
      if (FArmed) CancelWaitableTimer(FTimer);
      FArmed.reset();
    } else if (!FGameLoop) {
      Arm(*due);
    } else if (!FArmed || *FArmed < *due + kSlack || *FArmed > *due + kGuard) {
      Arm(*due + kGuard);
    }
  }

  // The game's loop is about to wait, and serves the clock itself again.
  static void GameLoopWaits() {
    for (Fallback* fallback : Live())
      if (!fallback->FGameLoop) {
        fallback->FGameLoop = true;
        if (fallback->FDue) fallback->Arm(*fallback->FDue + kGuard);
      }
  }

  // A loop of the system's begins, inside the game's: the thread serves from the next due time.
  static void SystemLoopBegins() {
    for (Fallback* fallback : Live()) {
      fallback->FGameLoop = false;
      if (fallback->FDue) fallback->Arm(*fallback->FDue);
    }
  }

 private:
  // The least and the most the guard lies behind the due time while the game's loop serves:
  // an unannounced modal loop finds the clock at most this late once, and serves it from then.
  static constexpr milliseconds kSlack{5};
  static constexpr milliseconds kGuard{100};

  Fallback(RealClock& clock, HANDLE timer, HANDLE stop)
      : FClock(clock), FTimer(timer), FStop(stop) {
    if (Live().empty()) SetMessageHandler(kWakeMessage, &Fallback::Woken, nullptr);
    Live().push_back(this);
    FThread = std::thread([this] { Serve(); });
  }

  // Those alive: a posted wake-up names its own, and may come after it is gone.
  static std::vector<Fallback*>& Live() {
    static std::vector<Fallback*> live;
    return live;
  }

  void Arm(TimePoint at) {
    if (FArmed == at) return;
    SetTimerAt(FTimer, at);
    FArmed = at;
  }

  // A loop other than the game's is serving, or the game's is held up past the guard. A
  // wake-up for a due time since served or moved finds nothing due, and sets the timer again.
  static LRESULT Woken(void*, UINT, WPARAM, LPARAM lParam) {
    auto* fallback = reinterpret_cast<Fallback*>(lParam);
    if (std::find(Live().begin(), Live().end(), fallback) == Live().end()) return 0;
    fallback->FArmed.reset();
    fallback->FGameLoop = false;
    fallback->FClock.WakeUp();
    return 0;
  }

  void Serve() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    HANDLE handles[] = {FStop, FTimer};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
      PostMessageW(MessageWindow(), kWakeMessage, 0, reinterpret_cast<LPARAM>(this));
  }

  RealClock& FClock;
  HANDLE FTimer;
  HANDLE FStop;
  std::optional<TimePoint> FDue;
  std::optional<TimePoint> FArmed;  // what FTimer is set to, as the UI thread last left it
  bool FGameLoop = true;
  std::thread FThread;
};

// A waitable timer that the game's loop waits on beside its messages, served on the UI thread
// as soon as it fires: on Windows, where setting a timer and waiting cost the kernel little.
class WaitableTimerWaker : public RealClock::Waker {
 public:
  static std::unique_ptr<WaitableTimerWaker> Make(RealClock& clock) {
    bool precise = true;
    HANDLE timer = MakeTimer(precise);
    if (!timer) return nullptr;
    std::unique_ptr<Fallback> fallback = Fallback::Make(clock);
    if (!fallback) {
      CloseHandle(timer);
      return nullptr;
    }
    return std::unique_ptr<WaitableTimerWaker>(
        new WaitableTimerWaker(clock, timer, std::move(fallback), precise));
  }

  ~WaitableTimerWaker() override {
    RemoveLoopWait(FTimer);
    FFallback.reset();
    CloseHandle(FTimer);
  }

  void WakeAt(std::optional<TimePoint> at) override {
    if (at)
      SetTimerAt(FTimer, *at);
    else
      CancelWaitableTimer(FTimer);
    FFallback->Follow(at);
  }

  std::string Name() const override {
    return FPrecise ? "high-resolution waitable timer" : "waitable timer";
  }

 private:
  WaitableTimerWaker(RealClock& clock, HANDLE timer, std::unique_ptr<Fallback> fallback,
                     bool precise)
      : FClock(clock), FTimer(timer), FFallback(std::move(fallback)), FPrecise(precise) {
    AddLoopWait(FTimer, &WaitableTimerWaker::Fired, this);
  }

  static void Fired(void* context) { static_cast<WaitableTimerWaker*>(context)->FClock.WakeUp(); }

  RealClock& FClock;
  HANDLE FTimer;
  std::unique_ptr<Fallback> FFallback;
  bool FPrecise;
};

// The game's loop wakes at the due time by itself, with no timer object: it waits for its
// messages with a timeout and sleeps the last stretch (see ServeOne). Under Wine, where every
// call on a kernel object is a round trip to Wine's server, this costs one such call a step
// where a waitable timer costs three, and lands within a fraction of a millisecond of the due
// time where the server's timers fire up to a millisecond and more late. On Windows the sleep
// has the system's tick, which the waitable timer has not.
class TimedWaitWaker : public RealClock::Waker {
 public:
  static std::unique_ptr<TimedWaitWaker> Make(RealClock& clock) {
    std::unique_ptr<Fallback> fallback = Fallback::Make(clock);
    if (!fallback) return nullptr;
    return std::unique_ptr<TimedWaitWaker>(new TimedWaitWaker(clock, std::move(fallback)));
  }

  ~TimedWaitWaker() override {
    RemoveLoopMoment(FMoment);
    FFallback.reset();
  }

  void WakeAt(std::optional<TimePoint> at) override {
    FMoment.at = at;
    FFallback->Follow(at);
  }

  std::string Name() const override { return "timed wait of the message loop"; }

 private:
  TimedWaitWaker(RealClock& clock, std::unique_ptr<Fallback> fallback)
      : FClock(clock), FFallback(std::move(fallback)) {
    FMoment.handler = &TimedWaitWaker::Fired;
    FMoment.context = this;
    AddLoopMoment(FMoment);
  }

  static void Fired(void* context) {
    auto* waker = static_cast<TimedWaitWaker*>(context);
    waker->FMoment.at.reset();
    waker->FClock.WakeUp();
  }

  RealClock& FClock;
  std::unique_ptr<Fallback> FFallback;
  LoopMoment FMoment;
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
  void WakeAt(std::optional<TimePoint> at) override {
    if (!at) {
      KillTimer(MessageWindow(), Id());
      return;
    }
    const auto wait = *at - steady_clock::now();
    const auto ms = std::chrono::duration_cast<milliseconds>(wait + milliseconds(1) -
                                                             std::chrono::nanoseconds(1))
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

// Whether the program runs under Wine, whose costs differ from Windows' (see the wakers).
bool UnderWine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
  return wine;
}

}  // namespace

void GameLoopWaits() {
  Fallback::GameLoopWaits();
}

void SystemLoopBegins() {
  Fallback::SystemLoopBegins();
}

std::unique_ptr<RealClock> MakeClock(Waker waker) {
  return std::make_unique<RealClock>(
      [waker](RealClock& clock) -> std::unique_ptr<RealClock::Waker> {
        Waker chosen = waker;
        if (chosen == Waker::Best) chosen = UnderWine() ? Waker::TimedWait : Waker::WaitableTimer;
        if (chosen == Waker::TimedWait)
          if (auto timed = TimedWaitWaker::Make(clock)) return timed;
        if (chosen == Waker::WaitableTimer)
          if (auto timer = WaitableTimerWaker::Make(clock)) return timer;
        return std::make_unique<SetTimerWaker>(clock);
      });
}

}  // namespace vcl::win32
