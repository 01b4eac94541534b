#include "Race.h"

#include "vcl/SysUtils.h"

namespace race {

using vcl::IntToStr;
using vcl::StrToInt;

State& ProgramState() {
  static State state;
  return state;
}

namespace {
// Once a race for each lane: apart, so that the 78 steps before it carry none of its weight.
[[gnu::cold]] void Finish(const Lane& lane, State& state) {
  lane.Timer->SetEnabled(false);
  state.FinishCount += 1;
  lane.Place->SetCaption(IntToStr(state.FinishCount));
}
}  // namespace

[[gnu::hot]] void RunnerStep(const Lane& lane, const Course& course, State& state) {
  // The pace goes through decimal text and back, "r+1" with "0" appended: 10 * (r + 1). The
  // text is held in place: a string for it would be made and freed in every step.
  int r = state.Rand.Random(PaceBound);
  vcl::TIntText pace(r + 1);
  pace.Append('0');
  lane.Timer->SetInterval(unsigned(StrToInt(pace.View())));

  lane.Runner->SetLeft(lane.Runner->Left() + StepPixels);

  // The frame chosen, then shown: which lane steps is random, so a branch per frame would be
  // guessed wrong half the time.
  *lane.FramePhase = *lane.FramePhase == 1 ? 2 : 1;
  const vcl::TImage* frame = *lane.FramePhase % 2 == 0 ? course.FrameA : course.FrameB;
  lane.Runner->SetPicture(frame->Picture());

  if (lane.Runner->Left() < course.Finish->Left()) return;
  Finish(lane, state);
}

void StartRestart(const LaneTable& lanes, State& state) {
  for (const Lane& lane : lanes) lane.Timer->SetEnabled(true);
  for (const Lane& lane : lanes) lane.Runner->SetLeft(StartX);
  state.FinishCount = 0;
}

void SetFramePhases(State& state) {
  state.FramePhase1 = 1;
  state.FramePhase2 = 1;
  state.FramePhase3 = 1;
  state.FramePhase4 = 1;
  state.FramePhase5 = 1;
}

}  // namespace race
