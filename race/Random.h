// The run-time library's random generator, which the pace of every lane is drawn from:
// a linear congruential generator on one 32-bit seed that starts at 0 and is never reseeded,
// so that every run of the program sees the same sequence of draws.
#pragma once

#include <cstdint>

namespace race {

class Generator {
 public:
  // A draw in 0 .. range-1: advances the seed, then takes the high half of seed * range.
  int Random(int range) {
    RandSeed = RandSeed * 134775813u + 1u;
    return int((std::uint64_t(RandSeed) * std::uint32_t(range)) >> 32);
  }

  std::uint32_t RandSeed = 0;
};

}  // namespace race
