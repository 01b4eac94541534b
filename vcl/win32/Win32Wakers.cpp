// What wakes the game's clock on Windows, on the UI thread. Every waker reaches the clock through
// every message loop, modal ones included (a message box's, a menu's, the title bar's move and
// size loops): the clock goes on in them.
#include "Win32Wakers.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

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

// The least and the most the guard lies behind the due time while the game's loop serves: an
// unannounced modal loop finds the clock at most kGuard late, once, and is served from then on.
// Each set of the timer is a system call, on Windows too, and a guard needs no more precision.
constexpr milliseconds kSlack{5};
constexpr milliseconds kGuard{100};

}  // namespace

std::unique_ptr<Fallback> Fallback::Make(RealClock& clock) {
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

Fallback::Fallback(RealClock& clock, HANDLE timer, HANDLE stop)
    : FClock(clock), FTimer(timer), FStop(stop) {
  if (Live().empty()) SetMessageHandler(kWakeMessage, &Fallback::Fired, nullptr);
  Live().push_back(this);
}

Fallback::~Fallback() {
  SetEvent(FStop);
  if (FThread.joinable()) FThread.join();
  std::erase(Live(), this);
  if (Live().empty()) SetMessageHandler(kWakeMessage, nullptr, nullptr);
  for (HANDLE handle : {FTimer, FStop}) CloseHandle(handle);
}

void Fallback::Follow(std::optional<TimePoint> due) {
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

void Fallback::GameLoopWaits() {
  for (Fallback* fallback : Live())
    if (!fallback->FGameLoop) {
      fallback->FGameLoop = true;
      if (fallback->FDue) fallback->Arm(*fallback->FDue + kGuard);
    }
}

void Fallback::SystemLoopBegins() {
  for (Fallback* fallback : Live()) {
    fallback->FGameLoop = false;
    if (fallback->FDue) fallback->Arm(*fallback->FDue);
  }
}

std::vector<Fallback*>& Fallback::Live() {
  static std::vector<Fallback*> live;
  return live;
}

void Fallback::Arm(TimePoint at) {
  if (FArmed == at) return;
  // The thread is made when first needed, as a race begins: a thread costs a MiB of memory
  // under Wine, which a program that only shows its window need not hold.
  if (!FThread.joinable()) FThread = std::thread([this] { Serve(); });
  SetTimerAt(FTimer, at);
  FArmed = at;
}

// A loop other than the game's is serving, or the game's is held up past the guard. A wake-up
// for a due time since served or moved finds nothing due, and sets the timer again.
LRESULT Fallback::Fired(void*, UINT, WPARAM, LPARAM lParam) {
  auto* fallback = reinterpret_cast<Fallback*>(lParam);
  if (std::find(Live().begin(), Live().end(), fallback) == Live().end()) return 0;
  if (fallback->FGameLoop) ++FLoopsFound;
  fallback->FArmed.reset();
  fallback->FGameLoop = false;
  fallback->FClock.WakeUp();
  return 0;
}

void Fallback::Serve() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  HANDLE handles[] = {FStop, FTimer};
  while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
    PostMessageW(MessageWindow(), kWakeMessage, 0, reinterpret_cast<LPARAM>(this));
}

namespace {

// A waitable timer (high-resolution where the system has them) that the game's loop waits on
// beside its messages, served on the UI thread as soon as it fires: what Windows runs.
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

}  // namespace

void GameLoopWaits() {
  Fallback::GameLoopWaits();
}

void SystemLoopBegins() {
  Fallback::SystemLoopBegins();
}

long ModalLoopsFound() {
  return Fallback::LoopsFound();
}

std::unique_ptr<TWaker> MakeWaker(RealClock& clock, Waker waker) {
  // Wine's own waker only under Wine, where its loop wakes the clock by itself: see
  // Win32Wine.cpp. Windows runs the waitable timer.
  if (waker == Waker::Best) waker = UnderWine() ? Waker::TimedWait : Waker::WaitableTimer;
  if (waker == Waker::TimedWait)
    if (auto timed = MakeTimedWaitWaker(clock)) return timed;
  if (waker == Waker::WaitableTimer)
    if (auto timer = WaitableTimerWaker::Make(clock)) return timer;
  return std::make_unique<SetTimerWaker>(clock);
}

std::unique_ptr<RealClock> MakeClock(Waker waker) {
  return std::make_unique<RealClock>([waker](RealClock& clock) { return MakeWaker(clock, waker); });
}

}  // namespace vcl::win32
