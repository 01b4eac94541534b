// bench-races: the races of RaceBench.h on whatever backend the build has, printing the table
// and the last line's fields it can measure itself. On Windows, bench/wine-bench.sh adds what
// only the host can see: the CPU of the game and of Wine's server, and how soon the game's
// window is up.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Options.h"
#include "RaceBench.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  bench::SessionOptions options;
  bool waitAtMarks = false;
  bool hidden = false;
  if (!bench::ParseOrSay("bench-races", argc, argv,
                         {{"--races", &options.races, 1},
                          {"--busy-races", &options.busyRaces, 0},
                          {"--hidden", nullptr, 0, &hidden},
                          {"--wait-at-marks", nullptr, 0, &waitAtMarks}}))
    return 2;
  options.shown = !hidden;
  // The moments at which bench/wine-bench.sh reads the CPU that the game and Wine have used.
  // With --wait-at-marks each waits for a line on the input, which the script gives once it has
  // read the CPU, so that no pass's work is counted in another's.
  options.mark = [waitAtMarks](const char* pass, bool begins) mutable {
    std::printf("pass %s %s\n", pass, begins ? "begins" : "ends");
    std::fflush(stdout);
    char line[16];
    if (waitAtMarks && !std::fgets(line, sizeof line, stdin)) waitAtMarks = false;  // input ended
  };
  int appArgc = 1;
  vcl::TApplication application(appArgc, argv);
  try {
    application.Initialize();
    bench::SessionFigures figures = bench::RunSession(options);
    bench::PrintSession(figures, std::max(1u, std::thread::hardware_concurrency()));
    std::printf("%s replay_equal=%d/%zu replay_equal_busy=%d/%zu\n",
                bench::LastLineFields(figures).c_str(), figures.idle.replayEqual,
                figures.idle.traces.size(), figures.busy.replayEqual, figures.busy.traces.size());
    std::fflush(stdout);
    return 0;
  } catch (const std::exception& error) {
    // Said and ended here: under Wine an exception that leaves main hangs the process.
    std::fprintf(stderr, "bench-races: %s\n", error.what());
    return 1;
  }
}
