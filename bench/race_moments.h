// The moments of the game's races, for the floors that the benchmarks run beside the game: races
// back to back from program start, each pressed the millisecond after the last finish, as the
// benchmark's game is, from the plain model of the rules. Each moment holds the steps that it
// shows, which a floor shows in one wake-up of its own, as the game does.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/race_model.h"

namespace bench {

struct RaceMoment {
  std::int64_t at;  // ms from the first press
  bool press;       // a race begins here: every runner back at the start
  std::vector<model::Step> steps;
};

inline std::vector<RaceMoment> RaceMoments(int races) {
  model::Race race;
  std::vector<RaceMoment> moments;
  for (int i = 0; i < races; ++i) {
    const std::int64_t start = race.now + (i > 0 ? 1 : 0);
    race.Press(start);
    moments.push_back({start, true, {}});
    for (int finished = 0; finished < 5;) {
      auto lane = race.Next();
      if (!lane) break;
      const model::Step step = race.Fire(*lane);
      if (moments.back().at != step.time || moments.back().press)
        moments.push_back({step.time, false, {}});
      moments.back().steps.push_back(step);
      finished += !step.place.empty();
    }
  }
  return moments;
}

}  // namespace bench
