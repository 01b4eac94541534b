// race-sim: the real TForm1, offscreen and never shown, run on the virtual clock.
#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Trace.h"
#include "vcl/Dispatch.h"
#include "vcl/Input.h"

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
  std::optional<QString> screenshot;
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

// Returns an error message, or nothing when the arguments are good.
std::optional<std::string> Parse(int argc, char** argv, Options& options) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption press("press", "", "MS"), until("until", "", "MS"),
      races("races", "", "N"), screenshot("screenshot", "", "FILE"), help(QStringList{"h", "help"}),
      version("version");
  parser.addOptions({press, until, races, screenshot, help, version});
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(arguments)) return parser.errorText().toStdString();
  if (!parser.positionalArguments().isEmpty())
    return "unexpected argument '" + parser.positionalArguments().first().toStdString() + "'";
  options.help = parser.isSet(help);
  options.version = parser.isSet(version);
  if (options.help || options.version) return std::nullopt;

  const std::string latest = std::to_string(kLatestTime);
  auto time = [&](const QString& name, const QString& text) -> std::optional<std::string> {
    auto value = Number(text.toStdString(), 0, kLatestTime);
    if (!value)
      return "--" + name.toStdString() + " takes a whole number of ms from 0 to " + latest +
             " (a year), not '" + text.toStdString() + "'";
    if (name == "press") {
      options.presses.push_back(*value);
    } else {
      options.until = *value;
    }
    return std::nullopt;
  };
  for (const QString& text : parser.values(press))
    if (auto error = time("press", text)) return error;
  const QStringList untils = parser.values(until), raceCounts = parser.values(races),
                    screenshots = parser.values(screenshot);
  if (untils.size() > 1) return "--until is given more than once";
  if (raceCounts.size() > 1) return "--races is given more than once";
  if (screenshots.size() > 1) return "--screenshot is given more than once";
  if (!untils.isEmpty())
    if (auto error = time("until", untils.first())) return error;
  if (!raceCounts.isEmpty()) {
    auto value = Number(raceCounts.first().toStdString(), 1, kMostRaces);
    if (!value)
      return "--races takes a whole number from 1 to " + std::to_string(kMostRaces) + ", not '" +
             raceCounts.first().toStdString() + "'";
    options.races = *value;
  }
  if (!screenshots.isEmpty()) {
    if (screenshots.first().isEmpty()) return "--screenshot takes a file name, not ''";
    options.screenshot = screenshots.first();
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

  void Press() { vcl::MouseClick(*Form.Button1); }

  // Fires the next timer; returns its lane, or -1 when it was none of the lanes'.
  int Step() { return Lane(Clock.FireNext()); }

  vcl::VirtualClock Clock;
  vcl::ScopedTimerService UseClock{Clock};
  TForm1 Form;
  trace::Recorder Trace;
  const race::LaneTable Lanes = Form.Lanes();
};

// The picture is encoded in memory and written here, so that a failure names the system's
// reason (a full disk, a missing folder) rather than the encoder's.
int WriteScreenshot(const QImage& picture, const QString& file) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  int error = 0;
  if (!QImageWriter(&buffer, "png").write(picture)) error = EIO;
  const QByteArray path = QFile::encodeName(file);
  int fd = -1;
  if (!error && (fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) < 0)
    error = errno;
  for (qsizetype done = 0; !error && done < png.size();) {
    ssize_t n = ::write(fd, png.constData() + done, std::size_t(png.size() - done));
    if (n > 0)
      done += n;
    else if (n == 0 || errno != EINTR)
      error = n == 0 ? EIO : errno;
  }
  if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
  if (!error) return kDone;
  std::fprintf(stderr, "race-sim: cannot write the screenshot to %s: %s\n", path.constData(),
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
    stepWhile([at](vcl::Milliseconds due) { return due < at; });  // presses come first
    sim.Clock.RunBefore(at);
    sim.Press();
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
  return options.screenshot ? WriteScreenshot(sim.Form.Render(), *options.screenshot) : kDone;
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

void StopBetweenRaces(int signal) {
  gStopSignal = signal;
}

// Once only: a second Ctrl-C, for whoever will not wait for the race in hand, ends at once.
void CatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = StopBetweenRaces;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// A long run's progress, on stderr only when it is a terminal, redrawn in place twice a second
// and erased at the end, so that what stays on the screen is the table.
class Progress {
 public:
  explicit Progress(long long total) : FTotal(total), FShown(isatty(STDERR_FILENO) == 1) {}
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
      vcl::Milliseconds start = sim.Clock.Now();
      sim.Press();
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

// Qt says this when the environment has no XDG_RUNTIME_DIR (cron, ssh, CI); race-sim never
// uses one, so on its stderr it would only be noise.
QtMessageHandler gQtMessages = nullptr;
void QuietAboutRuntimeDir(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
  gQtMessages(type, context, text);
}

// Pictures at 940 x 536 and fonts at the designed size, whatever scale the environment asks of Qt.
void IgnoreScaleSettings() {
  for (const char* name :
       {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
        "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "QT_AUTO_SCREEN_SCALE_FACTOR",
        "QT_DEVICE_PIXEL_RATIO"})
    qunsetenv(name);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is a write error to report, not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
  // With no standard output at all, whatever Qt opened next would receive the trace.
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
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

  // Always offscreen: race-sim never needs a display, whatever the environment says.
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  IgnoreScaleSettings();
  gQtMessages = qInstallMessageHandler(QuietAboutRuntimeDir);
  int qtArgc = 1;
  vcl::TApplication application(qtArgc, argv);
  application.Initialize();
  vcl::SetErrorDisplay([](const vcl::String& message) {
    std::fprintf(stderr, "race-sim: error shown: %s\n", message.c_str());
  });
  return options.races ? Races(*options.races) : Trace(options);
}
