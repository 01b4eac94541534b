// The floor of race-sim's speed: the rules and nothing else, five lanes in one array and one
// loop, no component, clock or text between them. Raced back to back as `race-sim --races`
// races them (each pressed the millisecond after the last finish) and counted in race-sim's own
// table, so that the tables can be compared byte for byte.
#pragma once

#include <array>
#include <cstdint>

#include "tools/race_sim/Tally.h"

namespace bench {

inline race_sim::Tally PlainLoopRaces(long long count) {
  struct Lane {
    std::int64_t due = 0;
    std::uint64_t started = 0;  // ties of one due time go to the countdown started first
    unsigned interval = 1000;
    int left = 72;
    int phase = 1;
    bool running = false;
  };
  std::array<Lane, 5> lanes{};
  std::uint32_t seed = 0;
  std::int64_t now = 0;
  std::uint64_t starts = 0;
  race_sim::Tally tally;
  for (; tally.done < count; ++tally.done) {
    // Input comes after the countdowns of the moment it arrives at: at the next millisecond.
    const std::int64_t start = tally.done > 0 ? now + 1 : now;
    now = start;
    for (Lane& lane : lanes)
      if (!lane.running) {
        lane.running = true;
        lane.due = now + lane.interval;
        lane.started = starts++;
      }
    for (Lane& lane : lanes) lane.left = 72;
    for (int finished = 0; finished < 5;) {
      std::size_t next = 5;
      for (std::size_t i = 0; i < 5; ++i) {
        const Lane& l = lanes[i];
        if (l.running && (next == 5 || l.due < lanes[next].due ||
                          (l.due == lanes[next].due && l.started < lanes[next].started)))
          next = i;
      }
      Lane& lane = lanes[next];
      now = lane.due;
      seed = seed * 134775813u + 1u;
      const unsigned pace = 10 * (1 + unsigned((std::uint64_t(seed) * 9) >> 32));
      // The next period runs from this step, under the new pace if it is one.
      lane.interval = pace;
      lane.due = now + pace;
      lane.started = starts++;
      lane.left += 10;
      lane.phase = lane.phase == 1 ? 2 : 1;
      if (lane.left < 857) continue;
      lane.running = false;
      tally.Finished(int(next), ++finished, now - start);
    }
  }
  return tally;
}

}  // namespace bench
