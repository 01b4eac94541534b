// race-sim: the real TForm1, offscreen and never shown, run on the virtual clock. The same
// source on every platform: what it asks of one goes through the component layer.
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Trace.h"
#include "vcl/Dispatch.h"
#include "vcl/Forms.h"
#include "vcl/Harness.h"

namespace {

// Ample for any replay, and far inside the clock's range.
constexpr vcl::Milliseconds kLatestTime = 365LL * 24 * 60 * 60 * 1000;
// No bound anyone would wait for: a long run shows its progress and stops with its results at
// Ctrl-C. This one only keeps every count and every sum of race times exact.
constexpr long long kMostRaces = 1000000000000LL;

constexpr const char* kUsage =
    "usage: race-sim [--press MS]... [--until MS] [--screenshot FILE]\n"
    "       race-sim --races N\n";

constexpr const char* kHelp =
    "Replays races of Virdalon on a virtual clock, through the game's real window drawn\n"
    "offscreen, and prints what happens. Every run of the same arguments prints the same.\n"
    "\n"
    "  --press MS         press the start button MS ms after the program starts (repeatable)\n"
    "  --until MS         stop the clock at MS ms; without it, the replay runs until no runner\n"
    "                     runs\n"
    "  --screenshot FILE  then write the window as it stands, 940 x 536, as PNG\n"
    "  --races N          N races back to back from program start: how often each lane took\n"
    "                     each place, and its mean race time; N up to 10^12, for there is\n"
    "                     no need to wait: on a terminal the run shows its progress, and\n"
    "                     Ctrl-C (SIGINT) or SIGTERM ends it with the table of the races\n"
    "                     finished so far, marked partial\n"
    "  -h, --help         this text\n"
    "  --version          the version\n"
    "\n"
    "Times are whole milliseconds from 0 to 31536000000 (a year).\n"
    "A trace has a line per event: 'T press', 'T step lane=L interval=I left=X frame=A|B'\n"
    "(with ' place=P' on the step that finishes a runner), and last 'T end labels=...'.\n"
    "\n"
    "Exit status: 0 done, 1 the output or the screenshot could not be written,\n"
    "2 bad arguments, 130 or 143 a --races run ended by SIGINT or SIGTERM.\n";

enum Exit { kDone = 0, kCannotWrite = 1, kBadArguments = 2 };

// Standard output whose every failure is noticed: a full disk, a closed or broken pipe.
class Output {
 public:
  void Line(const std::string& text) {
    if (FError) return;
    if (std::fputs(text.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF) FError = errno;
  }
  void Text(const char* text) {
    if (!FError && std::fputs(text, stdout) == EOF) FError = errno;
  }
  // Flushes; true when everything written has gone out.
  bool Finish() {
    if (!FError && std::fflush(stdout) == EOF) FError = errno;
    if (!FError && std::ferror(stdout)) FError = EIO;
    return !FError;
  }
  bool Failed() const { return FError != 0; }
  int Fail() const {
    std::fprintf(stderr, "race-sim: cannot write the output: %s\n", std::strerror(FError));
    return kCannotWrite;
  }

 private:
  int FError = 0;
};

Output& Out() {
  static Output out;
  return out;
}

struct Options {
  std::vector<vcl::Milliseconds> presses;
  std::optional<vcl::Milliseconds> until;
  std::optional<long long> races;
  std::optional<std::string> screenshot;
  bool help = false, version = false;
};

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "race-sim: %s\n%s", message.c_str(), kUsage);
  return kBadArguments;
}

std::optional<long long> Number(const std::string& text, long long least, long long most) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [last, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || last != end || text.empty() || value < least || value > most)
    return std::nullopt;
  return value;
}

// The command line as options and their values, long options written --name or -name, a
// value after '=' or as the next argument, and "--" before arguments that are no options.
class CommandLine {
 public:
  // `valued`: the options that take a value; `flags`: those that take none.
  CommandLine(std::vector<std::string> valued, std::vector<std::string> flags)
      : FValued(std::move(valued)), FFlags(std::move(flags)) {}

  // Returns an error message, or nothing when every argument was understood.
  std::optional<std::string> Parse(int argc, char** argv) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (!options || argument.size() < 2 || argument[0] != '-') {
        FPositional.push_back(argument);
        continue;
      }
      if (argument == "--") {
        options = false;
        continue;
      }
      const std::size_t dashes = argument[1] == '-' ? 2 : 1;
      const std::size_t equals = argument.find('=');
      const std::string name = argument.substr(dashes, equals - dashes);
      const std::string written = argument.substr(0, equals);
      if (Has(FValued, name)) {
        if (equals != std::string::npos) {
          FValues[name].push_back(argument.substr(equals + 1));
        } else if (i + 1 < argc) {
          FValues[name].push_back(argv[++i]);
        } else {
          return "Missing value after '" + written + "'.";
        }
      } else if (Has(FFlags, name)) {
        if (equals != std::string::npos) return "Unexpected value after '" + written + "'.";
        FValues[name];
      } else {
        return "Unknown option '" + name + "'.";
      }
    }
    return std::nullopt;
  }

  bool IsSet(const std::string& name) const { return FValues.count(name) > 0; }
  std::vector<std::string> Values(const std::string& name) const {
    auto it = FValues.find(name);
    return it == FValues.end() ? std::vector<std::string>{} : it->second;
  }
  const std::vector<std::string>& Positional() const { return FPositional; }

 private:
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  std::vector<std::string> FValued, FFlags, FPositional;
  std::map<std::string, std::vector<std::string>> FValues;
};

// Returns an error message, or nothing when the arguments are good.
std::optional<std::string> Parse(int argc, char** argv, Options& options) {
  CommandLine line({"press", "until", "races", "screenshot"}, {"h", "help", "version"});
  if (auto error = line.Parse(argc, argv)) return error;
  if (!line.Positional().empty()) return "unexpected argument '" + line.Positional().front() + "'";
  options.help = line.IsSet("h") || line.IsSet("help");
  options.version = line.IsSet("version");
  if (options.help || options.version) return std::nullopt;

  const std::string latest = std::to_string(kLatestTime);
  auto time = [&](const std::string& name, const std::string& text) -> std::optional<std::string> {
    auto value = Number(text, 0, kLatestTime);
    if (!value)
      return "--" + name + " takes a whole number of ms from 0 to " + latest + " (a year), not '" +
             text + "'";
    if (name == "press") {
      options.presses.push_back(*value);
    } else {
      options.until = *value;
    }
    return std::nullopt;
  };
  for (const std::string& text : line.Values("press"))
    if (auto error = time("press", text)) return error;
  const std::vector<std::string> untils = line.Values("until"), raceCounts = line.Values("races"),
                                 screenshots = line.Values("screenshot");
  if (untils.size() > 1) return "--until is given more than once";
  if (raceCounts.size() > 1) return "--races is given more than once";
  if (screenshots.size() > 1) return "--screenshot is given more than once";
  if (!untils.empty())
    if (auto error = time("until", untils.front())) return error;
  if (!raceCounts.empty()) {
    auto value = Number(raceCounts.front(), 1, kMostRaces);
    if (!value)
      return "--races takes a whole number from 1 to " + std::to_string(kMostRaces) + ", not '" +
             raceCounts.front() + "'";
    options.races = *value;
  }
  if (!screenshots.empty()) {
    if (screenshots.front().empty()) return "--screenshot takes a file name, not ''";
    options.screenshot = screenshots.front();
  }
  if (options.races && (!options.presses.empty() || options.until || options.screenshot))
    return "--races goes alone";
  for (vcl::Milliseconds at : options.presses)
    if (options.until && at > *options.until)
      return "the press at " + std::to_string(at) + " comes after --until " +
             std::to_string(*options.until) + ", when the replay has stopped";
  return std::nullopt;
}

class Simulation {
 public:
  explicit Simulation(bool traced)
      : Form(nullptr), Trace(Form, Clock, [traced](const std::string& line) {
          if (traced) Out().Line(line);
        }) {}

  int Lane(const vcl::TimerClient* fired) const {
    for (int i = 0; i < race::LaneCount; ++i)
      if (fired == Lanes[std::size_t(i)].Timer) return i;
    return -1;
  }

  bool AnyRunning() const {
    return std::any_of(Lanes.begin(), Lanes.end(),
                       [](const race::Lane& lane) { return lane.Timer->Enabled(); });
  }

  void Press() { Harness->Press(*Form.Button1); }

  // Fires the next timer; returns its lane, or -1 when it was none of the lanes'.
  int Step() { return Lane(Clock.FireNext()); }

  const std::unique_ptr<vcl::THarness> Harness = vcl::MakeHarness(vcl::Application->Platform());
  vcl::VirtualClock Clock;
  vcl::ScopedTimerService UseClock{Clock};
  TForm1 Form;
  trace::Recorder Trace;
  const race::LaneTable Lanes = Form.Lanes();
};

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
  if (out && std::fclose(out) != 0 && !error) error = errno ? errno : EIO;
  if (!error) return kDone;
  std::fprintf(stderr, "race-sim: cannot write the screenshot to %s: %s\n", file.c_str(),
               std::strerror(error));
  return kCannotWrite;
}

int Trace(const Options& options) {
  Simulation sim(true);
  std::vector<vcl::Milliseconds> presses = options.presses;
  std::stable_sort(presses.begin(), presses.end());
  vcl::Milliseconds last = 0;
  auto stepWhile = [&](auto due) {
    while (auto next = sim.Clock.NextDue()) {
      if (!due(*next) || Out().Failed()) break;
      sim.Step();
      last = sim.Clock.Now();
    }
  };
  for (vcl::Milliseconds at : presses) {
    stepWhile([at](vcl::Milliseconds due) { return due < at; });
    sim.Clock.InputAt(at, [&sim] { sim.Press(); });
    last = at;
  }
  if (options.until) {
    stepWhile([&](vcl::Milliseconds due) { return due <= *options.until; });
    last = *options.until;
  } else {
    stepWhile([&](vcl::Milliseconds) { return sim.AnyRunning(); });
  }
  Out().Line(sim.Trace.End(last));
  if (!Out().Finish()) return Out().Fail();
  return options.screenshot
             ? WriteScreenshot(*sim.Harness, sim.Harness->Render(sim.Form), *options.screenshot)
             : kDone;
}

// How often each lane took each place, over the races finished so far.
struct Tally {
  long long done = 0;
  long long places[5][5] = {};  // [lane][place - 1]
  long long totalMs[5] = {};
};

// The --races table; a run stopped by `signal` says so on its first line.
void PrintTally(const Tally& tally, long long requested, int signal) {
  std::string head = "races=" + std::to_string(tally.done);
  if (signal)
    head += std::string(" partial: stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
            " after " + std::to_string(tally.done) + " of " + std::to_string(requested);
  Out().Line(head);
  Out().Line("lane      1st      2nd      3rd      4th      5th   mean_ms");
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
    Out().Line(row);
  }
}

// Set by SIGINT or SIGTERM, read between races.
volatile std::sig_atomic_t gStopSignal = 0;

// Once only: a second Ctrl-C, for whoever will not wait for the race in hand, ends at once.
void StopBetweenRaces(int signal) {
  gStopSignal = signal;
  std::signal(signal, SIG_DFL);
}

void CatchStopSignals() {
  std::signal(SIGINT, StopBetweenRaces);
  std::signal(SIGTERM, StopBetweenRaces);
}

// A long run's progress, on stderr only when it is a terminal, redrawn in place twice a second
// and erased at the end, so that what stays on the screen is the table.
class Progress {
 public:
  explicit Progress(long long total) : FTotal(total), FShown(isatty(fileno(stderr)) == 1) {}
  ~Progress() {
    if (FDrawn) std::fputs("\r\033[K", stderr);
  }

  void Update(long long done) {
    if (!FShown) return;
    auto now = Clock::now();
    if (now - FLastDrawn < std::chrono::milliseconds(500)) return;
    FLastDrawn = now;
    double seconds = std::chrono::duration<double>(now - FStart).count();
    if (done == 0 || seconds <= 0) return;
    double rate = double(done) / seconds;
    std::fprintf(stderr, "\rrace-sim: %lld of %lld races, %.0f races/s, %s left\033[K", done,
                 FTotal, rate, Duration(double(FTotal - done) / rate).c_str());
    std::fflush(stderr);
    FDrawn = true;
  }

 private:
  using Clock = std::chrono::steady_clock;

  static std::string Duration(double seconds) {
    long long s = (long long)(seconds + 0.5);
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
  }

  const long long FTotal;
  const bool FShown;
  bool FDrawn = false;
  const Clock::time_point FStart = Clock::now();
  Clock::time_point FLastDrawn = FStart;
};

int Races(long long count) {
  Simulation sim(false);
  Tally tally;
  CatchStopSignals();
  {
    Progress progress(count);
    while (tally.done < count && !gStopSignal) {
      vcl::Milliseconds start = 0;
      sim.Clock.Input([&sim, &start] {
        start = sim.Clock.Now();
        sim.Press();
      });
      int finished = 0;
      while (finished < 5 && sim.Clock.NextDue()) {
        int lane = sim.Step();
        if (lane < 0 || sim.Lanes[std::size_t(lane)].Timer->Enabled()) continue;
        int place = std::stoi(sim.Lanes[std::size_t(lane)].Place->Caption());
        ++tally.places[lane][place - 1];
        tally.totalMs[lane] += sim.Clock.Now() - start;
        ++finished;
      }
      ++tally.done;
      progress.Update(tally.done);
    }
  }
  const int stopped = gStopSignal;
  PrintTally(tally, count, stopped);
  if (!Out().Finish()) return Out().Fail();
  return stopped ? 128 + stopped : kDone;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // A trace is the same bytes on every system: its lines end in LF alone.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
#ifdef SIGPIPE
  // A closed pipe is a write error to report, not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // With no standard output at all, whatever the platform opened next would receive the trace.
  struct stat status {};
  if (fstat(fileno(stdout), &status) != 0) {
    std::fprintf(stderr, "race-sim: cannot write the output: %s\n", std::strerror(errno));
    return kCannotWrite;
  }
  Options options;
  if (auto error = Parse(argc, argv, options)) return BadArguments(*error);
  if (options.help || options.version) {
    if (options.help) {
      Out().Text(kUsage);
      Out().Text("\n");
      Out().Text(kHelp);
    } else {
      Out().Line(std::string("race-sim ") + VIRDALON_VERSION);
    }
    return Out().Finish() ? kDone : Out().Fail();
  }

  // Always offscreen: race-sim never needs a display, and draws 940 x 536 whatever scale the
  // environment asks for.
  int appArgc = 1;
  vcl::TApplication application(appArgc, argv, vcl::TApplication::Mode::Offscreen);
  application.Initialize();
  vcl::SetErrorDisplay([](const vcl::String& message) {
    std::fprintf(stderr, "race-sim: error shown: %s\n", message.c_str());
  });
  return options.races ? Races(*options.races) : Trace(options);
}
