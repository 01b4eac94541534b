/*
 * Redraws one status line on stderr, estimating the time left from the mean speed since the start,
 * and wipes it on destruction if it was ever drawn.
 */
#include "Progress.h"

#include <cmath>
#include <cstdio>

#include "Output.h"

namespace race_sim {
namespace {

// Rounds to whole seconds before choosing the units: 59.6 gives "1 min 0 s", 3725 gives "1 h 2
// min".
std::string Duration(double seconds) {
  long long s = std::llround(seconds);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

}  // namespace

Progress::Progress(long long total, bool shown) : FTotal(total), FShown(shown) {}

Progress::~Progress() {
  if (FDrawn) std::fputs("\r\033[K", stderr);
}

void Progress::Update(long long done) {
  if (!FShown) return;
  auto now = Clock::now();
  if (now - FLastDrawn < std::chrono::milliseconds(500)) return;
  FLastDrawn = now;
  double seconds = std::chrono::duration<double>(now - FStart).count();
  // No finished race would mean a rate of 0, which the estimate divides by.
  if (done == 0 || seconds <= 0) return;
  double rate = double(done) / seconds;
  std::fprintf(stderr, "\r%s: %lld of %lld races, %.0f races/s, %s left\033[K", ProgramName(), done,
               FTotal, rate, Duration(double(FTotal - done) / rate).c_str());
  std::fflush(stderr);
  FDrawn = true;
}

}  // namespace race_sim
