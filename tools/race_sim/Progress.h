// A long run's progress, on stderr only when it is a terminal, redrawn in place twice a second
// and erased at the end, so that what stays on the screen is the run's own output.
#pragma once

#include <chrono>
#include <string>

namespace race_sim {

class Progress {
 public:
  // `shown`: on a terminal, which only the platform can tell.
  Progress(long long total, bool shown);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(long long done);

 private:
  using Clock = std::chrono::steady_clock;

  const long long FTotal;
  const bool FShown;
  bool FDrawn = false;
  const Clock::time_point FStart = Clock::now();
  Clock::time_point FLastDrawn = FStart;
};

}  // namespace race_sim
