// A race with a step that fails and shows its error in a box held open, on a real clock: the
// same checks for every backend, whose loops hold the box and run the race out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/Trace.h"
#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/RealClock.h"
#include "window/Unit1.h"

namespace modal_race {

using vcl::Milliseconds;

// A race in which one step finds no timer left: lane 3's tenth step leaves room for four
// countdowns only, so the next step that needs a fresh one fails and shows its error, in a box
// held open by `hold`. Returns the trace, the steps taken while the box was open, the errors.
struct FailedStepRace {
  std::vector<std::string> trace;
  int stepsInBox = 0;
  std::vector<std::string> errors;
};

template <class Clock>
FailedStepRace RaceWithAFailingStep(Clock& clock, const std::function<void()>& hold,
                                    const std::function<void(TForm1&)>& press,
                                    const std::function<void()>& runOut) {
  FailedStepRace run;
  bool inBox = false;
  vcl::TComponent root({&vcl::Application->Platform(), &clock, [&](const vcl::String& message) {
                          run.errors.push_back(message);
                          inBox = true;
                          hold();
                          inBox = false;
                        }});
  race::State state;
  TForm1 form(&root, state);
  trace::Recorder recorder(form, clock, [&](const std::string& line) {
    run.trace.push_back(line);
    if (inBox) ++run.stepsInBox;
  });
  vcl::TNotifyEvent step = form.Timer3->OnTimer();
  int steps = 0;
  form.Timer3->SetOnTimer([&](vcl::TObject* sender) {
    step(sender);
    if (++steps == 10) clock.SetLimit(4);
  });
  press(form);
  runOut();
  return run;
}

// While the error box (held open by `hold`) is open the other lanes go on stepping, each at its
// own moment, and no stall is counted; the failed lane delivers nothing more; and the race is its
// replay, which has no wait in it: the order of the steps is the same. `boxStalls`: the stalls
// that the platform's own box may cost as it is shown or hidden, outside the clock's reach.
inline void ExpectTheRaceGoesOnInTheBox(vcl::RealClock& clock, const std::function<void()>& hold,
                                        const std::function<void()>& runOut, int boxStalls = 0) {
  FailedStepRace real = RaceWithAFailingStep(
      clock, hold, [](TForm1& form) { form.Button1->Click(); }, runOut);
  SCOPED_TRACE(clock.WakerName());
  ASSERT_EQ(real.errors, (std::vector<std::string>{"Not enough timers available"}));
  EXPECT_LE(clock.Stalls(), boxStalls);
  EXPECT_GT(real.stepsInBox, 3);

  // The lane whose step failed is the last that stepped before the box: nothing more of it.
  ASSERT_FALSE(real.trace.empty());
  const Milliseconds pressed = std::stoll(real.trace.front());
  vcl::VirtualClock replayClock;
  FailedStepRace replay = RaceWithAFailingStep(
      replayClock, [] {},
      [&](TForm1& form) { replayClock.InputAt(pressed, [&form] { form.Button1->Click(); }); },
      [&replayClock] {
        while (replayClock.FireNext()) {
        }
      });
  EXPECT_EQ(real.trace, replay.trace);
  EXPECT_EQ(real.errors, replay.errors);
  int places = 0;
  for (const std::string& line : real.trace) places += line.find(" place=") != std::string::npos;
  EXPECT_EQ(places, 4);  // the four lanes that still had timers ran the race out
}

}  // namespace modal_race
