// A small reference model of the race rules, written apart from the production code, that
// tests and fuzzers compare the real program against.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace model {

struct Step {
  std::int64_t time;
  int lane;  // 1 .. 5
  unsigned interval;
  int left;
  char frame;         // 'A' or 'B'
  std::string place;  // empty unless this step finished the runner
  bool operator==(const Step&) const = default;
};

class Race {
 public:
  struct Lane {
    bool enabled = false;
    bool armed = false;
    std::int64_t due = 0;
    std::uint64_t started = 0;
    unsigned interval = 1000;
    int left = 72;
    int phase = 1;
    std::string label = "...";
  };

  void Press(std::int64_t time) {
    now = time;
    for (Lane& lane : lanes)
      if (!lane.enabled) {
        lane.enabled = true;
        Arm(lane);
      }
    for (Lane& lane : lanes) lane.left = 72;
    finishCount = 0;
  }

  // The lane whose event comes next, if any.
  std::optional<int> Next() const {
    std::optional<int> best;
    for (int i = 0; i < 5; ++i) {
      const Lane& l = lanes[i];
      if (!l.armed) continue;
      if (!best || l.due < lanes[*best].due ||
          (l.due == lanes[*best].due && l.started < lanes[*best].started))
        best = i;
    }
    return best;
  }

  Step Fire(int i) {
    Lane& lane = lanes[i];
    now = lane.due;
    Arm(lane);  // the next period runs from this event
    seed = seed * 134775813u + 1u;
    unsigned pace = 10 * (1 + unsigned((std::uint64_t(seed) * 9) >> 32));
    ++draws;
    if (pace != lane.interval) {
      lane.interval = pace;
      Arm(lane);
    }
    lane.left += 10;
    lane.phase = lane.phase == 1 ? 2 : 1;
    Step step{now, i + 1, lane.interval, lane.left, lane.phase == 2 ? 'A' : 'B', ""};
    if (lane.left >= 857) {
      lane.enabled = lane.armed = false;
      lane.label = step.place = std::to_string(++finishCount);
    }
    return step;
  }

  // Runs every event due at or before `until`.
  std::vector<Step> RunUntil(std::int64_t until) {
    std::vector<Step> steps;
    while (auto i = Next()) {
      if (lanes[*i].due > until) break;
      steps.push_back(Fire(*i));
    }
    if (until > now) now = until;
    return steps;
  }

  std::array<Lane, 5> lanes;
  std::int64_t now = 0;
  std::uint32_t seed = 0;
  std::uint64_t draws = 0;
  std::uint64_t starts = 0;
  int finishCount = 0;

 private:
  void Arm(Lane& lane) {
    lane.armed = true;
    lane.due = now + lane.interval;
    lane.started = starts++;
  }
};

}  // namespace model
