// Races back to back from program start, counted: how often each lane took each place.
#pragma once

namespace race_sim {

// Runs `count` races, or as many as finish before SIGINT or SIGTERM, and prints their table;
// returns the exit status.
int Races(long long count);

}  // namespace race_sim
