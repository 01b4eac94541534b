// The yardstick of race-sim's speed: the plain model of the rules (tests/race_model.h, five
// lanes in an array, the earliest due then the first started, the same generator) raced back
// to back as `race-sim --races` races them, each pressed just after the last ended, and counted
// in race-sim's own table, so that the two tables can be compared byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "tests/race_model.h"
#include "tools/race_sim/Tally.h"

namespace bench {

inline race_sim::Tally PlainModelRaces(long long count) {
  model::Race race;
  race_sim::Tally tally;
  for (bool fired = false; tally.done < count; ++tally.done) {
    // Input comes after the countdowns of the moment it arrives at: at the next millisecond.
    const std::int64_t start = race.now + (fired ? 1 : 0);
    race.Press(start);
    for (int finished = 0; finished < 5;) {
      auto lane = race.Next();
      if (!lane) break;
      const model::Step step = race.Fire(*lane);
      fired = true;
      if (step.place.empty()) continue;
      tally.Finished(int(*lane), std::stoi(step.place), step.time - start);
      ++finished;
    }
  }
  return tally;
}

}  // namespace bench
