/*
 * Replays the presses in time order on the virtual clock, firing the timers due between them, then
 * prints the end line. The screenshot comes last, and only once the trace has been flushed without
 * error.
 */
#include "Traces.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Output.h"
#include "Simulation.h"

namespace race_sim {
namespace {

// The picture is encoded in memory and written here, so that a failure names the system's
// reason (a full disk, a missing folder) rather than the encoder's.
int WriteScreenshot(vcl::THarness& harness, const vcl::TPicture& picture, const std::string& file) {
  int error = 0;
  std::string png;
  try {
    png = harness.EncodePng(picture);
  } catch (const std::exception&) {
    error = EIO;
  }
  std::FILE* out = nullptr;
  if (!error && !(out = std::fopen(file.c_str(), "wb"))) error = errno;
  if (!error && std::fwrite(png.data(), 1, png.size(), out) != png.size())
    error = errno ? errno : EIO;
  if (!error && std::fflush(out) != 0) error = errno ? errno : EIO;
  // Closes the file even after a failed write, but keeps the first error as the reason.
  if (out && std::fclose(out) != 0 && !error) error = errno ? errno : EIO;
  if (!error) return kDone;
  std::fprintf(stderr, "%s: cannot write the screenshot to %s: %s\n", ProgramName(), file.c_str(),
               std::strerror(error));
  return kCannotWrite;
}

}  // namespace

int Trace(const Options& options) {
  Simulation sim([](const std::string& line) { Out().Line(line); });
  std::vector<vcl::Milliseconds> presses = options.presses;
  std::stable_sort(presses.begin(), presses.end());
  vcl::Milliseconds last = 0;
  // Fires timers while `due` accepts the next one's time; stops too once the output has failed, as
  // further lines would not be written.
  auto stepWhile = [&](auto due) {
    while (auto next = sim.Clock.NextDue()) {
      if (!due(*next) || Out().Failed()) break;
      sim.Step();
      last = sim.Clock.Now();
    }
  };
  for (vcl::Milliseconds at : presses) {
    // Strictly before: with a press at 500, a timer due at 500 is left unfired here.
    stepWhile([at](vcl::Milliseconds due) { return due < at; });
    sim.Clock.InputAt(at, [&sim] { sim.Press(); });
    last = at;
  }
  if (options.until) {
    stepWhile([&](vcl::Milliseconds due) { return due <= *options.until; });
    // The trace ends at the --until time, even if the last step came earlier.
    last = *options.until;
  } else {
    stepWhile([&](vcl::Milliseconds) { return sim.AnyRunning(); });
  }
  Out().Line(sim.Trace->End(last));
  if (!Out().Finish()) return Out().Fail();
  return options.screenshot
             ? WriteScreenshot(*sim.Harness, sim.Harness->Render(sim.Form), *options.screenshot)
             : kDone;
}

}  // namespace race_sim
