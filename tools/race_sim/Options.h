// race-sim's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vcl/TimerService.h"

namespace race_sim {

// Ample for any replay, and far inside the clock's range.
constexpr vcl::Milliseconds kLatestTime = 365LL * 24 * 60 * 60 * 1000;
// No bound anyone would wait for: a long run shows its progress and stops with its results at
// Ctrl-C. This one only keeps every count and every sum of race times exact.
constexpr long long kMostRaces = 1000000000000LL;

struct Options {
  std::vector<vcl::Milliseconds> presses;
  std::optional<vcl::Milliseconds> until;
  std::optional<long long> races;
  std::optional<std::string> screenshot;
  bool help = false, version = false;
};

// Returns an error message, or nothing when the arguments are good.
std::optional<std::string> Parse(int argc, char** argv, Options& options);
// Says what was wrong, and how to call race-sim, on stderr; returns the exit status.
int BadArguments(const std::string& message);
// --help's text, on stdout.
void PrintHelp();

}  // namespace race_sim
