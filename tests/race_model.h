// A small reference model of the race rules, written apart from the production code, that
// tests and fuzzers compare the real program against.
#pragma once

#include <array>
#include <cstddef>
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
  char frame;           // 'A' or 'B'
  std::string place;    // empty unless this step finished the runner
  bool failed = false;  // no timer could be had: the rest of the step was skipped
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
    char shown = '-';  // the resting pose until the first step
    std::string label = "...";
  };

  // False when a timer could not be had: the rest of the press was skipped.
  bool Press(std::int64_t time) {
    now = time;
    for (Lane& lane : lanes)
      if (!lane.enabled) {
        lane.enabled = true;
        if (!Arm(lane)) return Fail();
      }
    for (Lane& lane : lanes) lane.left = 72;
    finishCount = 0;
    return true;
  }

  // The lane whose event comes next, if any.
  std::optional<std::size_t> Next() const {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      const Lane& l = lanes[i];
      if (!l.armed) continue;
      if (!best || l.due < lanes[*best].due ||
          (l.due == lanes[*best].due && l.started < lanes[*best].started))
        best = i;
    }
    return best;
  }

  Step Fire(std::size_t i) {
    Lane& lane = lanes[i];
    const int number = int(i) + 1;  // lanes count from 1
    now = lane.due;
    lane.due = now + lane.interval;  // the next period runs from this event
    lane.started = starts++;
    seed = seed * 134775813u + 1u;
    unsigned pace = 10 * (1 + unsigned((std::uint64_t(seed) * 9) >> 32));
    ++draws;
    if (pace != lane.interval) {
      lane.interval = pace;
      if (!Arm(lane)) {
        Fail();
        return Step{now, number, lane.interval, lane.left, lane.shown, "", true};
      }
    }
    lane.left += 10;
    lane.phase = lane.phase == 1 ? 2 : 1;
    lane.shown = lane.phase == 2 ? 'A' : 'B';
    Step step{now, number, lane.interval, lane.left, lane.shown, ""};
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
  std::optional<std::size_t> limit;  // live timers the system can give; none: no limit
  int errors = 0;

 private:
  // A fresh countdown, unless the system has no timer left to give.
  bool Arm(Lane& lane) {
    lane.armed = false;
    std::size_t live = 0;
    for (const Lane& l : lanes) live += l.armed;
    if (limit && live >= *limit) return false;
    lane.armed = true;
    lane.due = now + lane.interval;
    lane.started = starts++;
    return true;
  }
  bool Fail() {
    ++errors;
    return false;
  }
};

}  // namespace model
