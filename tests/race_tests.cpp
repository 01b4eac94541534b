// The race rules on the virtual clock, with the lane components standing alone: no window.
#include <gtest/gtest.h>

#include <map>

#include "race/Race.h"
#include "race_model.h"
#include "tools/TraceFrame.h"
#include "vcl/Dispatch.h"

namespace {

using model::Step;
using Trace = std::vector<Step>;

// Builds a 48 by 48 picture in one solid colour. The alpha byte is ORed in here, so callers pass
// only the red, green and blue bits.
vcl::TPicture Filled(std::uint32_t rgb) {
  return vcl::TPicture(48, 48, std::vector<std::uint32_t>(std::size_t{48} * 48, 0xFF000000u | rgb));
}

// The lane components as the window lays them out, driven by the real race logic.
class RaceTest : public ::testing::Test {
 protected:
  RaceTest() {
    // The two cab pictures and the resting picture each get a colour of their own, so that Frame
    // can tell from an image's picture alone which one a lane is showing.
    cab1.SetPicture(Filled(0xFF0000));
    cab2.SetPicture(Filled(0x0000FF));
    finish.SetLeft(857);
    const int tops[] = {24, 104, 176, 248, 328};
    std::int32_t* phases[] = {&state.FramePhase1, &state.FramePhase2, &state.FramePhase3,
                              &state.FramePhase4, &state.FramePhase5};
    for (std::size_t i = 0; i < race::LaneCount; ++i) {
      timers[i] = std::make_unique<vcl::TTimer>(&root);
      // Each timer is switched off before its handler exists, so no lane can step until a press
      // enables it.
      timers[i]->SetEnabled(false);
      images[i] = std::make_unique<vcl::TImage>(nullptr);
      images[i]->SetBounds(72, tops[i], 48, 48);
      images[i]->SetAutoSize(true);
      images[i]->SetPicture(rest);
      labels[i] = std::make_unique<vcl::TLabel>(nullptr);
      labels[i]->SetCaption("...");
      // A lane holds plain pointers into the fixture: the components stay owned by the unique_ptr
      // arrays, and the phase is a field of the shared state.
      lanes[i] = {timers[i].get(), images[i].get(), labels[i].get(), phases[i]};
      // The lane index is captured by value because the loop variable is gone by the time the
      // timer fires. The handler saves position and phase before the step, so a test can prove
      // that a step cut short by an error changed neither.
      timers[i]->SetOnTimer([this, i](vcl::TObject*) {
        before[i] = {images[i]->Left(), *lanes[i].FramePhase};
        race::RunnerStep(lanes[i], course, state);
      });
    }
    race::SetFramePhases(state);
  }

  void Press() {
    // An exception thrown by StartRestart is caught here and its message reaches the handler given
    // to root, which appends it to errors, so the test itself goes on.
    vcl::Guarded(root.Services(), [this] { race::StartRestart(lanes, state); });
  }

  // Gives the letter the model uses for the picture on show, found by comparing it with both cabs;
  // the tests expect a dash while a lane still shows its resting picture.
  char Frame(std::size_t i) const {
    return trace::FrameLetter(images[i]->Picture(), cab1.Picture(), cab2.Picture());
  }

  // Runs the real race until `until`, recording each step as the model records it.
  Trace RunUntil(std::int64_t until) {
    Trace trace;
    // Timers fire one at a time rather than through one long clock run, so the lane can be read
    // straight after its own step, before another lane changes the state.
    while (auto due = clock.NextDue()) {
      if (*due > until) break;
      vcl::TimerClient* fired = clock.FireNext();
      for (std::size_t i = 0; i < race::LaneCount; ++i) {
        if (fired != timers[i].get()) continue;
        // A step that brings a runner in switches its timer off, so a timer found disabled right
        // after firing marks the finishing step, the only one recorded with a place.
        bool finished = !timers[i]->Enabled();
        // The values are read after the step has run, so the interval is the pace just drawn for
        // the next step, not the wait that led to this one.
        trace.push_back({clock.Now(), int(i) + 1, timers[i]->Interval(), images[i]->Left(),
                         Frame(i), finished ? labels[i]->Caption() : ""});
      }
    }
    // Carries the clock on to the full time even when the last step came earlier or none was due,
    // so later presses start from a known moment.
    clock.RunUntil(until);
    return trace;
  }

  std::vector<vcl::String> Labels() const {
    std::vector<vcl::String> out;
    for (const auto& label : labels) out.push_back(label->Caption());
    return out;
  }

  std::vector<int> Lefts() const {
    std::vector<int> out;
    for (const auto& image : images) out.push_back(image->Left());
    return out;
  }

  // The clock and the error list are declared ahead of root, which refers to both, so they are
  // built first and destroyed last.
  vcl::VirtualClock clock;
  std::vector<vcl::String> errors;
  // The lanes' components stand alone, on the virtual clock, their errors recorded.
  vcl::TComponent root{{nullptr, &clock, [this](const vcl::String& m) { errors.push_back(m); }}};
  race::State state;
  vcl::TImage cab1{nullptr}, cab2{nullptr};
  vcl::TPanel finish{nullptr};
  vcl::TPicture rest = Filled(0x00FF00);
  std::array<std::unique_ptr<vcl::TTimer>, 5> timers;
  std::array<std::unique_ptr<vcl::TImage>, 5> images;
  std::array<std::unique_ptr<vcl::TLabel>, 5> labels;
  race::LaneTable lanes{};
  race::Course course{&cab1, &cab2, &finish};
  std::array<std::pair<int, int>, 5> before{};  // Left and phase as each lane's last step began
};

const std::vector<vcl::String> kWaiting(5, "...");
const std::vector<int> kAtStart(5, 72);

TEST_F(RaceTest, NothingMovesBeforeTheFirstPress) {
  EXPECT_EQ(RunUntil(100000), Trace{});
  EXPECT_EQ(Lefts(), kAtStart);
  EXPECT_EQ(Labels(), kWaiting);
  EXPECT_EQ(state.FramePhase3, 1);
  EXPECT_EQ(state.FinishCount, 0);
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(Frame(i), '-') << "lane " << i + 1 << " left its rest";
}

TEST_F(RaceTest, TheFirstTenPacesGoToTheLanesInStepOrder) {
  Press();
  Trace trace = RunUntil(1050);
  ASSERT_GE(trace.size(), 10u);
  std::vector<unsigned> paces;
  // The first five paces are drawn at 1000 by lanes 1 to 5: 10, 10, 80, 20 and 30. Lanes 1 and 2
  // return at 1010 and draw 70 and 30, lane 4 at 1020 draws 20, and lane 5 at 1030 draws 40. The
  // tenth comes at 1040, inside the 1050 run.
  for (std::size_t k = 0; k < 10; ++k) paces.push_back(trace[k].interval);
  EXPECT_EQ(paces, (std::vector<unsigned>{10, 10, 80, 20, 30, 70, 30, 20, 40, 40}));
  // Every first step waits the one second a new timer holds, lanes in the order enabled.
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(trace[k].time, 1000);
    EXPECT_EQ(trace[k].lane, int(k) + 1);
    EXPECT_EQ(trace[k].left, 82);
    EXPECT_EQ(trace[k].frame, 'A');
  }
  // Lanes 1 and 2 drew 10 ms, lane 4 drew 20 ms: they come back first.
  EXPECT_EQ((std::vector<int>{trace[5].lane, trace[6].lane}), (std::vector<int>{1, 2}));
  EXPECT_EQ(trace[5].time, 1010);
  EXPECT_EQ(trace[5].frame, 'B');
}

TEST_F(RaceTest, AWholeFirstRace) {
  Press();
  Trace trace = RunUntil(1000000);
  model::Race reference;
  reference.Press(0);
  // The whole trace must match the model step for step: time, lane, pace, position, frame and
  // place.
  EXPECT_EQ(trace, reference.RunUntil(1000000));

  std::map<int, int> steps;
  std::vector<int> finishOrder;
  for (const Step& step : trace) {
    ++steps[step.lane];
    if (!step.place.empty()) {
      finishOrder.push_back(step.lane);
      // A step moves a runner 10 pixels. From 72, 78 steps reach 852, still short of the line at
      // 857; the 79th gives 862 and finishes.
      EXPECT_EQ(steps[step.lane], 79) << "lane " << step.lane;
      EXPECT_EQ(step.left, 862);
      // The lane was added to the order just above, so the list's size is already this runner's
      // place, counted from 1.
      EXPECT_EQ(step.place, std::to_string(finishOrder.size()));
    } else {
      EXPECT_LT(step.left, 857);
    }
  }
  ASSERT_EQ(finishOrder.size(), 5u);
  EXPECT_EQ(trace.size(), 5u * 79u);
  EXPECT_EQ(state.FinishCount, 5);
  EXPECT_EQ(state.Rand.RandSeed, reference.seed);  // exactly one draw per step
  for (std::size_t k = 0; k < 5; ++k)
    EXPECT_EQ(labels[std::size_t(finishOrder[k] - 1)]->Caption(), std::to_string(k + 1));
  EXPECT_EQ(Lefts(), std::vector<int>(5, 862));
  // Nothing runs once all five are in, and nothing announces it.
  EXPECT_EQ(clock.LiveTimers(), 0u);
  // The empty trace over nine million further milliseconds shows that no finished lane is started
  // again by itself.
  EXPECT_EQ(RunUntil(10000000), Trace{});
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FALSE(timers[i]->Enabled());
    EXPECT_EQ(images[i]->Top(), (std::array{24, 104, 176, 248, 328})[i]);
    EXPECT_EQ(images[i]->Width(), 48);
    EXPECT_TRUE(images[i]->Visible());
  }
}

TEST_F(RaceTest, FramesAlternateAndCarryOnAcrossRaces) {
  Press();
  Trace first = RunUntil(1000000);
  // 79 steps, odd: each lane ends its race on frame A, so the next race begins on frame B.
  std::map<int, std::string> frames;
  for (const Step& step : first) frames[step.lane] += step.frame;
  for (auto& [lane, seen] : frames) {
    EXPECT_EQ(seen.substr(0, 4), "ABAB") << lane;
    EXPECT_EQ(seen.back(), 'A') << lane;
  }
  Press();
  Trace second = RunUntil(2000000);
  std::map<int, char> firstFrame;
  // try_emplace keeps the value already there, so only a lane's first step of the second race is
  // remembered.
  for (const Step& step : second) firstFrame.try_emplace(step.lane, step.frame);
  for (int lane = 1; lane <= 5; ++lane) EXPECT_EQ(firstFrame[lane], 'B') << lane;
  // Two races make 158 steps for the lane, an even number, so the alternating phase is back at its
  // starting value of 1.
  EXPECT_EQ(state.FramePhase1, 1);
}

TEST_F(RaceTest, LaterRacesStartWithThePaceDrawnOnTheLastStep) {
  Press();
  Trace first = RunUntil(1000000);
  std::int64_t pressedAt = clock.Now() + 5;
  clock.RunUntil(pressedAt);
  Press();
  EXPECT_EQ(Lefts(), kAtStart);
  EXPECT_EQ(state.FinishCount, 0);
  Trace second = RunUntil(pressedAt + 100);
  std::map<int, std::int64_t> lastPace, firstStep;
  // Plain assignment lets later steps overwrite earlier ones and leaves the pace drawn on the
  // finishing step, while the next loop keeps the first time seen. A lane that never stepped would
  // read as 0 and fail the comparison.
  for (const Step& step : first) lastPace[step.lane] = step.interval;
  for (const Step& step : second) firstStep.try_emplace(step.lane, step.time);
  for (int lane = 1; lane <= 5; ++lane)
    EXPECT_EQ(firstStep[lane], pressedAt + lastPace[lane]) << lane;
  // Places from the last race stay until each runner finishes anew.
  EXPECT_NE(Labels(), kWaiting);
}

TEST_F(RaceTest, RestartMidRaceKeepsRunningCountdownsAndRestartsFinishedRunners) {
  model::Race reference;
  Press();
  reference.Press(0);
  // Until two runners are in.
  Trace trace = RunUntil(1000);
  // Advancing one millisecond at a time stops the race as soon as the second runner is in, with
  // three still running. The time bound keeps the loop from spinning forever if nobody finishes.
  while (state.FinishCount < 2 && clock.Now() < 100000) {
    Trace more = RunUntil(clock.Now() + 1);
    trace.insert(trace.end(), more.begin(), more.end());
  }
  ASSERT_EQ(state.FinishCount, 2);
  std::int64_t at = clock.Now();
  EXPECT_EQ(trace, reference.RunUntil(at));
  std::vector<vcl::String> oldLabels = Labels();
  std::map<int, std::int64_t> dueBefore;
  for (std::size_t i = 0; i < 5; ++i)
    if (reference.lanes[i].armed) dueBefore[int(i) + 1] = reference.lanes[i].due;

  Press();
  reference.Press(at);
  EXPECT_EQ(Lefts(), kAtStart);
  EXPECT_EQ(state.FinishCount, 0);
  EXPECT_EQ(Labels(), oldLabels);

  Trace after = RunUntil(at + 100000);
  EXPECT_EQ(after, reference.RunUntil(at + 100000));
  std::map<int, std::int64_t> firstStep;
  for (const Step& step : after) firstStep.try_emplace(step.lane, step.time);
  for (auto [lane, due] : dueBefore) EXPECT_EQ(firstStep[lane], due) << "lane " << lane;
  std::vector<std::string> places;
  for (const Step& step : after)
    if (!step.place.empty()) places.push_back(step.place);
  // The count starts again from 0, so the two runners already in race anew with the others and all
  // five places are given out once more.
  EXPECT_EQ(places, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(RaceTest, PressingTwiceInARowDisturbsNoRunningTimer) {
  Press();
  RunUntil(1200);
  model::Race reference;
  reference.Press(0);
  reference.RunUntil(1200);
  Press();
  Press();
  reference.Press(1200);
  reference.Press(1200);
  EXPECT_EQ(Lefts(), kAtStart);
  EXPECT_EQ(state.FinishCount, 0);
  // The model is pressed twice at the same moment, so equal traces show that the second press
  // neither postponed a countdown nor drew an extra pace.
  EXPECT_EQ(RunUntil(1000000), reference.RunUntil(1000000));
}

TEST_F(RaceTest, NoTimerLeftAtStartSkipsTheRestOfStartRestart) {
  Press();
  RunUntil(1000000);  // a whole race: everyone at 862, count 5
  // No timer is live after a finished race, so a limit of 2 lets lanes 1 and 2 start and refuses
  // lane 3. The error leaves StartRestart before it reaches lanes 4 and 5 or resets positions and
  // count.
  clock.SetLimit(2);
  Press();
  EXPECT_EQ(errors, (std::vector<vcl::String>{"Not enough timers available"}));
  EXPECT_TRUE(timers[0]->Enabled());
  EXPECT_TRUE(timers[1]->Enabled());
  EXPECT_TRUE(timers[2]->Enabled());  // counts as enabled, yet delivers nothing
  EXPECT_FALSE(timers[3]->Enabled());
  EXPECT_FALSE(timers[4]->Enabled());
  EXPECT_EQ(Lefts(), std::vector<int>(5, 862));
  EXPECT_EQ(state.FinishCount, 5);
  // The program goes on: lanes 1 and 2 keep stepping, lane 3 stays put.
  std::int64_t now = clock.Now();
  Trace after = RunUntil(now + 500);
  ASSERT_FALSE(after.empty());
  for (const Step& step : after) EXPECT_LE(step.lane, 2);
}

TEST_F(RaceTest, NoTimerLeftInAStepSkipsTheRestOfThatStep) {
  Press();
  RunUntil(1000);  // every lane has stepped once, all five timers live
  // With five timers live and room for four, giving up one countdown still leaves no room for a
  // new one, so the first lane to change its pace fails. The remaining four then fit within the
  // limit.
  clock.SetLimit(4);
  // Find the first step whose new pace needs a fresh countdown.
  int failed = -1;
  for (int n = 0; n < 50 && failed < 0; ++n) {
    std::size_t shown = errors.size();
    vcl::TimerClient* fired = clock.FireNext();
    // A step that draws its current pace again needs no new countdown and adds no error, so the
    // search moves on to the next firing.
    if (errors.size() == shown) continue;
    for (std::size_t i = 0; i < 5; ++i)
      if (fired == timers[i].get()) failed = int(i);
  }
  ASSERT_GE(failed, 0);
  const auto index = std::size_t(failed);
  EXPECT_EQ(errors.back(), "Not enough timers available");
  // Position and phase still equal the values saved before the step, which shows that the new pace
  // is set before the runner moves or changes frame.
  EXPECT_EQ(images[index]->Left(), before[index].first);
  EXPECT_EQ(*lanes[index].FramePhase, before[index].second);
  EXPECT_TRUE(timers[index]->Enabled());
  // That lane never steps again; the others run the race out.
  Trace restOfRace = RunUntil(1000000);
  int finished = 0;
  for (const Step& step : restOfRace) {
    EXPECT_NE(step.lane, failed + 1);
    if (!step.place.empty()) ++finished;
  }
  EXPECT_EQ(finished, 4);
  EXPECT_EQ(images[index]->Left(), before[index].first);
}

}  // namespace

namespace {

TEST_F(RaceTest, TheFinishLineIsWherePanel1StandsReachedOrPassed) {
  struct Case {
    int finishLeft;
    int steps;  // to finish, from 72
    int left;
  };
  // After eight steps a runner is at 152: exactly on a line at 152 and past one at 148, so both
  // finish there. A line at 153 is missed by one pixel and takes a ninth step, to 162.
  for (const Case& c : {Case{152, 8, 152}, Case{148, 8, 152}, Case{153, 9, 162}}) {
    finish.SetLeft(c.finishLeft);
    for (auto& image : images) image->SetLeft(72);
    Press();
    std::map<int, int> steps;
    // The clock is not reset between cases, so the time allowed is counted from the current
    // moment.
    for (const Step& step : RunUntil(clock.Now() + 100000)) {
      ++steps[step.lane];
      if (!step.place.empty()) {
        EXPECT_EQ(steps[step.lane], c.steps) << c.finishLeft;
        EXPECT_EQ(step.left, c.left) << c.finishLeft;
      }
    }
    EXPECT_EQ(state.FinishCount, 5);
  }
}

}  // namespace
