#include "RealClock.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace vcl {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

class RealClock::WakerImpl {
 public:
  virtual ~WakerImpl() = default;
  // Wakes the clock once the monotonic clock reaches `at`; nullopt: not at all.
  virtual void WakeAt(std::optional<std::chrono::steady_clock::time_point> at) = 0;
  virtual bool IsTimerFd() const = 0;
};

#ifdef __linux__
// One timerfd on the monotonic clock, at absolute deadlines, watched by the event loop.
class RealClock::TimerFdWaker : public WakerImpl {
 public:
  static std::unique_ptr<TimerFdWaker> Make(RealClock& clock) {
    int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TimerFdWaker>(new TimerFdWaker(clock, fd));
  }
  ~TimerFdWaker() override {
    FNotifier.setEnabled(false);
    close(FFd);
  }
  void WakeAt(std::optional<std::chrono::steady_clock::time_point> at) override {
    itimerspec deadline{};
    if (at) {
      // steady_clock is CLOCK_MONOTONIC; an all-zero deadline would disarm, so at least 1 ns.
      auto ns = std::max<std::int64_t>(1, at->time_since_epoch().count());
      deadline.it_value.tv_sec = time_t(ns / 1000000000);
      deadline.it_value.tv_nsec = long(ns % 1000000000);
    }
    timerfd_settime(FFd, TFD_TIMER_ABSTIME, &deadline, nullptr);
  }
  bool IsTimerFd() const override { return true; }

 private:
  TimerFdWaker(RealClock& clock, int fd) : FFd(fd), FNotifier(fd, QSocketNotifier::Read) {
    QObject::connect(&FNotifier, &QSocketNotifier::activated, &clock, [this, &clock] {
      // Read before anything re-arms it: a read after arming a past deadline would swallow
      // that expiry. The notifier is level-triggered, so an unread expiry would spin.
      std::uint64_t expiries = 0;
      while (read(FFd, &expiries, sizeof expiries) < 0 && errno == EINTR) {
      }
      clock.WakeUpNow();
    });
  }

  int FFd;
  QSocketNotifier FNotifier;
};
#endif

// Qt's precise timer, which rounds every wait up to a whole millisecond: a little late, but the
// moments stay the due times all the same.
class RealClock::QtTimerWaker : public WakerImpl {
 public:
  explicit QtTimerWaker(RealClock& clock) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, &clock, [&clock] { clock.WakeUpNow(); });
  }
  void WakeAt(std::optional<std::chrono::steady_clock::time_point> at) override {
    if (!at) {
      FTimer.stop();
      return;
    }
    auto wait = *at - std::chrono::steady_clock::now();
    auto ms = std::max<std::int64_t>(
        0, duration_cast<milliseconds>(wait + milliseconds(1) - nanoseconds(1)).count());
    FTimer.start(int(std::min<std::int64_t>(ms, INT32_MAX)));
  }
  bool IsTimerFd() const override { return false; }

 private:
  QTimer FTimer;
};

RealClock::RealClock(Waker waker) : FStart(std::chrono::steady_clock::now()) {
#ifdef __linux__
  if (waker == Waker::Best) FWaker = TimerFdWaker::Make(*this);
#else
  (void)waker;
#endif
  if (!FWaker) FWaker = std::make_unique<QtTimerWaker>(*this);
}

RealClock::~RealClock() = default;

bool RealClock::UsesTimerFd() const {
  return FWaker->IsTimerFd();
}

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
  int fired = FQueue.FireDue(limit, inclusive, lastDue);
  --FFiring;
  return fired;
}

void RealClock::WakeUpNow() {
  nanoseconds now = Catch();
  if (auto head = FQueue.NextDue(); head && milliseconds(*head) <= now) {
    Milliseconds first = *head, last = *head;
    double late = std::chrono::duration<double, std::milli>(now - milliseconds(first)).count();
    int fired = FireDue(Milliseconds(duration_cast<milliseconds>(now).count()), true, &last);
    if (FObserver) FObserver({late, first, last, fired});
  }
  FArmedFor.reset();  // the waker is spent
  Rearm(true);
}

void RealClock::Input(const std::function<void()>& event) {
  Milliseconds at = duration_cast<milliseconds>(Catch()).count() + 1;
  at = std::max(at, FQueue.Now());
  FireDue(at, false);  // what was due before the input comes first
  FQueue.MoveTo(at);
  std::optional<Milliseconds> outer = FMoment;
  FMoment = at;
  struct Restore {
    RealClock& clock;
    std::optional<Milliseconds> moment;
    ~Restore() {
      clock.FMoment = moment;
      clock.Rearm(true);
    }
  } restore{*this, outer};
  event();
}

void RealClock::Rearm(bool now) {
  // While events are delivered the head changes at every step; the wake-up or the input that
  // delivers them re-arms once, after.
  if (!now && (FFiring > 0 || FMoment)) return;
  std::optional<TimePoint> at;
  if (auto head = FQueue.NextDue()) at = FStart + FPaused + milliseconds(*head);
  if (at == FArmedFor) return;
  FArmedFor = at;
  FWaker->WakeAt(at);
}

void RealClock::SetWakeUpObserver(std::function<void(const WakeUp&)> observer) {
  FObserver = std::move(observer);
}

double RealClock::PausedMs() const {
  return std::chrono::duration<double, std::milli>(FPaused).count();
}

}  // namespace vcl
