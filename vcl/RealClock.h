// The game's clock: the countdown queue, driven by the monotonic wall clock.
//
// A countdown's event is handled at its due time, however late the wake-up that serves it:
// "now" is then that due time, so a countdown started inside a handler is timed from it and
// lateness never adds up. Input happens at the next whole millisecond after it arrives, after
// every countdown due before that. A session is therefore exactly the virtual replay of its
// input times, and the wall clock only decides when each moment is shown.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "TimerService.h"

namespace vcl {

class RealClock : public QObject, public TimerService {
 public:
  // A wake-up that finds the queue's head later than this is a stall (the process was
  // stopped, held by a debugger, starved): the clock pauses for the excess rather than race
  // through the missed steps. Well above a loaded machine's scheduling delays, which are a few
  // ms, and well below what a person reads as a jump: a runner's longest pace is 90 ms.
  static constexpr Milliseconds kStallBound = 50;

  // How the clock is woken: a timerfd on Linux, a Qt precise timer elsewhere or when no
  // timerfd can be had.
  enum class Waker { Best, QtTimer };

  // Its moment 0 is the instant it is made: the program's start.
  explicit RealClock(Waker waker = Waker::Best);
  ~RealClock() override;

  bool Arm(TimerClient& client, unsigned interval) override;
  void Disarm(TimerClient& client) override;
  Milliseconds Now() const override;
  void Input(const std::function<void()>& event) override;

  std::optional<Milliseconds> NextDue() const { return FQueue.NextDue(); }
  std::size_t LiveTimers() const { return FQueue.Live(); }
  void SetLimit(std::optional<std::size_t> limit) { FQueue.SetLimit(limit); }
  bool UsesTimerFd() const;

  // What one wake-up served, for measuring: how late it came after the earliest due time it
  // served, the span of due times it served, and how many events it delivered.
  struct WakeUp {
    double lateMs;
    Milliseconds firstDue, lastDue;
    int fired;
  };
  void SetWakeUpObserver(std::function<void(const WakeUp&)> observer);
  // Time the clock has paused for after stalls, in ms.
  double PausedMs() const;
  int Stalls() const { return FStalls; }

 private:
  class WakerImpl;
  class TimerFdWaker;
  class QtTimerWaker;
  using Nanoseconds = std::chrono::nanoseconds;
  using TimePoint = std::chrono::steady_clock::time_point;

  // Wall time since the start, less the pauses.
  Nanoseconds Elapsed() const;
  // Reads the wall clock, pausing first if the queue's head is a stall behind it.
  Nanoseconds Catch();
  // Delivers every event due before (or at) `limit`, in queue order.
  int FireDue(Milliseconds limit, bool inclusive, Milliseconds* lastDue = nullptr);
  void WakeUpNow();
  // Sets the waker to the queue's head; `now` even while events are being delivered.
  void Rearm(bool now = false);

  CountdownQueue FQueue;
  TimePoint FStart;
  Nanoseconds FPaused{0};
  int FStalls = 0;
  int FFiring = 0;  // wake-ups or inputs delivering events, nested through modal loops
  std::optional<Milliseconds> FMoment;  // while an input is handled
  std::optional<TimePoint> FArmedFor;   // what the waker is set to
  std::unique_ptr<WakerImpl> FWaker;
  std::function<void(const WakeUp&)> FObserver;
};

}  // namespace vcl
