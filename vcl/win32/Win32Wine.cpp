// Wine's room. Under Wine every call on a kernel object is a round trip to Wine's server, whose
// timers fire up to a millisecond late; so there the game's loop wakes the clock by itself, with
// a timed wait and a sleep on an address. MakeClock chooses this only under Wine.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Win32Wakers.h"

namespace vcl::win32 {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using TimePoint = RealClock::TimePoint;

// A moment due within this is slept to, not waited for with the messages: that saves a timed
// wait's round trip and the server's own wake-up at its timeout. The queue is looked at on the
// way if the last look is that old, so input waits that long at the most.
constexpr milliseconds kUnasked{20};
// How much earlier than the moment the timed wait ends; the rest is slept. The server ends a
// wait up to a millisecond after its timeout, and then Wine yields the processor, which on a
// busy machine costs a time slice (3 ms at the most on Linux).
constexpr milliseconds kEarly{6};

// Sleeps until `at` without a word to the server: waiting on an address that nothing changes is
// a futex of the host's. Not NtDelayExecution, which yields first.
void SleepUntil(TimePoint at) {
  using WaitOnAddress = LONG(WINAPI*)(const volatile void* address, const void* compare,
                                      SIZE_T size, const LARGE_INTEGER* timeout);
  static const auto wait = reinterpret_cast<WaitOnAddress>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlWaitOnAddress")));
  static const LONG unchanging = 0;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(at - steady_clock::now());
    if (left.count() <= 0) return;
    if (!wait) {
      Sleep(DWORD(std::chrono::ceil<milliseconds>(left).count()));
      return;
    }
    LARGE_INTEGER timeout;
    timeout.QuadPart = -LONGLONG((left.count() + 99) / 100);  // relative, in 100 ns units
    const LONG compare = unchanging;
    wait(&unchanging, &compare, sizeof compare, &timeout);
  }
}

// Wakes the clock at its due time with no timer object: the game's loop waits for its messages
// with a timeout and sleeps the last stretch. One round trip a step where a waitable timer costs
// three, within a fraction of a millisecond of the due time.
class TimedWaitWaker : public RealClock::Waker {
 public:
  TimedWaitWaker(RealClock& clock, std::unique_ptr<Fallback> fallback)
      : FClock(clock), FFallback(std::move(fallback)) {
    Live().push_back(this);
    SetLoopWaiter(&TimedWaitWaker::Wait);
  }

  ~TimedWaitWaker() override {
    std::erase(Live(), this);
    if (Live().empty()) SetLoopWaiter(nullptr);
    FFallback.reset();
  }

  void WakeAt(std::optional<TimePoint> at) override {
    FAt = at;
    FFallback->Follow(at);
  }

  std::string Name() const override { return "timed wait of the message loop"; }

 private:
  // Those alive, whose earliest moment the loop wakes at.
  static std::vector<TimedWaitWaker*>& Live() {
    static std::vector<TimedWaitWaker*> live;
    return live;
  }

  static TimedWaitWaker* Next() {
    TimedWaitWaker* next = nullptr;
    for (TimedWaitWaker* waker : Live())
      if (waker->FAt && (!next || *waker->FAt < *next->FAt)) next = waker;
    return next;
  }

  void SleepAndServe() {
    SleepUntil(*FAt);
    ServeClock(&TimedWaitWaker::Fired, this);
  }

  static void Fired(void* context) {
    auto* waker = static_cast<TimedWaitWaker*>(context);
    waker->FAt.reset();
    waker->FClock.WakeUp();
  }

  // The game's loop's wait, once its queue is empty.
  static Woken Wait(bool queueSeenEmpty) {
    // When the queue was last seen empty.
    static TimePoint asked{};
    if (queueSeenEmpty) asked = steady_clock::now();
    TimedWaitWaker* next = Next();
    if (const auto now = steady_clock::now(); next && *next->FAt - now <= kUnasked) {
      // Near: slept to, after a look at the queue if the last one is that old.
      if (now - asked >= kUnasked) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD)) return Woken::Message;
        asked = now;
      }
      next->SleepAndServe();
      return Woken::Clock;
    }
    DWORD timeout = INFINITE;
    if (next) {
      const auto wait = *next->FAt - kEarly - steady_clock::now();
      timeout = DWORD(
          std::clamp<long long>(std::chrono::floor<milliseconds>(wait).count(), 0, 0x7FFFFFFE));
    }
    const Woken woken = WaitForLoop(timeout);
    asked = steady_clock::now();
    if (woken == Woken::Timeout) {
      // Found again: the window procedures that X's events reach inside the wait may have moved
      // it, and one moved far is waited for anew.
      next = Next();
      if (next && *next->FAt - asked <= kEarly + milliseconds(1)) next->SleepAndServe();
    }
    return woken;
  }

  RealClock& FClock;
  std::unique_ptr<Fallback> FFallback;
  std::optional<TimePoint> FAt;
};

}  // namespace

bool UnderWine() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version");
  return wine;
}

std::unique_ptr<RealClock::Waker> MakeTimedWaitWaker(RealClock& clock) {
  std::unique_ptr<Fallback> fallback = Fallback::Make(clock);
  if (!fallback) return nullptr;
  return std::make_unique<TimedWaitWaker>(clock, std::move(fallback));
}

}  // namespace vcl::win32
