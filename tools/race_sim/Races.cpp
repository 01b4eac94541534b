#include "Races.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "Output.h"
#include "Progress.h"
#include "Simulation.h"

namespace race_sim {
namespace {

// How often each lane took each place, over the races finished so far.
struct Tally {
  long long done = 0;
  long long places[5][5] = {};  // [lane][place - 1]
  long long totalMs[5] = {};
};

// The --races table; a run stopped by `signal` says so on its first line.
void PrintTally(const Tally& tally, long long requested, int signal) {
  std::string head = "races=" + std::to_string(tally.done);
  if (signal)
    head += std::string(" partial: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
            " after " + std::to_string(tally.done) + " of " + std::to_string(requested);
  Out().Line(head);
  Out().Line("lane      1st      2nd      3rd      4th      5th   mean_ms");
  for (int lane = 0; lane < 5; ++lane) {
    char row[160];
    int n = std::snprintf(row, sizeof row, "%4d", lane + 1);
    for (int place = 0; place < 5; ++place)
      n += std::snprintf(row + n, sizeof row - std::size_t(n), " %8lld", tally.places[lane][place]);
    if (tally.done > 0)
      std::snprintf(row + n, sizeof row - std::size_t(n), " %9.1f",
                    double(tally.totalMs[lane]) / double(tally.done));
    else
      std::snprintf(row + n, sizeof row - std::size_t(n), " %9s", "-");
    Out().Line(row);
  }
}

// Set by SIGINT or SIGTERM, read between races.
volatile std::sig_atomic_t gStopSignal = 0;

// Once only: a second Ctrl-C, for whoever will not wait for the race in hand, ends at once.
void StopBetweenRaces(int signal) {
  gStopSignal = signal;
  std::signal(signal, SIG_DFL);
}

}  // namespace

int Races(long long count) {
  Simulation sim;
  Tally tally;
  std::signal(SIGINT, StopBetweenRaces);
  std::signal(SIGTERM, StopBetweenRaces);
  {
    Progress progress(count, sim.Harness->IsTerminal(stderr));
    while (tally.done < count && !gStopSignal) {
      vcl::Milliseconds start = 0;
      sim.Clock.Input([&sim, &start] {
        start = sim.Clock.Now();
        sim.Press();
      });
      int finished = 0;
      while (finished < 5 && sim.Clock.NextDue()) {
        int lane = sim.Step();
        if (lane < 0 || sim.Lanes[std::size_t(lane)].Timer->Enabled()) continue;
        int place = std::stoi(sim.Lanes[std::size_t(lane)].Place->Caption());
        ++tally.places[lane][place - 1];
        tally.totalMs[lane] += sim.Clock.Now() - start;
        ++finished;
      }
      ++tally.done;
      progress.Update(tally.done);
    }
  }
  const int stopped = gStopSignal;
  PrintTally(tally, count, stopped);
  if (!Out().Finish()) return Out().Fail();
  return stopped ? 128 + stopped : kDone;
}

}  // namespace race_sim
