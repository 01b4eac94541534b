// race-sim: the real TForm1, offscreen and never shown, run on the virtual clock.
//
//   race-sim [--press MS]... [--until MS]   a trace of every press and step
//   race-sim --races N                      N races back to back: places and race times
#include <QByteArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Trace.h"
#include "vcl/Dispatch.h"
#include "vcl/Input.h"

namespace {

constexpr const char* kUsage =
    "usage: race-sim [--press MS]... [--until MS]\n"
    "       race-sim --races N\n";

struct Options {
  std::vector<vcl::Milliseconds> presses;
  std::optional<vcl::Milliseconds> until;
  std::optional<long long> races;
};

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "race-sim: %s\n%s", message.c_str(), kUsage);
  return 2;
}

std::optional<long long> Number(const char* text) {
  long long value = 0;
  const char* end = text + std::char_traits<char>::length(text);
  auto [last, error] = std::from_chars(text, end, value);
  if (error != std::errc() || last != end || text == end || value < 0) return std::nullopt;
  return value;
}

// Returns an error message, or nothing when the arguments are good.
std::optional<std::string> Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option != "--press" && option != "--until" && option != "--races")
      return "unknown option '" + option + "'";
    if (i + 1 >= argc) return option + " needs a number";
    std::optional<long long> value = Number(argv[++i]);
    if (!value) return option + " takes a whole number of 0 or more, not '" + argv[i] + "'";
    if (option == "--press") options.presses.push_back(*value);
    if (option == "--until") options.until = *value;
    if (option == "--races") {
      if (*value < 1) return "--races needs at least 1";
      options.races = *value;
    }
  }
  if (options.races && (!options.presses.empty() || options.until)) return "--races goes alone";
  return std::nullopt;
}

class Simulation {
 public:
  explicit Simulation(bool traced)
      : Form(nullptr), Trace(Form, Clock, [traced](const std::string& line) {
          if (traced) Print(line);
        }) {}

  static void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

  int Lane(const vcl::TimerClient* fired) const {
    for (int i = 0; i < race::LaneCount; ++i)
      if (fired == Timers[std::size_t(i)]) return i;
    return -1;
  }

  bool AnyRunning() const {
    return std::any_of(Timers.begin(), Timers.end(), [](auto* timer) { return timer->Enabled(); });
  }

  void Press() { vcl::MouseClick(*Form.Button1); }

  // Fires the next timer; returns its lane, or -1 when it was none of the lanes'.
  int Step() { return Lane(Clock.FireNext()); }

  vcl::VirtualClock Clock;
  vcl::ScopedTimerService UseClock{Clock};
  TForm1 Form;
  trace::Recorder Trace;
  const std::array<vcl::TTimer*, race::LaneCount> Timers{Form.Timer1, Form.Timer2, Form.Timer3,
                                                         Form.Timer4, Form.Timer5};
  const std::array<vcl::TLabel*, race::LaneCount> Places{Form.Label1, Form.Label2, Form.Label3,
                                                         Form.Label4, Form.Label5};
};

int Trace(const Options& options) {
  Simulation sim(true);
  std::vector<vcl::Milliseconds> presses = options.presses;
  std::stable_sort(presses.begin(), presses.end());
  vcl::Milliseconds last = 0;
  auto stepWhile = [&](auto due) {
    while (auto next = sim.Clock.NextDue()) {
      if (!due(*next)) break;
      sim.Step();
      last = sim.Clock.Now();
    }
  };
  for (vcl::Milliseconds at : presses) {
    if (options.until && at > *options.until) break;
    sim.Clock.RunBefore(at);  // timers due at the press's instant come after it
    sim.Press();
    last = at;
  }
  if (options.until) {
    stepWhile([&](vcl::Milliseconds due) { return due <= *options.until; });
    last = *options.until;
  } else {
    stepWhile([&](vcl::Milliseconds) { return sim.AnyRunning(); });
  }
  Simulation::Print(sim.Trace.End(last));
  return 0;
}

int Races(long long count) {
  Simulation sim(false);
  long long places[5][5] = {};
  double totalTime[5] = {};
  for (long long race = 0; race < count; ++race) {
    vcl::Milliseconds start = sim.Clock.Now();
    sim.Press();
    int finished = 0;
    while (finished < 5 && sim.Clock.NextDue()) {
      int lane = sim.Step();
      if (lane < 0 || sim.Timers[std::size_t(lane)]->Enabled()) continue;
      int place = std::stoi(sim.Places[std::size_t(lane)]->Caption());
      ++places[lane][place - 1];
      totalTime[lane] += double(sim.Clock.Now() - start);
      ++finished;
    }
  }
  std::printf("races=%lld\n", count);
  std::printf("lane      1st      2nd      3rd      4th      5th   mean_ms\n");
  for (int lane = 0; lane < 5; ++lane) {
    std::printf("%4d", lane + 1);
    for (int place = 0; place < 5; ++place) std::printf(" %8lld", places[lane][place]);
    std::printf(" %9.1f\n", totalTime[lane] / double(count));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto error = Parse(argc, argv, options)) return BadArguments(*error);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  int qtArgc = 1;
  vcl::TApplication application(qtArgc, argv);
  application.Initialize();
  vcl::SetErrorDisplay([](const vcl::String& message) {
    std::fprintf(stderr, "race-sim: error shown: %s\n", message.c_str());
  });
  return options.races ? Races(*options.races) : Trace(options);
}
