// The game's real clock: the table of countdown scenarios (countdown_scenarios.h) on each of its
// wakers, input against overdue countdowns, and real races, with a stall and with an error box
// open, against their replays.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "countdown_scenarios.h"
#include "modal_race.h"
#include "tools/Trace.h"
#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Harness.h"
#include "vcl/RealClock.h"
#include "vcl/qt/QtBackend.h"

namespace {

using scenarios::Check;
using scenarios::RunScenario;
using scenarios::Scenario;
using scenarios::Scenarios;
using vcl::Milliseconds;

// Runs the event loop until every countdown due at or before `moment` has been delivered.
void RunRealUntil(vcl::RealClock& clock, Milliseconds moment) {
  while (clock.NextDue() && *clock.NextDue() <= moment)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(CountdownRules, OnTheRealClock) {
  for (vcl::qt::Waker waker : {vcl::qt::Waker::Best, vcl::qt::Waker::QtTimer}) {
    for (const Scenario& scenario : Scenarios()) {
      std::unique_ptr<vcl::RealClock> made = vcl::qt::MakeClock(waker);
      vcl::RealClock& clock = *made;
      Check(scenario,
            RunScenario(scenario, clock, [&clock](Milliseconds t) { RunRealUntil(clock, t); }));
    }
  }
}

// Input that arrives while countdowns are overdue (the loop was busy) happens after those due
// before its moment and before those due at it, at the next whole millisecond of a clock that
// a stall has paused.
TEST(RealClockInput, ComesAfterWhatWasDueBeforeIt) {
  struct Case {
    int busyMs;  // how long the loop is held before the input is handled
    bool stall;
  };
  for (const Case& c : {Case{25, false}, Case{200, true}}) {
    std::unique_ptr<vcl::RealClock> made = vcl::qt::MakeClock();
    vcl::RealClock& clock = *made;
    // One-shot timers due at every millisecond from 20 to 300 after the start.
    vcl::TComponent root({nullptr, &clock});
    std::vector<std::unique_ptr<vcl::TTimer>> timers;
    std::vector<std::pair<std::string, Milliseconds>> order;
    Milliseconds start = 0;
    clock.Input([&] {
      start = clock.Now();
      for (unsigned interval = 20; interval <= 300; ++interval) {
        auto& timer = *timers.emplace_back(std::make_unique<vcl::TTimer>(&root));
        timer.SetInterval(interval);
        timer.SetOnTimer([&order, &clock, &timer](vcl::TObject*) {
          order.emplace_back("timer", clock.Now());
          timer.SetEnabled(false);
        });
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(c.busyMs));
    Milliseconds input = -1;
    clock.Input([&] {
      input = clock.Now();
      order.emplace_back("input", input);
    });
    ASSERT_GE(order.size(), 2u) << c.busyMs;
    EXPECT_EQ(order.front(), (std::pair<std::string, Milliseconds>{"timer", start + 20}));
    EXPECT_EQ(order.back(), (std::pair<std::string, Milliseconds>{"input", input}));
    for (std::size_t k = 0; k + 1 < order.size(); ++k) EXPECT_LT(order[k].second, input);
    if (c.stall) {
      EXPECT_EQ(clock.Stalls(), 1);
      EXPECT_EQ(input, start + 21);  // the pause leaves it just after the first timer
    }
    // The timer due at the input's own moment comes after it.
    RunRealUntil(clock, input);
    auto at =
        std::find(order.begin(), order.end(), std::pair<std::string, Milliseconds>{"timer", input});
    if (input <= start + 300) {
      ASSERT_NE(at, order.end());
      EXPECT_GT(at - order.begin(),
                std::find(order.begin(), order.end(),
                          std::pair<std::string, Milliseconds>{"input", input}) -
                    order.begin());
    }
    timers.clear();
  }
}

TEST(CountdownRules, ArmingPastTheClocksRangeIsAnErrorNotAnOverflow) {
  vcl::VirtualClock clock;
  clock.RunUntil(vcl::CountdownQueue::kLatest - 5);
  vcl::TComponent root({nullptr, &clock});
  vcl::TTimer timer(&root);
  timer.SetEnabled(false);
  timer.SetOnTimer([](vcl::TObject*) {});
  EXPECT_THROW(timer.SetEnabled(true), vcl::Exception);
  EXPECT_EQ(clock.LiveTimers(), 0u);
}

// The real window on the real clock, raced once from program start by a click.
class RealRace : public ::testing::Test {
 protected:
  RealRace() {
    clock.SetWakeUpObserver([this](const vcl::RealClock::WakeUpRecord& wake) {
      widestWakeUp = std::max(widestWakeUp, wake.lastDue - wake.firstDue);
    });
  }

  // Presses start, and with `restart` presses again once lane 1 is a third of the way, at
  // whatever moment the wall clock then gives; runs until all five are in.
  void Race(bool restart = false) {
    QEventLoop loop;
    // Only a guard against a hang: the outcome below asserts no durations.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, [this] { harness->Press(*form.Button1); });
    bool restarted = !restart;
    finished = [&loop, &restarted, this] {
      if (!restarted && trace.back().find("lane=1 interval=") != std::string::npos &&
          trace.back().find(" left=352 ") != std::string::npos) {
        restarted = true;
        QTimer::singleShot(7, [this] { harness->Press(*form.Button1); });
      }
      if (restarted && state.FinishCount == 5) loop.quit();
    };
    loop.exec();
    finished = nullptr;
    ASSERT_EQ(state.FinishCount, 5);
  }

  std::vector<Milliseconds> Presses() const {
    std::vector<Milliseconds> at;
    for (const std::string& line : trace)
      if (line.find(" press") != std::string::npos) at.push_back(std::stoll(line));
    return at;
  }

  std::unique_ptr<vcl::RealClock> made = vcl::qt::MakeClock();
  vcl::RealClock& clock = *made;
  std::vector<vcl::String> errors;
  vcl::TComponent root{{&vcl::Application->Platform(), &clock,
                        [this](const vcl::String& m) { errors.push_back(m); }}};
  const std::unique_ptr<vcl::THarness> harness = vcl::MakeHarness(vcl::Application->Platform());
  race::State state;
  TForm1 form{&root, state};
  std::vector<std::string> trace;
  std::function<void()> finished;
  std::function<void(const std::string& line)> stepped;  // what a test does as a line comes
  trace::Recorder recorder{form, clock, [this](const std::string& line) {
                             trace.push_back(line);
                             if (stepped) stepped(line);
                             if (finished) finished();
                           }};
  Milliseconds widestWakeUp = 0;
};

// The distinct moments a trace shows: at most one wake-up is needed for each.
std::size_t DistinctMoments(const std::vector<std::string>& lines) {
  std::set<Milliseconds> moments;
  for (const std::string& line : lines) moments.insert(std::stoll(line));
  return moments.size();
}

TEST_F(RealRace, EqualsItsReplayStepForStep) {
  form.Show();
  Race(true);
  ASSERT_EQ(Presses().size(), 2u);
  EXPECT_EQ(trace, trace::Replay(Presses()));
  EXPECT_TRUE(errors.empty());
  // One wake-up per moment, whatever the machine's load: a waker set wrong would spin.
  EXPECT_LE(std::size_t(clock.WakeUps()), DistinctMoments(trace) + 20);
}

// Each moment is on the screen as the wake-up that makes it ends, before the loop does anything
// else: the window's backing store after the last step, with no turn of the loop since, is the
// window drawn afresh.
TEST_F(RealRace, EachMomentIsShownAsItsWakeUpEnds) {
  form.Show();
  QCoreApplication::processEvents();
  Race();
  QWidget* window = vcl::qt::Widget(form);
  auto* screen = dynamic_cast<QImage*>(window->backingStore()->paintDevice());
  ASSERT_NE(screen, nullptr);
  const QImage fresh = vcl::qt::ToQImage(harness->Render(form));
  EXPECT_EQ(screen->convertToFormat(QImage::Format_RGB32),
            fresh.convertToFormat(QImage::Format_RGB32));
}

TEST_F(RealRace, MinimisingDoesNotPauseIt) {
  form.Show();
  // Minimised once lane 1 is a third of the way, shown again at two thirds, by a step that
  // comes while it is minimised: every step at its moment all the same, as the replay, which
  // knows nothing of the window, has them.
  QWidget* window = vcl::qt::Widget(form);
  int stepsMinimised = 0;
  stepped = [window, &stepsMinimised](const std::string& line) {
    if (window->isMinimized()) ++stepsMinimised;
    if (line.find(" lane=1 ") == std::string::npos) return;
    if (line.find(" left=352 ") != std::string::npos) window->showMinimized();
    if (line.find(" left=592 ") != std::string::npos) window->showNormal();
  };
  Race();
  EXPECT_GT(stepsMinimised, 0);
  EXPECT_FALSE(window->isMinimized());
  EXPECT_EQ(trace, trace::Replay(Presses()));
  EXPECT_TRUE(errors.empty());
}

TEST_F(RealRace, AStallIsAPauseWithoutABurst) {
  // Lane 2's 20th step holds the loop for 300 ms, as a stopped process would.
  vcl::TNotifyEvent step = form.Timer2->OnTimer();
  int steps = 0;
  form.Timer2->SetOnTimer([&](vcl::TObject* sender) {
    step(sender);
    if (++steps == 20) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  Race();
  EXPECT_GE(clock.Stalls(), 1);
  // Paused for the stall less the time to the next due moment, which is at most a pace away.
  EXPECT_GE(clock.PausedMs(), 300.0 - 90.0 - 10.0);
  // A burst would serve the 300 ms of missed moments in one wake-up.
  EXPECT_LE(widestWakeUp, vcl::RealClock::kStallBound);
  EXPECT_EQ(trace, trace::Replay(Presses()));
  // Still one wake-up per moment after the pause: a waker set without it would wake early,
  // find nothing due, and wake again at once until the paused time had passed.
  EXPECT_LE(std::size_t(clock.WakeUps()), DistinctMoments(trace) + 20);
}

TEST(RealClockModalLoop, AnErrorBoxDoesNotStopTheRace) {
  for (vcl::qt::Waker waker : {vcl::qt::Waker::Best, vcl::qt::Waker::QtTimer}) {
    std::unique_ptr<vcl::RealClock> made = vcl::qt::MakeClock(waker);
    vcl::RealClock& clock = *made;
    modal_race::ExpectTheRaceGoesOnInTheBox(
        clock,
        [] {
          QEventLoop box;  // what a message box does until a person closes it
          QTimer::singleShot(300, &box, &QEventLoop::quit);
          box.exec();
        },
        [&clock] {
          QEventLoop loop;
          QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // only a guard against a hang
          QTimer poll;
          QObject::connect(&poll, &QTimer::timeout, [&] {
            if (clock.LiveTimers() == 0) loop.quit();
          });
          poll.start(5);
          loop.exec();
        });
  }
}

}  // namespace
