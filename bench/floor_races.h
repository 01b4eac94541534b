// The floors of a race's CPU on Qt: the game's moments (race_moments.h) met by a program with no
// layer of ours, each in a wake-up of its own on a precise timer, `show` doing what the floor
// does at each (nothing, for waking alone). Once the window has painted its first frame, the
// races run; then the program prints its CPU over them, on the lines that bench-virdalon reads,
// and ends.
#pragma once

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "race_moments.h"

namespace bench {

// `--races N` among the arguments: the number, or 0 where it is absent.
inline int FloorRaces(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--races") == 0) return std::max(1, std::atoi(argv[i + 1]));
  return 0;
}

inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class FloorRun {
 public:
  using Show = std::function<void(const RaceMoment&)>;
  FloorRun(int races, Show show) : FMoments(RaceMoments(races)), FShow(std::move(show)) {}

  // After the first frame and a moment for the start-up's last work to settle.
  void StartSoon() {
    QTimer::singleShot(500, [this] {
      FStart = Clock::now();
      FCpu = ProcessCpuSeconds();
      Next();
    });
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Next() {
    if (FNext == FMoments.size()) {
      const double wall = std::chrono::duration<double>(Clock::now() - FStart).count();
      std::printf("floor cpu_pct=%.3f wall_s=%.2f wakeups=%zu\n",
                  100.0 * (ProcessCpuSeconds() - FCpu) / wall, wall, FWakeUps);
      std::fflush(stdout);
      QApplication::exit(0);
      return;
    }
    const auto due = FStart + std::chrono::milliseconds(FMoments[FNext].at);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    QTimer::singleShot(std::max<int>(0, int(wait.count())), Qt::PreciseTimer, [this] {
      ++FWakeUps;
      FShow(FMoments[FNext++]);
      Next();
    });
  }

  std::vector<RaceMoment> FMoments;
  Show FShow;
  std::size_t FNext = 0, FWakeUps = 0;
  Clock::time_point FStart;
  double FCpu = 0;
};

}  // namespace bench
