// Where timers come from. Every clock keeps its countdowns in one CountdownQueue, which holds
// the rules of time; the game's RealClock drives it from the wall clock, tests and tools drive
// it with a VirtualClock that moves only when told to, so that a real race is exactly the race
// its replay computes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vcl {

using Milliseconds = std::int64_t;

class CountdownQueue;

// What a countdown delivers to. It holds its own place in the queue it is armed in, so that
// arming and firing allocate nothing; one destroyed while armed leaves the queue first.
class TimerClient {
 public:
  virtual void TimerFired() = 0;

 protected:
  TimerClient() = default;
  ~TimerClient();
  TimerClient(const TimerClient&) = delete;
  TimerClient& operator=(const TimerClient&) = delete;

 private:
  friend class CountdownQueue;
  CountdownQueue* FQueue = nullptr;  // while armed
  TimerClient* FEarlier = nullptr;
  TimerClient* FLater = nullptr;
  Milliseconds FDue = 0;
  std::uint64_t FStarted = 0;
  unsigned FInterval = 0;
};

class TimerService {
 public:
  virtual ~TimerService() = default;
  // Starts a periodic countdown of `interval` ms (> 0) for the client, replacing any it had.
  // False when the system has no timer left to give.
  virtual bool Arm(TimerClient& client, unsigned interval) = 0;
  virtual void Disarm(TimerClient& client) = 0;
  // The moment the program stands at, in ms from its start: while a countdown's event is
  // handled, that countdown's due time.
  virtual Milliseconds Now() const = 0;
  // Runs input from outside (a click, a key) at the moment it happens at, after every
  // countdown due before that moment.
  virtual void Input(const std::function<void()>& event) = 0;
  // An event's handler runs a modal loop (a message box): until it ends, countdowns go on
  // firing inside it, as they would outside any event.
  virtual void ModalLoopBegins() {}
  virtual void ModalLoopEnds() {}
};

// Tells the clock, if any, that a modal loop runs for the length of a scope.
class ModalLoop {
 public:
  explicit ModalLoop(TimerService* clock);
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

 private:
  TimerService* FClock;
};

// Countdowns in order of due time; those due at the same instant in the order in which they
// started. A countdown that fires begins its next period at its due time, whenever its event is
// actually handled, so that lateness never accumulates.
class CountdownQueue {
 public:
  CountdownQueue() = default;
  ~CountdownQueue();
  CountdownQueue(const CountdownQueue&) = delete;
  CountdownQueue& operator=(const CountdownQueue&) = delete;

  // The latest moment a countdown can be due at; arming past it raises an error.
  static constexpr Milliseconds kLatest = INT64_MAX / 2;

  // False when the limit on live countdowns is reached.
  bool Arm(TimerClient& client, unsigned interval, Milliseconds from);
  void Disarm(TimerClient& client);

  Milliseconds Now() const { return FNow; }
  // Moves the moment forward (never back).
  void MoveTo(Milliseconds time) {
    if (time > FNow) FNow = time;
  }
  std::optional<Milliseconds> NextDue() const {
    std::optional<Milliseconds> due;
    if (FEarliest) due = FEarliest->FDue;
    if (FPending && (!due || FPending->FDue < *due)) due = FPending->FDue;
    return due;
  }
  std::size_t Live() const { return FLive; }
  // Arming fails while this many countdowns are live; nullopt for no limit.
  void SetLimit(std::optional<std::size_t> limit) { FLimit = limit; }
  std::optional<std::size_t> Limit() const { return FLimit; }

  // Moves to the head's due time, starts its next period and delivers its event; returns it,
  // or nullptr if none is armed.
  TimerClient* FireNext();
  // Fires, in order, every countdown due at or before `limit` (or strictly before it when not
  // `inclusive`); returns how many, and the last due time served in `lastDue`.
  int FireDue(Milliseconds limit, bool inclusive, Milliseconds* lastDue = nullptr);
  // Input from outside: everything due before its moment fires first, then the clock stands at
  // that moment (or where it already stands, if later) and the event runs. `moment` tells it
  // and is asked only for input of its own: input inside an input's event (a click that
  // clicks) happens there and then, while input in a modal loop opened inside it is its own.
  void Input(const std::function<Milliseconds()>& moment, const std::function<void()>& event);
  // Whether a countdown has fired at the moment the clock stands at.
  bool FiredAtNow() const { return FLastFired == FNow; }

  // An event's handler runs a modal loop: the events it delivers are that loop's own.
  void ModalLoopBegins() { FLoops.emplace_back(); }
  void ModalLoopEnds() {
    if (FLoops.size() > 1) FLoops.pop_back();
  }
  // Whether an event (a countdown's or input's) is being handled in the innermost loop's own
  // turn, rather than in a modal loop opened inside it.
  bool Delivering() const { return FLoops.back().events > 0; }
  // Whether any event is being handled, in whichever loop.
  bool InEvent() const;

 private:
  // What the event loop of each nesting level is handling: the program's own loop, then each
  // modal loop opened inside one of its events.
  struct Loop {
    int events = 0;
    bool input = false;
  };
  class Handling;
  void Start(TimerClient& client, unsigned interval, Milliseconds from);
  // Puts the countdown started last into the list, after every one that comes before it.
  void Link(TimerClient& client);
  void Unlink(TimerClient& client);
  // Links the countdown that waits apart, if any.
  void Settle();

  Milliseconds FNow = 0;
  std::optional<Milliseconds> FLastFired;
  std::uint64_t FStarts = 0;
  std::optional<std::size_t> FLimit;
  // The armed clients from the earliest due to the latest, linked through their own fields.
  // A list: a program has a handful of timers, and a new countdown, started last, goes after
  // every one due at its time, found from the latest end.
  TimerClient* FEarliest = nullptr;
  TimerClient* FLatest = nullptr;
  // The countdown started last (a new one, or the next period of the one that fired last):
  // armed, with its place in the order taken, but linked only once another one starts or
  // comes first. An event usually replaces its own next period at once (a new pace), and the
  // countdown it starts is often the next to fire.
  TimerClient* FPending = nullptr;
  std::size_t FLive = 0;
  std::vector<Loop> FLoops{1};
};

// A clock that moves only when told to: what tests and tools replay races on.
class VirtualClock : public TimerService {
 public:
  bool Arm(TimerClient& client, unsigned interval) override {
    return FQueue.Arm(client, interval, FQueue.Now());
  }
  void Disarm(TimerClient& client) override { FQueue.Disarm(client); }
  Milliseconds Now() const override { return FQueue.Now(); }
  // Input happens at the moment the clock stands at, or, once a countdown has fired at that
  // moment, at the next millisecond: as on the game's clock, input never comes between two
  // countdowns due at one moment. Input inside an input's event happens at that moment.
  void Input(const std::function<void()>& event) override;
  // Input at a chosen moment, for a driver that replays input times.
  void InputAt(Milliseconds at, const std::function<void()>& event);

  std::optional<Milliseconds> NextDue() const { return FQueue.NextDue(); }
  std::size_t LiveTimers() const { return FQueue.Live(); }
  void SetLimit(std::optional<std::size_t> limit) { FQueue.SetLimit(limit); }
  std::optional<std::size_t> Limit() const { return FQueue.Limit(); }

  // Moves to the next due time and fires that timer; returns it, or nullptr if none is armed.
  TimerClient* FireNext() { return FQueue.FireNext(); }
  // Fires every timer due at or before `time` (or strictly before it), then stands at `time`.
  void RunUntil(Milliseconds time);
  void RunBefore(Milliseconds time);

 private:
  void Advance(Milliseconds time, bool inclusive);

  CountdownQueue FQueue;
};

}  // namespace vcl
