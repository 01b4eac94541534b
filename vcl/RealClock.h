// The game's clock: the countdown queue, driven by the monotonic wall clock.
//
// A countdown's event is handled at its due time, however late the wake-up that serves it:
// "now" is then that due time, so a countdown started inside a handler is timed from it and
// lateness never adds up. Input happens at the next whole millisecond after it arrives, after
// every countdown due before that. A session is therefore exactly the virtual replay of its
// input times, and the wall clock only decides when each moment is shown. How the clock is
// woken at a moment is the platform's: a backend gives it a Waker.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"
#include "TimerService.h"

namespace vcl {

class RealClock : public TimerService {
 public:
  using TimePoint = TWaker::TimePoint;

  // A wake-up that finds the queue's head later than this is a stall (the process was
  // stopped, held by a debugger, starved): the clock pauses for the excess rather than race
  // through the missed steps. Well above a loaded machine's scheduling delays, which are a few
  // ms, and well below what a person reads as a jump: a runner's longest pace is 90 ms.
  static constexpr Milliseconds kStallBound = 50;

  // The platform's alarm (Platform.h).
  using Waker = TWaker;
  using WakerFactory = std::function<std::unique_ptr<Waker>(RealClock& clock)>;

  // Its moment 0 is the instant it is made: the program's start.
  explicit RealClock(const WakerFactory& makeWaker);
  ~RealClock() override;

  bool Arm(TimerClient& client, unsigned interval) override;
  void Disarm(TimerClient& client) override;
  Milliseconds Now() const override;
  void Input(const std::function<void()>& event) override;
  void ModalLoopBegins() override;
  void ModalLoopEnds() override;

  // The waker calls this when the time it was set to has come. It never throws: each event
  // shows its own errors where its components do, and what escapes the clock itself has no
  // component to go to, so it goes to stderr.
  void WakeUp() noexcept;

  std::optional<Milliseconds> NextDue() const { return FQueue.NextDue(); }
  std::size_t LiveTimers() const { return FQueue.Live(); }
  void SetLimit(std::optional<std::size_t> limit) { FQueue.SetLimit(limit); }
  std::string WakerName() const { return FWaker->Name(); }

  // What one wake-up served, for measuring: how late it came after the earliest due time it
  // served, the span of due times it served, and how many events it delivered.
  struct WakeUpRecord {
    double lateMs;
    Milliseconds firstDue, lastDue;
    int fired;
  };
  void SetWakeUpObserver(std::function<void(const WakeUpRecord&)> observer);
  // Time the clock has paused for after stalls, in ms.
  double PausedMs() const;
  int Stalls() const { return FStalls; }
  // Every wake-up so far, those that found nothing due included.
  long WakeUps() const { return FWakeUps; }

 private:
  using Nanoseconds = std::chrono::nanoseconds;

  // Wall time since the start, less the pauses.
  Nanoseconds Elapsed() const;
  // Elapsed(), after pausing for the excess if the queue's head is a stall behind it.
  Nanoseconds ElapsedPausingStall();
  // Sets the waker to the queue's head.
  void SetWaker();
  // After an arm or a disarm: sets the waker, unless events are being delivered in this loop's
  // turn, which change the head at every step and set it once, after.
  void HeadMayHaveMoved();

  CountdownQueue FQueue;
  TimePoint FStart;
  Nanoseconds FPaused{0};
  int FStalls = 0;
  long FWakeUps = 0;
  std::optional<TimePoint> FWakerSetTo;
  std::unique_ptr<Waker> FWaker;
  std::function<void(const WakeUpRecord&)> FObserver;
};

}  // namespace vcl
