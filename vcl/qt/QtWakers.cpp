// What wakes the game's clock under Qt's event loop: a timerfd on the monotonic clock where
// Linux gives one, else Qt's precise timer. Either delivers in nested loops too (a message
// box's), which is where the clock's modal loops are served.
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "QtInternals.h"

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace vcl::qt {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

#ifdef __linux__
// One timerfd on the monotonic clock, at absolute deadlines, watched by the event loop.
class TimerFdWaker : public RealClock::Waker {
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
  void WakeAt(std::optional<RealClock::TimePoint> at) override {
    itimerspec deadline{};
    if (at) {
      // steady_clock is CLOCK_MONOTONIC; an all-zero deadline would disarm, so at least 1 ns.
      auto ns = std::max<std::int64_t>(1, at->time_since_epoch().count());
      deadline.it_value.tv_sec = time_t(ns / 1000000000);
      deadline.it_value.tv_nsec = long(ns % 1000000000);
    }
    timerfd_settime(FFd, TFD_TIMER_ABSTIME, &deadline, nullptr);
  }
  std::string Name() const override { return "timerfd"; }

 private:
  TimerFdWaker(RealClock& clock, int fd) : FFd(fd), FNotifier(fd, QSocketNotifier::Read) {
    QObject::connect(&FNotifier, &QSocketNotifier::activated, [this, &clock] {
      // Read before anything re-arms it: a read after arming a past deadline would swallow
      // that expiry. The notifier is level-triggered, so an unread expiry would spin.
      std::uint64_t expiries = 0;
      while (read(FFd, &expiries, sizeof expiries) < 0 && errno == EINTR) {
      }
      RepaintBatch moment(true);
      clock.WakeUp();
    });
  }

  int FFd;
  QSocketNotifier FNotifier;
};
#endif

// Qt's precise timer, which rounds every wait up to a whole millisecond: a little late, but the
// moments stay the due times all the same.
class QtTimerWaker : public RealClock::Waker {
 public:
  explicit QtTimerWaker(RealClock& clock) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [&clock] {
      RepaintBatch moment(true);
      clock.WakeUp();
    });
  }
  void WakeAt(std::optional<RealClock::TimePoint> at) override {
    if (!at) {
      FTimer.stop();
      return;
    }
    auto wait = *at - std::chrono::steady_clock::now();
    auto ms = std::max<std::int64_t>(
        0, duration_cast<milliseconds>(wait + milliseconds(1) - nanoseconds(1)).count());
    FTimer.start(int(std::min<std::int64_t>(ms, INT32_MAX)));
  }
  std::string Name() const override { return "Qt precise timer"; }

 private:
  QTimer FTimer;
};

}  // namespace

std::unique_ptr<TWaker> MakeWaker(RealClock& clock, Waker waker) {
#ifdef __linux__
  if (waker == Waker::Best)
    if (auto timerFd = TimerFdWaker::Make(clock)) return timerFd;
#else
  (void)waker;
#endif
  return std::make_unique<QtTimerWaker>(clock);
}

std::unique_ptr<RealClock> MakeClock(Waker waker) {
  return std::make_unique<RealClock>([waker](RealClock& clock) { return MakeWaker(clock, waker); });
}

}  // namespace vcl::qt
