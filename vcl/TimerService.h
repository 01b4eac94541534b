// Where timers come from. Every clock keeps its countdowns in one CountdownQueue, which holds
// the rules of time; the game's RealClock drives it from the wall clock, tests and tools drive
// it with a VirtualClock that moves only when told to, so that a real race is exactly the race
// its replay computes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vcl {

using Milliseconds = std::int64_t;

class CountdownQueue;

// What a countdown delivers to. It knows its place in the queue it is armed in; one destroyed
// while armed leaves the queue first.
class TimerClient {
 public:
  // Never raises: an event's errors are caught where it is dispatched, and the queue keeps no
  // cleanup for an error crossing it.
  virtual void TimerFired() noexcept = 0;

 protected:
  TimerClient() = default;
  ~TimerClient();
  TimerClient(const TimerClient&) = delete;
  TimerClient& operator=(const TimerClient&) = delete;

 private:
  friend class CountdownQueue;
  CountdownQueue* FQueue = nullptr;  // while armed
  std::size_t FSlot = 0;             // its countdown among the queue's, while armed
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
  CountdownQueue() { FSlots.reserve(8); }
  ~CountdownQueue();
  CountdownQueue(const CountdownQueue&) = delete;
  CountdownQueue& operator=(const CountdownQueue&) = delete;

  // The latest moment a countdown can be due at; arming past it raises an error.
  static constexpr Milliseconds kLatest = INT64_MAX / 2;

  // False when the limit on live countdowns is reached.
  bool Arm(TimerClient& client, unsigned interval, Milliseconds from) {
    // A countdown armed here and replaced by a new one (a step's new pace) stays in the list:
    // the same as Disarm and Start wherever nothing fails, which is nearly always. Inline:
    // every step of a race comes here.
    if (client.FQueue == this && interval != 0 && (!FLimit || FSlots.size() - 1 < *FLimit) &&
        from <= kLatest - Milliseconds(interval)) {
      client.FInterval = interval;
      Restart(client, from + interval);
      return true;
    }
    return ArmAnew(client, interval, from);
  }
  void Disarm(TimerClient& client);

  Milliseconds Now() const { return FNow; }
  // Moves the moment forward (never back).
  void MoveTo(Milliseconds time) {
    if (time > FNow) FNow = time;
  }
  std::optional<Milliseconds> NextDue() const {
    if (const Slot* earliest = Earliest()) return earliest->due;
    return std::nullopt;
  }
  std::size_t Live() const { return FSlots.size(); }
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
  // An armed countdown. The armed are held side by side, in no order: a program has a handful
  // of timers, and the next to fire is sought among them in one pass over adjacent memory.
  struct Slot {
    Milliseconds due;
    std::uint64_t started;
    TimerClient* client;
  };
  class Handling;
  bool ArmAnew(TimerClient& client, unsigned interval, Milliseconds from);
  void Start(TimerClient& client, unsigned interval, Milliseconds from);
  // A new period for a countdown that stays armed: a fresh place among those due with it.
  void Restart(TimerClient& client, Milliseconds due) {
    Slot& slot = FSlots[client.FSlot];
    const Milliseconds was = slot.due;
    slot.due = due;
    slot.started = FStarts++;
    if (!FEarliestKnown) return;
    if (client.FSlot == FEarliest)
      FEarliestKnown = due < was;  // sooner, it is still before every other
    else if (due < FSlots[FEarliest].due)
      FEarliest = client.FSlot;
  }
  void Unlink(TimerClient& client);
  // The countdown that fires next, if any: the one due first, of those due together the one
  // started first. Sought only when a change may have made another the next.
  const Slot* Earliest() const {
    if (FSlots.empty()) return nullptr;
    if (!FEarliestKnown) SeekEarliest();
    return &FSlots[FEarliest];
  }
  Slot* Earliest() { return const_cast<Slot*>(std::as_const(*this).Earliest()); }
  void SeekEarliest() const;
  static bool FiresBefore(const Slot& a, const Slot& b) {
    return a.due < b.due || (a.due == b.due && a.started < b.started);
  }

  Milliseconds FNow = 0;
  std::optional<Milliseconds> FLastFired;
  std::uint64_t FStarts = 0;
  std::optional<std::size_t> FLimit;
  // Nearly every change is a step's own timer taking its next period or a new pace, after
  // which the next to fire is sought among them all once, when it is asked for.
  std::vector<Slot> FSlots;
  mutable std::size_t FEarliest = 0;  // FSlots' index, when known and any is armed
  mutable bool FEarliestKnown = true;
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
