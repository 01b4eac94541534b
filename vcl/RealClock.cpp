#include "RealClock.h"

#include <algorithm>

#include "Dispatch.h"
#include "SysUtils.h"

namespace vcl {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

RealClock::RealClock(const WakerFactory& makeWaker)
    : FStart(std::chrono::steady_clock::now()), FWaker(makeWaker(*this)) {
  if (!FWaker) throw Exception("The clock has no waker");
}

RealClock::~RealClock() = default;

nanoseconds RealClock::Elapsed() const {
  return std::chrono::steady_clock::now() - FStart - FPaused;
}

nanoseconds RealClock::ElapsedPausingStall() {
  nanoseconds now = Elapsed();
  if (auto head = FQueue.NextDue()) {
    nanoseconds due = milliseconds(*head);
    if (now - due > milliseconds(kStallBound)) {
      // As if the game had been paused: every pending due time moves on by the excess, so the
      // race goes on in the order it would have had, without a burst of catch-up steps.
      FPaused += now - due;
      ++FStalls;
      now = due;
    }
  }
  return now;
}

Milliseconds RealClock::Now() const {
  return FQueue.Now();
}

bool RealClock::Arm(TimerClient& client, unsigned interval) {
  Milliseconds from = FQueue.Now();
  // Outside any event (set-up code) a countdown starts at the next whole millisecond.
  if (!FQueue.InEvent())
    from = std::max(from, Milliseconds(duration_cast<milliseconds>(Elapsed()).count()) + 1);
  bool armed = FQueue.Arm(client, interval, from);
  HeadMayHaveMoved();
  return armed;
}

void RealClock::Disarm(TimerClient& client) {
  FQueue.Disarm(client);
  HeadMayHaveMoved();
}

void RealClock::WakeUp() noexcept {
  FWakerSetTo.reset();  // the waker is spent: whatever the events do, it must be set again
  ++FWakeUps;
  Guarded({}, [this] {
    nanoseconds now = ElapsedPausingStall();
    if (auto head = FQueue.NextDue(); head && milliseconds(*head) <= now) {
      Milliseconds first = *head, last = *head;
      double late = std::chrono::duration<double, std::milli>(now - milliseconds(first)).count();
      int fired =
          FQueue.FireDue(Milliseconds(duration_cast<milliseconds>(now).count()), true, &last);
      if (FObserver) FObserver({late, first, last, fired});
    }
  });
  Guarded({}, [this] { SetWaker(); });
}

void RealClock::Input(const std::function<void()>& event) {
  auto moment = [this] {
    return Milliseconds(duration_cast<milliseconds>(ElapsedPausingStall()).count()) + 1;
  };
  try {
    FQueue.Input(moment, event);
  } catch (...) {
    HeadMayHaveMoved();
    throw;
  }
  HeadMayHaveMoved();
}

void RealClock::ModalLoopBegins() {
  FQueue.ModalLoopBegins();
  // The wake-up or input that opened the loop would set the waker only once it returns.
  SetWaker();
}

void RealClock::ModalLoopEnds() {
  FQueue.ModalLoopEnds();
}

void RealClock::HeadMayHaveMoved() {
  if (!FQueue.Delivering()) SetWaker();
}

void RealClock::SetWaker() {
  std::optional<TimePoint> at;
  if (auto head = FQueue.NextDue()) at = FStart + FPaused + milliseconds(*head);
  if (at == FWakerSetTo) return;
  // Taken for set only once it is: a waker that failed is set again at the next chance, or no
  // wake-up would ever come.
  FWaker->WakeAt(at);
  FWakerSetTo = at;
}

void RealClock::SetWakeUpObserver(std::function<void(const WakeUpRecord&)> observer) {
  FObserver = std::move(observer);
}

double RealClock::PausedMs() const {
  return std::chrono::duration<double, std::milli>(FPaused).count();
}

}  // namespace vcl
