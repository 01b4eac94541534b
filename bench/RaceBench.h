// Real races on the game's clock against their replays on the virtual clock, with the figures
// that say how faithfully the clock keeps the race's pace: what `make bench` measures on every
// backend. Platform-free: it drives the message loop through the component layer alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vcl/RealClock.h"

namespace bench {

using Trace = std::vector<std::string>;

struct PassFigures {
  std::vector<double> late;  // of each wake-up against the earliest due time it served, in ms
  std::vector<double> stretches;
  std::vector<double> afterRace;  // the session's `afterRace` reading after each race
  std::vector<Trace> traces;      // one a race, each beginning with its press
  std::vector<vcl::Milliseconds> presses;
  std::size_t wakeUps = 0, steps = 0;
  double wallS = 0, cpuPct = -1, processCpuPct = -1, paintedPerWakeUp = 0;
  int replayEqual = 0;
};

struct SessionFigures {
  PassFigures idle, busy;
  int stalls = 0;
  std::string waker;
};

struct SessionOptions {
  int races = 5, busyRaces = 5;
  bool shown = true;  // hidden, the same wake-ups and steps cost no painting
  // The CPU time of the calling thread in seconds, where the platform tells it; empty: not
  // measured here.
  std::function<double()> threadCpuSeconds;
  // The same of the whole process, threads of the platform's own included (Qt's reader of the
  // X server's replies); read in the idle pass only, where no busy thread of ours runs.
  std::function<double()> processCpuSeconds;
  // Read after every race (resident memory, say); empty: nothing read.
  std::function<double()> afterRace;
  // Told as each pass ("idle", "busy") begins and ends, for measures taken from outside.
  std::function<void(const char* pass, bool begins)> mark;
};

// Races on the application's clock: `races` back to back, each pressed as soon as the last
// ended, then `busyRaces` more with a busy thread on every core; then every race replayed on a
// virtual clock from the same press moments and compared step for step.
SessionFigures RunSession(const SessionOptions& options);

double Percentile(std::vector<double> values, double p);
double Median(std::vector<double> values);
double ShareOver(const std::vector<double>& values, double limit);  // in %
double Max(const std::vector<double>& values);

// The table of what the session measured, and the last line's fields that it knows.
void PrintSession(const SessionFigures& figures, unsigned cores);
std::string LastLineFields(const SessionFigures& figures);

}  // namespace bench
