// Random sequences of what a person (and a starved system) can do to the window, on the
// virtual clock. After every event the rules' invariants must hold and the whole trace must
// equal the reference model's. A failure names its seed and the shortest sequence showing it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <random>
#include <sstream>

#include "race_model.h"
#include "tools/TraceFrame.h"
#include "vcl/Dispatch.h"
#include "vcl/qt/QtBackend.h"
#include "window/Unit1.h"

namespace {

// The order is shared with the names in Describe, which are indexed by the enumerator's number.
enum class Kind { Click, Space, Enter, Wait, Resize, Minimize, Restore, Close, Limit };

struct Event {
  Kind kind;
  int value = 0;  // ms to wait; a size; a timer limit (-1: none)
};

std::string Describe(const std::vector<Event>& events) {
  static const char* names[] = {"click",    "space",   "enter", "wait", "resize",
                                "minimise", "restore", "close", "limit"};
  std::ostringstream out;
  for (const Event& e : events) {
    out << names[int(e.kind)];
    if (e.kind == Kind::Wait || e.kind == Kind::Resize || e.kind == Kind::Limit)
      out << "(" << e.value << ")";
    out << " ";
  }
  return out.str();
}

// The same seed and `starve` give the same sequence, so a reported seed can be replayed. Adding,
// removing or reordering a pick changes the sequences that known seeds stand for.
std::vector<Event> Generate(std::uint32_t seed, bool starve) {
  std::mt19937 rng(seed);
  // Gives 0 to n - 1. The standard fixes mt19937's output but leaves the distributions' algorithms
  // to each library, so plain modulo keeps sequences alike everywhere.
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  std::vector<Event> events;
  int length = 1 + pick(30);
  for (int i = 0; i < length; ++i) {
    int roll = pick(100);
    if (roll < 10)
      events.push_back({Kind::Click});
    else if (roll < 17)
      events.push_back({Kind::Space});
    else if (roll < 24)
      events.push_back({Kind::Enter});
    else if (roll < 75) {
      // Mostly short waits, now and then long enough for a race to end.
      int scale = pick(3) == 0 ? 8000 : pick(2) == 0 ? 1200 : 60;
      // One such wait in three is up to 8000 ms, one in three up to 1200 and the rest up to 60; a
      // wait of 0 still fires what is due now.
      events.push_back({Kind::Wait, pick(scale + 1)});
    } else if (roll < 82)
      events.push_back({Kind::Resize, pick(1400)});
    else if (roll < 87)
      events.push_back({Kind::Minimize});
    else if (roll < 92)
      events.push_back({Kind::Restore});
    else if (roll < 94)
      events.push_back({Kind::Close, pick(2)});  // the exit button or the close box
    else if (starve)
      events.push_back({Kind::Limit, pick(7) - 1});
    else
      events.push_back({Kind::Wait, pick(100)});
  }
  // Half the starved sequences begin under a limit of 0 to 5, so that even the first press can run
  // short.
  if (starve && pick(2) == 0) events.insert(events.begin(), {Kind::Limit, pick(6)});
  return events;
}

std::string StepText(const model::Step& s) {
  std::ostringstream out;
  out << s.time << " lane=" << s.lane << " interval=" << s.interval << " left=" << s.left
      << " frame=" << s.frame << " place=" << s.place << (s.failed ? " failed" : "");
  return out.str();
}

// Runs one sequence on a fresh program; returns what went wrong, if anything.
std::optional<std::string> RunSequence(const std::vector<Event>& events, bool strict) {
  vcl::VirtualClock clock;
  std::vector<vcl::String> errors;
  vcl::TComponent root(
      {&vcl::Application->Platform(), &clock, [&](const vcl::String& m) { errors.push_back(m); }});
  race::State state;
  auto form = std::make_unique<TForm1>(&root, state);
  form->Show();
  // Gets the same presses, limits and waits as the window and is told of nothing else: resizing,
  // minimising and restoring must not change the race.
  model::Race reference;
  // Index i means the same lane in these three arrays and in the model's lanes.
  const std::array<vcl::TTimer*, 5> timers{form->Timer1, form->Timer2, form->Timer3, form->Timer4,
                                           form->Timer5};
  const std::array<vcl::TImage*, 5> runners{form->Image1, form->Image2, form->Image3, form->Image4,
                                            form->Image5};
  const std::array<vcl::TLabel*, 5> places{form->Label1, form->Label2, form->Label3, form->Label4,
                                           form->Label5};
  int lastPlace = 0;
  std::uint64_t steps = 0;

  auto frame = [&](std::size_t i) {
    return trace::FrameLetter(runners[i]->Picture(), form->Cab1->Picture(), form->Cab2->Picture());
  };
  auto check = [&]() -> std::optional<std::string> {
    if (form->Cab1->Visible() || form->Cab2->Visible() || form->Panel1->Visible() ||
        vcl::qt::Widget(*form->Panel1)->isVisible())
      return "a hidden component became visible";
    // A failed step counts as well: the model draws its number before it asks for a timer.
    if (state.Rand.RandSeed != reference.seed || steps != reference.draws)
      return "the generator was not drawn exactly once per step";
    if (int(errors.size()) != reference.errors)
      return std::to_string(errors.size()) + " errors shown, the rules give " +
             std::to_string(reference.errors);
    for (const auto& message : errors)
      if (message != "Not enough timers available") return "unexpected error: " + message;
    if (state.FinishCount != reference.finishCount) return "FinishCount differs from the rules";
    for (std::size_t i = 0; i < 5; ++i) {
      const auto& lane = reference.lanes[i];
      if (runners[i]->Left() != lane.left || places[i]->Caption() != lane.label ||
          timers[i]->Enabled() != lane.enabled || timers[i]->Interval() != lane.interval)
        return "lane " + std::to_string(i + 1) + " differs from the rules";
      // The ranges below hold only while timers never run out. If all five runners stand finished
      // at 862 and a press gets a timer for lane 1 but not lane 2, it stops before putting anyone
      // back at 72; lane 1 then steps to 872 and takes place 6.
      if (!strict) continue;
      int left = runners[i]->Left();
      // From 72 in steps of 10, the 79th step reaches 862, the first position at or past the
      // model's finish at 857.
      if (left < 72 || left > 862 || (left - 72) % 10 != 0)
        return "lane " + std::to_string(i + 1) + " stands at " + std::to_string(left);
      if (left == 862 && timers[i]->Enabled()) return "a finished runner's timer is on";
      const auto& caption = places[i]->Caption();
      if (caption != "..." && (caption.size() != 1 || caption[0] < '1' || caption[0] > '5'))
        return "a place label shows '" + caption + "'";
    }
    if (strict && (state.FinishCount < 0 || state.FinishCount > 5))
      return "FinishCount out of range";
    return std::nullopt;
  };

  // Presses the window first, then the model at the same virtual time. The expected places restart
  // from 1 only if the model's press went through, because a failed one returns before clearing
  // finishCount.
  auto press = [&](auto how) {
    how();
    if (reference.Press(clock.Now())) lastPlace = 0;
  };

  for (std::size_t n = 0; n < events.size(); ++n) {
    const Event& e = events[n];
    std::optional<std::string> problem;
    QWidget* start = vcl::qt::Widget(*form->Button1);
    switch (e.kind) {
      case Kind::Click:
        press([&] { QTest::mouseClick(start, Qt::LeftButton); });
        break;
      case Kind::Space:
        press([&] { QTest::keyClick(start, Qt::Key_Space); });
        break;
      case Kind::Enter:
        press([&] { QTest::keyClick(start, Qt::Key_Return); });
        break;
      case Kind::Wait: {
        const vcl::Milliseconds until = clock.Now() + e.value;
        std::vector<model::Step> seen;
        // Fires one countdown at a time instead of running straight to `until`, because interval,
        // position and frame must be read before a later step changes them.
        while (auto due = clock.NextDue()) {
          if (*due > until) break;
          std::size_t shown = errors.size();
          vcl::TimerClient* fired = clock.FireNext();
          ++steps;
          for (std::size_t i = 0; i < 5; ++i) {
            if (fired != timers[i]) continue;
            // An error added during the firing marks the step as failed; without one, a timer now
            // switched off means that the runner finished.
            bool failed = errors.size() > shown;
            bool finished = !failed && !timers[i]->Enabled();
            seen.push_back({clock.Now(), int(i) + 1, timers[i]->Interval(), runners[i]->Left(),
                            frame(i), finished ? places[i]->Caption() : "", failed});
            // The && stops early, so lastPlace advances only for a finisher in a strict run; by
            // the time the message is built it has moved on, hence the minus one.
            if (strict && finished && places[i]->Caption() != std::to_string(++lastPlace))
              problem = "place " + places[i]->Caption() + " given after place " +
                        std::to_string(lastPlace - 1);
          }
        }
        // Nothing due is left, but the clock must still reach `until`: with the next step due at
        // 1000 and a wait ending at 700, the loop fires nothing and the time must become 700.
        clock.RunUntil(until);
        std::vector<model::Step> expected = reference.RunUntil(until);
        if (!problem && seen != expected) {
          // k stops at the first step that differs. If one trace is merely the start of the other,
          // the shorter one is reported there as "nothing".
          std::size_t k = 0;
          while (k < seen.size() && k < expected.size() && seen[k] == expected[k]) ++k;
          problem = "trace differs at step " + std::to_string(k) + ": got " +
                    (k < seen.size() ? StepText(seen[k]) : "nothing") + ", the rules give " +
                    (k < expected.size() ? StepText(expected[k]) : "nothing");
        }
        break;
      }
      case Kind::Resize:
        // Sizes run from 200 by 150 for value 0 to 1599 by 1082 for 1399, the largest that
        // Generate gives.
        vcl::qt::Widget(*form)->resize(200 + e.value, 150 + e.value * 2 / 3);
        break;
      case Kind::Minimize:
        vcl::qt::Widget(*form)->showMinimized();
        break;
      case Kind::Restore:
        vcl::qt::Widget(*form)->showNormal();
        break;
      case Kind::Close:
        if (e.value % 2 == 0) {
          QTest::mouseClick(vcl::qt::Widget(*form->BitBtn1), Qt::LeftButton);
        } else {
          vcl::qt::Widget(*form)->close();
        }
        if (vcl::qt::Widget(*form)->isVisible()) return "the window did not close";
        // The form must be gone before the clock is asked, as its timers should end with it.
        // Returning here leaves the events after a close unplayed.
        form.reset();
        if (clock.LiveTimers() != 0) return "timers outlived the window";
        return std::nullopt;
      case Kind::Limit:
        // Generate gives -1 to 5, and -1 lifts the limit. The model copies the clock's own
        // setting, so both run short at the same count.
        clock.SetLimit(e.value < 0 ? std::nullopt : std::optional<std::size_t>(e.value));
        reference.limit = clock.Limit();
        break;
    }
    if (!problem) problem = check();
    if (problem) return "after event " + std::to_string(n + 1) + ": " + *problem;
  }
  return std::nullopt;
}

// Drops events while the failure stays, to show the shortest sequence that has it.
std::vector<Event> Shrink(std::vector<Event> events, bool strict) {
  // Passes repeat until one removes nothing, so no single event can then be dropped without losing
  // the failure. Every trial is a complete run on a new window.
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
      std::vector<Event> fewer = events;
      fewer.erase(fewer.begin() + std::ptrdiff_t(i));
      if (RunSequence(fewer, strict)) {
        events = fewer;
        smaller = true;
        // The next event has moved into this index, so it is tried again. At 0 the unsigned index
        // wraps round and the loop's ++i brings it back to 0.
        --i;
      }
    }
  }
  return events;
}

// Runs `count` consecutive seeds but gives up after three failures, since shrinking each costs
// many runs. Strict checks apply exactly when timers are not starved.
void Fuzz(std::uint32_t firstSeed, int count, bool starve) {
  int failures = 0;
  for (int k = 0; k < count && failures < 3; ++k) {
    std::uint32_t seed = firstSeed + std::uint32_t(k);
    std::vector<Event> events = Generate(seed, starve);
    if (auto problem = RunSequence(events, !starve)) {
      ++failures;
      std::vector<Event> shortest = Shrink(events, !starve);
      // The shortest sequence is run once more for its own message: Shrink accepts whatever
      // failure remains, which may not be the one first found.
      ADD_FAILURE() << "seed " << seed << ": " << *problem << "\n  sequence: " << Describe(events)
                    << "\n  shortest: " << Describe(shortest) << "\n  which fails "
                    << RunSequence(shortest, !starve).value_or("(no longer)");
    }
  }
}

TEST(Fuzz, EventSequencesKeepTheRules) {
  Fuzz(1, 10000, false);
}

TEST(Fuzz, TimerExhaustionSkipsExactlyTheRestOfTheHandler) {
  // Seeds 1000001 to 1003000, apart from the 1 to 10000 used above.
  Fuzz(1000001, 3000, true);
}

}  // namespace
