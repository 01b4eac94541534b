#include "Races.h"

#include <csignal>
#include <utility>

#include "Output.h"
#include "Progress.h"
#include "Simulation.h"
#include "Tally.h"

namespace race_sim {
namespace {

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
      // The button's own click, which a native press ends in: the table is of the race's rules,
      // and a press through the platform cost more than the race (under Wine, a dozen calls
      // to its server). A trace presses as a person would, for its screenshot.
      sim.Clock.Input([&sim, &start] {
        start = sim.Clock.Now();
        sim.Form.Button1->Click();
      });
      int finished = 0;
      std::size_t live = sim.Clock.LiveTimers();
      while (finished < 5) {
        const vcl::TimerClient* fired = sim.Clock.FireNext();
        if (!fired) break;
        // A lane finishes by stopping its timer: only a step after which fewer run is looked at.
        const std::size_t running = std::exchange(live, sim.Clock.LiveTimers());
        if (live >= running) continue;
        int lane = sim.Lane(fired);
        if (lane < 0 || sim.Lanes[std::size_t(lane)].Timer->Enabled()) continue;
        tally.Finished(lane, std::stoi(sim.Lanes[std::size_t(lane)].Place->Caption()),
                       sim.Clock.Now() - start);
        ++finished;
      }
      ++tally.done;
      progress.Update(tally.done);
    }
  }
  const int stopped = gStopSignal;
  Out().Text(TallyText(tally, count, stopped).c_str());
  if (!Out().Finish()) return Out().Fail();
  return stopped ? 128 + stopped : kDone;
}

}  // namespace race_sim
