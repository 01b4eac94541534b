// The race: five lanes, each driven by its own timer; one runner step serves them all.
#pragma once

#include <array>
#include <cstdint>

#include "Random.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace race {

constexpr int StartX = 72;      // a runner's Left after start/restart
constexpr int StepPixels = 10;  // advance per step, to the right
constexpr int PaceBound = 9;    // the pace is 10 * (1 + r) ms, r drawn in 0 .. PaceBound-1
constexpr int LaneCount = 5;

// The program-wide state that no component holds. It starts zeroed, as static storage does.
struct State {
  std::int32_t FramePhase1 = 0;
  std::int32_t FramePhase2 = 0;
  std::int32_t FramePhase3 = 0;
  std::int32_t FramePhase4 = 0;
  std::int32_t FramePhase5 = 0;
  std::int32_t FinishCount = 0;
  Generator Rand;
};

// The one program-wide instance the game runs on.
State& ProgramState();

// One row of the lane table: the components and the phase variable a lane binds.
struct Lane {
  vcl::TTimer* Timer;
  vcl::TImage* Runner;
  vcl::TLabel* Place;
  std::int32_t* FramePhase;
};
using LaneTable = std::array<Lane, LaneCount>;

// What every lane shares: the two running frames and the finish marker.
struct Course {
  const vcl::TImage* FrameA;  // Cab1
  const vcl::TImage* FrameB;  // Cab2
  const vcl::TPanel* Finish;  // its Left is the finish line
};

// A lane's timer fired: new pace, move, next frame, and the finish test, in that order.
void RunnerStep(const Lane& lane, const Course& course, State& state);
// Start/restart: every timer on, every runner back at the start, the count at zero.
void StartRestart(const LaneTable& lanes, State& state);
// Window creation: every lane's frame phase to 1.
void SetFramePhases(State& state);

}  // namespace race
