#include "RealClock.h"

#include <algorithm>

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

nanoseconds RealClock::Catch() {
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
  if (FFiring == 0 && !FMoment)
    from = std::max(from, Milliseconds(duration_cast<milliseconds>(Elapsed()).count()) + 1);
  bool armed = FQueue.Arm(client, interval, from);
  Rearm();
  return armed;
}

void RealClock::Disarm(TimerClient& client) {
  FQueue.Disarm(client);
  Rearm();
}

int RealClock::FireDue(Milliseconds limit, bool inclusive, Milliseconds* lastDue) {
  ++FFiring;
  struct Done {
    int& firing;
    ~Done() { --firing; }
  } done{FFiring};
  return FQueue.FireDue(limit, inclusive, lastDue);
}

void RealClock::WakeUp() {
  FArmedFor.reset();  // the waker is spent: whatever the events do, it must be set again
  ++FWakeUps;
  nanoseconds now = Catch();
  if (auto head = FQueue.NextDue(); head && milliseconds(*head) <= now) {
    Milliseconds first = *head, last = *head;
    double late = std::chrono::duration<double, std::milli>(now - milliseconds(first)).count();
    int fired = FireDue(Milliseconds(duration_cast<milliseconds>(now).count()), true, &last);
    if (FObserver) FObserver({late, first, last, fired});
  }
  Rearm(true);
}

void RealClock::Input(const std::function<void()>& event) {
  if (FMoment && FMomentModalDepth == FModalFloors.size()) {
    // Input inside an input's event (a click that clicks) happens at that moment; input in a
    // modal loop opened inside it is input of its own.
    event();
    return;
  }
  Milliseconds at = duration_cast<milliseconds>(Catch()).count() + 1;
  at = std::max(at, FQueue.Now());
  struct Restore {
    RealClock& clock;
    std::optional<Milliseconds> moment;
    std::size_t modalDepth;
    ~Restore() {
      clock.FMoment = moment;
      clock.FMomentModalDepth = modalDepth;
      clock.Rearm(true);
    }
  } restore{*this, FMoment, FMomentModalDepth};
  ++FFiring;
  struct Done {
    int& firing;
    ~Done() { --firing; }
  } done{FFiring};
  FQueue.Input(at, [this, at, &event] {
    FMoment = at;
    FMomentModalDepth = FModalFloors.size();
    event();
  });
}

void RealClock::ModalLoopBegins() {
  FModalFloors.push_back(FFiring);
  // The wake-up or input that opened the loop would set the waker only once it returns.
  Rearm(true);
}

void RealClock::ModalLoopEnds() {
  if (!FModalFloors.empty()) FModalFloors.pop_back();
}

bool RealClock::Delivering() const {
  return FFiring > (FModalFloors.empty() ? 0 : FModalFloors.back());
}

void RealClock::Rearm(bool now) {
  if (!now && Delivering()) return;
  std::optional<TimePoint> at;
  if (auto head = FQueue.NextDue()) at = FStart + FPaused + milliseconds(*head);
  if (at == FArmedFor) return;
  FArmedFor = at;
  FWaker->WakeAt(at);
}

void RealClock::SetWakeUpObserver(std::function<void(const WakeUpRecord&)> observer) {
  FObserver = std::move(observer);
}

double RealClock::PausedMs() const {
  return std::chrono::duration<double, std::milli>(FPaused).count();
}

}  // namespace vcl
