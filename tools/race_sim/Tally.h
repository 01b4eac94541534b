// The --races table: how often each lane took each place, and its mean race time. The
// benchmark writes the plain model's races with it too, to compare the two tables.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

namespace race_sim {

struct Tally {
  long long done = 0;
  long long places[5][5] = {};  // [lane][place - 1]
  long long totalMs[5] = {};

  // A lane finished in `place` (1 to 5), `ms` after its race's press.
  void Finished(int lane, int place, long long ms) {
    ++places[lane][place - 1];
    totalMs[lane] += ms;
  }
};

// The table's text, a line for the head and one per lane; a run stopped by `signal` says so in
// its head.
inline std::string TallyText(const Tally& tally, long long requested, int signal) {
  std::string text = "races=" + std::to_string(tally.done);
  if (signal)
    text += std::string(" partial: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
            " after " + std::to_string(tally.done) + " of " + std::to_string(requested);
  text += "\nlane      1st      2nd      3rd      4th      5th   mean_ms\n";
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
    text += row;
    text += '\n';
  }
  return text;
}

}  // namespace race_sim
