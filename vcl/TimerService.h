// Where timers come from. The game runs on Qt's precise timers; tests and tools run on a
// virtual clock that moves only when told to, so that every race can be replayed exactly.
#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

namespace vcl {

using Milliseconds = std::int64_t;

class TimerClient {
 public:
  virtual void TimerFired() = 0;

 protected:
  ~TimerClient() = default;
};

class TimerService {
 public:
  virtual ~TimerService() = default;
  // Starts a periodic countdown of `interval` ms (> 0) for the client, replacing any it had.
  // False when the system has no timer left to give.
  virtual bool Arm(TimerClient& client, unsigned interval) = 0;
  virtual void Disarm(TimerClient& client) = 0;
};

// The service new timers are given. Returns the one it replaced.
TimerService* SetCurrentTimerService(TimerService* service);
TimerService& CurrentTimerService();

// Makes a service current for a scope, and puts the previous one back after it.
class ScopedTimerService {
 public:
  explicit ScopedTimerService(TimerService& service)
      : FPrevious(SetCurrentTimerService(&service)) {}
  ~ScopedTimerService() { SetCurrentTimerService(FPrevious); }
  ScopedTimerService(const ScopedTimerService&) = delete;
  ScopedTimerService& operator=(const ScopedTimerService&) = delete;

 private:
  TimerService* FPrevious;
};

// Fires due timers in order of due time; timers due at the same instant fire in the order in
// which their countdowns started. A timer that fires begins its next period at that instant.
class VirtualClock : public TimerService {
 public:
  bool Arm(TimerClient& client, unsigned interval) override;
  void Disarm(TimerClient& client) override;

  Milliseconds Now() const { return FNow; }
  std::optional<Milliseconds> NextDue() const;
  std::size_t LiveTimers() const { return FArmed.size(); }
  // Arming fails while this many timers are live; nullopt for no limit.
  void SetLimit(std::optional<std::size_t> limit) { FLimit = limit; }
  std::optional<std::size_t> Limit() const { return FLimit; }

  // Moves to the next due time and fires that timer; returns it, or nullptr if none is armed.
  TimerClient* FireNext();
  // Fires every timer due at or before `time` (or strictly before it), then stands at `time`.
  void RunUntil(Milliseconds time);
  void RunBefore(Milliseconds time);

 private:
  struct Countdown {
    Milliseconds due;
    std::uint64_t started;
    unsigned interval;
  };
  using Key = std::tuple<Milliseconds, std::uint64_t, TimerClient*>;
  void Start(TimerClient& client, unsigned interval);
  void Advance(Milliseconds time, bool inclusive);

  Milliseconds FNow = 0;
  std::uint64_t FStarts = 0;
  std::optional<std::size_t> FLimit;
  std::map<TimerClient*, Countdown> FArmed;
  std::set<Key> FQueue;
};

// Qt's timers with millisecond precision (Qt::PreciseTimer); the coarse default would stretch
// the shortest paces by up to 5%.
class QtTimerService : public QObject, public TimerService {
 public:
  ~QtTimerService() override;
  bool Arm(TimerClient& client, unsigned interval) override;
  void Disarm(TimerClient& client) override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  std::unordered_map<TimerClient*, int> FIds;
  std::unordered_map<int, TimerClient*> FClients;
};

}  // namespace vcl
