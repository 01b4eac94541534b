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

#include "vcl/Dispatch.h"
#include "vcl/Input.h"
#include "window/Unit1.h"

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
  struct LaneView {
    vcl::TTimer* timer;
    vcl::TImage* runner;
    vcl::TLabel* place;
  };

  Simulation()
      : Form(nullptr),
        LaneViews{{{Form.Timer1, Form.Image1, Form.Label1},
                   {Form.Timer2, Form.Image2, Form.Label2},
                   {Form.Timer3, Form.Image3, Form.Label3},
                   {Form.Timer4, Form.Image4, Form.Label4},
                   {Form.Timer5, Form.Image5, Form.Label5}}} {}

  const std::array<LaneView, 5>& Lanes() const { return LaneViews; }

  int Lane(const vcl::TimerClient* fired) const {
    for (int i = 0; i < race::LaneCount; ++i)
      if (fired == LaneViews[i].timer) return i;
    return -1;
  }

  bool AnyRunning() const {
    return std::any_of(LaneViews.begin(), LaneViews.end(),
                       [](const LaneView& lane) { return lane.timer->Enabled(); });
  }

  void Press() { vcl::MouseClick(*Form.Button1); }

  // Fires the next timer; returns its lane, or -1 when it was none of the lanes'.
  int Step() { return Lane(Clock.FireNext()); }

  char Frame(int lane) const {
    const vcl::TPicture& shown = Lanes()[lane].runner->Picture();
    if (shown == Form.Cab1->Picture()) return 'A';
    if (shown == Form.Cab2->Picture()) return 'B';
    return '-';
  }

  std::string Labels() const {
    std::string out;
    for (const LaneView& lane : Lanes()) out += (out.empty() ? "" : ",") + lane.place->Caption();
    return out;
  }

  vcl::VirtualClock Clock;
  vcl::ScopedTimerService UseClock{Clock};
  TForm1 Form;

 private:
  std::array<LaneView, 5> LaneViews;
};

void PrintStep(Simulation& sim, int lane) {
  if (lane < 0) return;
  const auto& view = sim.Lanes()[lane];
  std::printf("%lld step lane=%d interval=%u left=%d frame=%c", (long long)sim.Clock.Now(),
              lane + 1, view.timer->Interval(), view.runner->Left(), sim.Frame(lane));
  if (!view.timer->Enabled()) std::printf(" place=%s", view.place->Caption().c_str());
  std::printf("\n");
}

int Trace(const Options& options) {
  Simulation sim;
  std::vector<vcl::Milliseconds> presses = options.presses;
  std::stable_sort(presses.begin(), presses.end());
  vcl::Milliseconds last = 0;
  auto stepWhile = [&](auto due) {
    while (auto next = sim.Clock.NextDue()) {
      if (!due(*next)) break;
      PrintStep(sim, sim.Step());
      last = sim.Clock.Now();
    }
  };
  for (vcl::Milliseconds at : presses) {
    if (options.until && at > *options.until) break;
    stepWhile([at](vcl::Milliseconds due) { return due < at; });  // presses come first
    sim.Clock.RunBefore(at);
    std::printf("%lld press\n", (long long)at);
    sim.Press();
    last = at;
  }
  if (options.until) {
    stepWhile([&](vcl::Milliseconds due) { return due <= *options.until; });
    last = *options.until;
  } else {
    stepWhile([&](vcl::Milliseconds) { return sim.AnyRunning(); });
  }
  std::printf("%lld end labels=%s\n", (long long)last, sim.Labels().c_str());
  return 0;
}

int Races(long long count) {
  Simulation sim;
  long long places[5][5] = {};
  double totalTime[5] = {};
  for (long long race = 0; race < count; ++race) {
    vcl::Milliseconds start = sim.Clock.Now();
    sim.Press();
    int finished = 0;
    while (finished < 5 && sim.Clock.NextDue()) {
      int lane = sim.Step();
      if (lane < 0 || sim.Lanes()[lane].timer->Enabled()) continue;
      int place = std::stoi(sim.Lanes()[lane].place->Caption());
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
