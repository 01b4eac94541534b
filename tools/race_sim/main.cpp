// race-sim: the real TForm1, offscreen and never shown, run on the virtual clock. The same
// source on every platform: what it asks of one goes through the component layer.
#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Options.h"
#include "Output.h"
#include "Races.h"
#include "Simulation.h"
#include "Traces.h"
#include "vcl/Dispatch.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  using namespace race_sim;
#ifdef _WIN32
  // A trace is the same bytes on every system: its lines end in LF alone.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  SetProgramName(argc > 0 ? argv[0] : nullptr);
#ifdef SIGPIPE
  // A closed pipe is a write error, EPIPE, that Output tells from the others: not a signal to
  // die of before the output is flushed and the reason known.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // With no standard output at all, whatever the platform opened next would receive the trace.
  struct stat status {};
  if (fstat(fileno(stdout), &status) != 0) {
    std::fprintf(stderr, "%s: cannot write the output: %s\n", ProgramName(), std::strerror(errno));
    return kCannotWrite;
  }
  Options options;
  if (auto error = Parse(argc, argv, options)) return BadArguments(*error);
  if (options.help || options.version) {
    if (options.help)
      PrintHelp();
    else
      Out().Line(std::string("race-sim ") + VIRDALON_VERSION);
    return Out().Finish() ? kDone : Out().Fail();
  }

  // Always offscreen: race-sim never needs a display, and draws 940 x 536 whatever scale the
  // environment asks for. Where no window can be made at all (on Windows without a window
  // station), the layer says why.
  try {
    int appArgc = 1;
    vcl::TApplication application(appArgc, argv, vcl::TApplication::Mode::Offscreen);
    application.Initialize();
    const int replayed = options.races ? Races(*options.races) : Trace(options);
    return replayed == kDone && Simulation::ErrorShown() ? kFailed : replayed;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), error.what());
    return kFailed;
  }
}
