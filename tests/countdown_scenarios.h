// The rules of time as a table of countdown scenarios, run once for every clock: the virtual
// one and the game's real one, whose moments are due times and so do not depend on how late its
// wake-ups come.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"

namespace scenarios {

using vcl::Milliseconds;
using Event = std::pair<Milliseconds, std::string>;  // moment from the set-up, timer
using Events = std::vector<Event>;

// What a scenario sets up and records, on whichever clock it runs.
class Harness {
 public:
  // The timers run on `clock`, their errors go to `errors`.
  Harness(vcl::TimerService& clock, std::function<void(std::size_t)> limit,
          vcl::ErrorDisplay errors)
      : FRoot({nullptr, &clock, std::move(errors)}), FClock(clock), FLimit(std::move(limit)) {}

  // Adds a timer to `timers` and switches it on last, so its place among equal due times follows
  // the order of the Add calls. The reference returned stays good as the vector grows, since each
  // timer lives on the heap, but ends with Destroy.
  vcl::TTimer& Add(const std::string& name, unsigned interval, bool enabled = true,
                   const std::function<void(vcl::TTimer&)>& onFire = {}) {
    auto& timer = *timers.emplace_back(std::make_unique<vcl::TTimer>(&FRoot));
    timer.SetName(name);
    // Off while it is set up: otherwise the interval and the handler could each start a countdown
    // of their own.
    timer.SetEnabled(false);
    timer.SetInterval(interval);
    timer.SetOnTimer([this, &timer, onFire](vcl::TObject*) {
      // Recorded before `onFire` runs, so a firing whose handler throws is still listed, and
      // `events.size() == 1` inside a handler means the first firing of the run.
      events.emplace_back(FClock.Now() - start, timer.Name());
      if (onFire) onFire(timer);
    });
    timer.SetEnabled(enabled);
    return timer;
  }
  // Throws when no live timer has the name; one scenario relies on that to show that an Add was
  // never reached.
  vcl::TTimer& Get(const std::string& name) {
    for (auto& timer : timers)
      if (timer && timer->Name() == name) return *timer;
    throw std::runtime_error("no timer " + name);
  }
  void Destroy(const std::string& name) {
    // Empties the slot and leaves it in place, which is why the lookups test for null first. An
    // unknown name does nothing.
    for (auto& timer : timers)
      if (timer && timer->Name() == name) timer.reset();
  }
  void Limit(std::size_t live) { FLimit(live); }
  const vcl::TServices& Services() const { return FRoot.Services(); }

 private:
  vcl::TComponent FRoot;  // before the timers, which run on it

 public:
  // Set by RunScenario just before the set-up; the recorded moments are counted from it.
  Milliseconds start = 0;
  Events events;
  std::vector<std::unique_ptr<vcl::TTimer>> timers;

 private:
  vcl::TimerService& FClock;
  std::function<void(std::size_t)> FLimit;
};

struct Scenario {
  const char* name;
  std::function<void(Harness&)> setUp;  // runs at moment 0
  Milliseconds until;
  // In firing order, ties included; a firing exactly at `until` belongs here.
  Events expected;
  std::vector<std::string> errors;
  // What else must hold once the clock has run, before the timers go.
  std::function<void(Harness&)> after = {};
};

// A one-shot action at `at` ms, by a timer of its own.
inline void At(Harness& h, unsigned at, const std::function<void(Harness&)>& action) {
  // The name carries the moment, so a 20 ms action shows up among the expected events as "at20".
  h.Add("at" + std::to_string(at), at, true, [&h, action](vcl::TTimer& self) {
    // Switched off before the action, so that it stays a one-shot even if the action throws.
    self.SetEnabled(false);
    action(h);
  });
}

// Built once and shared by all runs, so the set-ups keep nothing between them: what they change
// lives in the Harness they are given.
inline const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> table = {
      {"fires every interval while enabled",
       [](Harness& h) { h.Add("a", 100); },
       350,
       {{100, "a"}, {200, "a"}, {300, "a"}},
       {}},
      {"a new interval set in the handler is timed from the due time",
       [](Harness& h) { h.Add("a", 100, true, [](vcl::TTimer& t) { t.SetInterval(40); }); },
       200,
       {{100, "a"}, {140, "a"}, {180, "a"}},
       {}},
      {"due together: in the order the countdowns started",
       [](Harness& h) {
         h.Add("a", 50);
         h.Add("b", 100);
         // All three fall due at 100: b counting from 0, c from 20 (20 + 80), and a from its
         // firing at 50 (50 + 50), hence the order b, c, a.
         At(h, 20, [](Harness& then) { then.Add("c", 80); });
       },
       100,
       {{20, "at20"}, {50, "a"}, {100, "b"}, {100, "c"}, {100, "a"}},
       {}},
      {"a countdown started in a handler comes after the next period of the one that fired",
       [](Harness& h) {
         h.Add("a", 100, true, [&h](vcl::TTimer&) {
           // Only the first firing adds b, at 100, so b and a's second period are both due at 200,
           // and a goes first.
           if (h.events.size() == 1) h.Add("b", 100);
         });
       },
       200,
       {{100, "a"}, {200, "a"}, {200, "b"}},
       {}},
      {"assigning the value held leaves the countdown alone",
       [](Harness& h) {
         h.Add("a", 100);
         // Had either assignment restarted the countdown, a would fire at 160 and not at 100.
         At(h, 60, [](Harness& then) {
           then.Get("a").SetInterval(100);
           then.Get("a").SetEnabled(true);
         });
       },
       250,
       {{60, "at60"}, {100, "a"}, {200, "a"}},
       {}},
      {"the handler set again starts a fresh countdown, after one started before it",
       [](Harness& h) {
         h.Add("a", 100);
         h.Add("b", 100);
         vcl::TTimer& a = h.Get("a");
         // A copy of the same handler is enough to restart a, now behind b, though both are still
         // due at 100.
         a.SetOnTimer(vcl::TNotifyEvent(a.OnTimer()));
       },
       250,
       {{100, "b"}, {100, "a"}, {200, "b"}, {200, "a"}},
       {}},
      {"another interval starts a fresh countdown",
       [](Harness& h) {
         h.Add("a", 100);
         // The countdown due at 100 is dropped: the new one ends at 60 + 30 = 90 and repeats every
         // 30.
         At(h, 60, [](Harness& then) { then.Get("a").SetInterval(30); });
       },
       170,
       {{60, "at60"}, {90, "a"}, {120, "a"}, {150, "a"}},
       {}},
      {"disabling and enabling again starts a fresh countdown",
       [](Harness& h) {
         h.Add("a", 100);
         At(h, 60, [](Harness& then) {
           then.Get("a").SetEnabled(false);
           then.Get("a").SetEnabled(true);
         });
       },
       170,
       {{60, "at60"}, {160, "a"}},
       {}},
      {"a disabled timer delivers nothing more",
       [](Harness& h) { h.Add("a", 100, true, [](vcl::TTimer& t) { t.SetEnabled(false); }); },
       400,
       {{100, "a"}},
       {}},
      {"enabling with no timer left raises, and that timer stays silent",
       [](Harness& h) {
         h.Limit(1);
         h.Add("a", 100);
         // Added disabled, b takes no timer yet; the next line asks for one while a holds the only
         // one allowed, and the error ends the set-up.
         h.Add("b", 100, false);
         h.Get("b").SetEnabled(true);
       },
       250,
       {{100, "a"}, {200, "a"}},
       {"Not enough timers available"},
       [](Harness& h) { EXPECT_TRUE(h.Get("b").Enabled()) << "it still counts as enabled"; }},
      {"a failed re-arm in a handler skips the rest of it and ends that timer; the rest goes on",
       [](Harness& h) {
         h.Add("a", 100, true, [&h](vcl::TTimer& t) {
           t.SetInterval(30);
           h.Add("never", 10);  // the rest of the handler
         });
         h.Add("b", 100);
         // Lowered once both are running, which stops neither; only the fresh countdown that a
         // asks for at 100 finds no room, as b holds the one allowed.
         h.Limit(1);
       },
       300,
       {{100, "a"}, {100, "b"}, {200, "b"}, {300, "b"}},
       {"Not enough timers available"},
       [](Harness& h) {
         EXPECT_TRUE(h.Get("a").Enabled());
         EXPECT_EQ(h.Get("a").Interval(), 30u);
         EXPECT_THROW(h.Get("never"), std::runtime_error);
       }},
      {"an error in a handler is shown, and that timer goes on",
       [](Harness& h) {
         h.Add("a", 100, true, [&h](vcl::TTimer&) {
           if (h.events.size() == 1) throw std::runtime_error("boom");
         });
       },
       300,
       {{100, "a"}, {200, "a"}, {300, "a"}},
       {"boom"}},
      {"a timer destroyed before its moment never fires",
       [](Harness& h) {
         // Both are due at 100 and a started first, so b is destroyed just before its turn.
         h.Add("a", 100, true, [&h](vcl::TTimer&) { h.Destroy("b"); });
         h.Add("b", 100);
         h.Add("c", 50);
         h.Destroy("c");
       },
       250,
       {{100, "a"}, {200, "a"}},
       {}},
  };
  return table;
}

// Runs one scenario: `begin` runs the set-up at the clock's moment of its choosing, `runUntil`
// moves the clock past `until` ms from then.
struct Outcome {
  Events events;
  std::vector<std::string> errors;
};

template <class Clock>
Outcome RunScenario(const Scenario& scenario, Clock& clock,
                    const std::function<void(Milliseconds)>& runUntil) {
  Outcome outcome;
  // Declared after `outcome`, which its error display writes to, so the harness is destroyed
  // first.
  Harness harness(
      clock, [&clock](std::size_t live) { clock.SetLimit(live); },
      [&outcome](const vcl::String& message) { outcome.errors.push_back(message); });
  clock.Input([&] {
    harness.start = clock.Now();
    // An error thrown by the set-up is shown through the harness's services and so lands in
    // `outcome.errors`, and the run goes on.
    vcl::Guarded(harness.Services(), [&] { scenario.setUp(harness); });
  });
  runUntil(harness.start + scenario.until);
  // The clock may have run beyond `until`; later firings are dropped so that every clock is
  // compared over the same span.
  for (const Event& event : harness.events)
    if (event.first <= scenario.until) outcome.events.push_back(event);
  if (scenario.after) scenario.after(harness);
  // The timers go before the count, which then shows that each gave its countdown back to the
  // clock.
  harness.timers.clear();
  EXPECT_EQ(clock.LiveTimers(), 0u) << scenario.name;
  return outcome;
}

inline void Check(const Scenario& scenario, const Outcome& outcome) {
  EXPECT_EQ(outcome.events, scenario.expected) << scenario.name;
  EXPECT_EQ(outcome.errors, scenario.errors) << scenario.name;
}

}  // namespace scenarios
