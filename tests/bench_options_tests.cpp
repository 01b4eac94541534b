// The benchmarks' command lines: a misspelt option or a bad value is refused, never run as the
// defaults as though it had been understood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/Options.h"

namespace {

// Each row is parsed on its own and judged by the returned string, where empty means accepted; the
// parsed values are compared only then, so a refused row's 0 and false are fillers.
TEST(BenchOptions, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<const char*> args;
    bool accepted;
    int races;  // as parsed, where accepted
    bool hidden;
  };
  const Case cases[] = {
      {{}, true, 5, false},
      {{"--races", "2"}, true, 2, false},
      {{"--races", "2", "--hidden"}, true, 2, true},
      {{"--racez", "2"}, false, 0, false},
      {{"--races"}, false, 0, false},
      {{"--races", "x"}, false, 0, false},
      {{"--races", "2x"}, false, 0, false},
      {{"--races", "0"}, false, 0, false},
      {{"--races", "99999999999"}, false, 0, false},
      {{"-races", "2"}, false, 0, false},
      {{"2"}, false, 0, false},
  };
  for (const Case& c : cases) {
    // Set anew for each row, so nothing carries over; the row without arguments expects this 5
    // back untouched.
    int races = 5;
    bool hidden = false;
    // Stands in the program name's place, so that a lone "2" is tested as an argument.
    std::vector<const char*> argv{"bench"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string error = bench::ParseOptions(
        int(argv.size()), argv.data(), {{"--races", &races, 1}, {"--hidden", nullptr, 0, &hidden}});
    std::string shown;
    for (const char* arg : c.args) shown += std::string(arg) + " ";
    EXPECT_EQ(error.empty(), c.accepted) << shown << ": " << error;
    if (c.accepted) {
      EXPECT_EQ(races, c.races) << shown;
      EXPECT_EQ(hidden, c.hidden) << shown;
    }
  }
  // The targets are null here, so the usage text has to come from the entries without touching a
  // target.
  EXPECT_EQ(bench::Usage("bench", {{"--races", nullptr, 1}, {"--hidden", nullptr}}),
            "usage: bench [--races] [--hidden]\n");
}

}  // namespace
