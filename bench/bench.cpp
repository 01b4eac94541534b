// make bench: how faithfully the real clock keeps the race's pace, idle and under contention,
// whether every real race is its replay, what a race costs, and how start-up and memory compare
// with a bare Qt window. Prints figures; passes or fails nothing.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/Trace.h"
#include "vcl/RealClock.h"
#include "vcl/qt/QtBackend.h"
#include "window/Unit1.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t k = std::size_t(p * double(values.size() - 1) + 0.5);
  return values[std::min(k, values.size() - 1)];
}

double Median(std::vector<double> values) {
  return Percentile(std::move(values), 0.5);
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

long VoluntarySwitches() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

// CPU of the calling thread alone, so that the busy threads of the contended pass don't count.
double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One thread spinning on every core, for the length of a scope.
class Contention {
 public:
  Contention() {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      FThreads.emplace_back([this] {
        volatile std::uint64_t n = 0;
        while (!FStop.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~Contention() {
    FStop = true;
    for (auto& thread : FThreads) thread.join();
  }

 private:
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FThreads;
};

using Trace = std::vector<std::string>;

struct PassFigures {
  std::vector<double> late;  // of each wake-up against the earliest due time it served
  std::vector<double> stretches;
  std::vector<double> rssAfterRace;
  std::vector<Trace> traces;  // one a race, each beginning with its press
  std::vector<vcl::Milliseconds> presses;
  std::size_t wakeUps = 0, steps = 0;
  double wallS = 0, cpuPct = 0, paintedPerWakeUp = 0;
  int replayEqual = 0;
};

struct SessionFigures {
  PassFigures idle, busy;
  int stalls = 0;
  int idleTimers = 0;
  double idleCpuPct = 0, idleSwitchesPerS = 0;
  std::string waker;
};

// Races `races` times back to back on the real clock, each pressed as soon as the last ended.
// `sink` is where the session's trace recorder sends its lines.
void RunPass(TForm1& form, race::State& state, vcl::RealClock& clock, PassFigures& pass, int races,
             std::function<void(const std::string&)>& sink) {
  Clock::time_point pressedAt;
  vcl::Milliseconds pressMoment = 0;
  sink = [&](const std::string& line) {
    if (line.find(" press") != std::string::npos) {
      pressedAt = Clock::now();
      pressMoment = clock.Now();
      pass.presses.push_back(pressMoment);
      pass.traces.emplace_back();
    }
    pass.traces.back().push_back(line);
    if (line.find(" step ") == std::string::npos) return;
    ++pass.steps;
    if (line.find(" place=") == std::string::npos) return;
    // A lane's race on the wall clock over the sum of the paces it waited, which is exactly
    // its race on the clock's own moments.
    double waited = double(clock.Now() - pressMoment);
    pass.stretches.push_back(Ms(Clock::now() - pressedAt) / waited);
    if (state.FinishCount < 5) return;
    pass.rssAfterRace.push_back(ResidentMiB());
    if (int(pass.traces.size()) < races) {
      QTimer::singleShot(0, [&form] { form.Button1->Click(); });
    } else {
      QTimer::singleShot(0, [] { QApplication::exit(0); });
    }
  };
  clock.SetWakeUpObserver([&](const vcl::RealClock::WakeUpRecord& wake) {
    pass.late.push_back(wake.lateMs);
    ++pass.wakeUps;
  });
  std::uint64_t paintedBefore = form.PaintedArea();
  double cpuBefore = ThreadCpuSeconds();
  Clock::time_point wallBefore = Clock::now();
  QTimer::singleShot(0, [&form] { form.Button1->Click(); });
  QApplication::exec();
  pass.wallS = Ms(Clock::now() - wallBefore) / 1000.0;
  pass.cpuPct = 100.0 * (ThreadCpuSeconds() - cpuBefore) / pass.wallS;
  pass.paintedPerWakeUp =
      double(form.PaintedArea() - paintedBefore) / double(std::max<std::size_t>(1, pass.wakeUps));
  clock.SetWakeUpObserver(nullptr);
  sink = nullptr;
}

// The virtual replay of the session's presses, by race-sim, split into races at its presses.
std::vector<Trace> Replay(const std::string& raceSim, const std::vector<vcl::Milliseconds>& at) {
  QStringList args;
  for (vcl::Milliseconds press : at) args << "--press" << QString::number(press);
  QProcess process;
  process.start(QString::fromStdString(raceSim), args);
  process.waitForFinished(-1);
  std::vector<Trace> races;
  for (const QByteArray& raw : process.readAllStandardOutput().split('\n')) {
    std::string line = raw.toStdString();
    if (line.find(" press") != std::string::npos) races.emplace_back();
    if (!races.empty() && line.find(" end ") == std::string::npos && !line.empty())
      races.back().push_back(line);
  }
  return races;
}

SessionFigures RunSession(int races, int busyRaces, bool shown, const std::string& raceSim) {
  std::unique_ptr<vcl::RealClock> made = vcl::qt::MakeClock();
  vcl::RealClock& clock = *made;
  vcl::ScopedTimerService use(clock);
  race::State state;
  TForm1 form(nullptr, state);
  if (shown) form.Show();  // hidden, the same wake-ups and steps cost no painting
  std::function<void(const std::string&)> sink;
  trace::Recorder recorder(form, clock, [&sink](const std::string& line) {
    if (sink) sink(line);
  });
  SessionFigures figures;
  figures.waker = clock.WakerName();

  RunPass(form, state, clock, figures.idle, races, sink);
  if (busyRaces > 0) {
    Contention busy;
    RunPass(form, state, clock, figures.busy, busyRaces, sink);
  }
  figures.stalls = clock.Stalls();

  std::vector<vcl::Milliseconds> presses = figures.idle.presses;
  presses.insert(presses.end(), figures.busy.presses.begin(), figures.busy.presses.end());
  std::vector<Trace> replay = Replay(raceSim, presses);
  for (std::size_t i = 0; i < presses.size() && i < replay.size(); ++i) {
    PassFigures& pass = i < figures.idle.traces.size() ? figures.idle : figures.busy;
    const Trace& real = i < figures.idle.traces.size()
                            ? figures.idle.traces[i]
                            : figures.busy.traces[i - figures.idle.traces.size()];
    pass.replayEqual += real == replay[i];
  }

  // Between races: no timer is set, and the program sleeps.
  figures.idleTimers = int(clock.LiveTimers());
  long switches = VoluntarySwitches();
  double idleCpu = ThreadCpuSeconds();
  QTimer::singleShot(1000, [] { QApplication::exit(0); });
  QApplication::exec();
  figures.idleCpuPct = 100.0 * (ThreadCpuSeconds() - idleCpu) / 1.0;
  figures.idleSwitchesPerS = double(VoluntarySwitches() - switches);
  return figures;
}

struct Launch {
  double startupMs;
  double peakMiB;
};

// Starts a program and times it from exec to the "painted" line it prints.
Launch Start(const std::string& program) {
  int out[2];
  if (pipe(out) != 0) std::perror("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  Clock::time_point start = Clock::now();
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "bench: cannot start %s\n", program.c_str());
    std::exit(1);
  }
  close(out[1]);
  char buffer[64];
  double startupMs = -1;
  std::string seen;
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, std::size_t(n));
    if (startupMs < 0 && seen.find("painted") != std::string::npos)
      startupMs = Ms(Clock::now() - start);
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  posix_spawn_file_actions_destroy(&actions);
  return {startupMs, double(usage.ru_maxrss) / 1024.0};
}

std::string Beside(const char* self, const char* name) {
  std::string path = self;
  auto slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  int races = 5, busyRaces = -1, launches = 7;
  bool shown = true;
  for (int i = 1; i < argc; ++i) {
    auto value = [&](int least) {
      return i + 1 < argc ? std::max(least, std::atoi(argv[++i])) : least;
    };
    if (std::strcmp(argv[i], "--races") == 0)
      races = value(1);
    else if (std::strcmp(argv[i], "--busy-races") == 0)
      busyRaces = value(0);
    else if (std::strcmp(argv[i], "--launches") == 0)
      launches = value(1);
    else if (std::strcmp(argv[i], "--hidden") == 0)
      shown = false;
  }
  if (busyRaces < 0) busyRaces = races;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));

  // Launches first, while this process is still small: a spawned child's peak starts from
  // its parent's resident size.
  std::vector<double> gameMs, bareMs, gameMiB, bareMiB;
  for (int i = 0; i < launches; ++i) {  // alternating, so that both see the same machine
    Launch game = Start(Beside(argv[0], "bench-startup-probe"));
    Launch bare = Start(Beside(argv[0], "bench-bare-window"));
    gameMs.push_back(game.startupMs), gameMiB.push_back(game.peakMiB);
    bareMs.push_back(bare.startupMs), bareMiB.push_back(bare.peakMiB);
  }

  SessionFigures r;
  {
    int qtArgc = 1;
    vcl::TApplication application(qtArgc, argv);
    application.Initialize();
    r = RunSession(races, busyRaces, shown, Beside(argv[0], "race-sim"));
  }

  std::printf(
      "Timer fidelity and cost on the real clock (%s), %d races idle, then %d with a busy "
      "thread on each of %u cores\n",
      r.waker.c_str(), races, busyRaces, std::max(1u, std::thread::hardware_concurrency()));
  auto late = [](const PassFigures& pass, double p) { return Percentile(pass.late, p); };
  auto over1ms = [](const PassFigures& pass) {
    auto n = std::count_if(pass.late.begin(), pass.late.end(), [](double l) { return l > 1.0; });
    return 100.0 * double(n) / double(std::max<std::size_t>(1, pass.late.size()));
  };
  auto maxLate = [](const PassFigures& pass) {
    return pass.late.empty() ? 0.0 : *std::max_element(pass.late.begin(), pass.late.end());
  };
  std::printf("                             idle                 busy\n");
  std::printf("  lateness of a wake-up p50  %8.3f ms          %8.3f ms\n", late(r.idle, 0.5),
              late(r.busy, 0.5));
  std::printf("                        p99  %8.3f ms          %8.3f ms\n", late(r.idle, 0.99),
              late(r.busy, 0.99));
  std::printf("                        max  %8.3f ms          %8.3f ms\n", maxLate(r.idle),
              maxLate(r.busy));
  std::printf("  wake-ups over 1 ms late    %8.2f %%           %8.2f %%\n", over1ms(r.idle),
              over1ms(r.busy));
  std::printf("  stretch (median)           %8.5f             %8.5f\n", Median(r.idle.stretches),
              Median(r.busy.stretches));
  std::printf("  equal to the replay        %5d/%-5zu          %5d/%-5zu\n", r.idle.replayEqual,
              r.idle.traces.size(), r.busy.replayEqual, r.busy.traces.size());
  std::printf("  CPU of the game's thread   %8.2f %%           %8.2f %%\n", r.idle.cpuPct,
              r.busy.cpuPct);
  std::printf("  wake-ups / steps a second  %4.0f / %-4.0f          %4.0f / %-4.0f\n",
              double(r.idle.wakeUps) / r.idle.wallS, double(r.idle.steps) / r.idle.wallS,
              double(r.busy.wakeUps) / r.busy.wallS, double(r.busy.steps) / r.busy.wallS);
  std::printf("  repainted per wake-up      %8.0f px          %8.0f px   (the window: %d px)\n",
              r.idle.paintedPerWakeUp, r.busy.paintedPerWakeUp, 940 * 536);
  std::printf("  stalls paused over         %d\n", r.stalls);
  std::printf("  resident after races       ");
  for (double mib : r.idle.rssAfterRace) std::printf("%.1f ", mib);
  for (double mib : r.busy.rssAfterRace) std::printf("%.1f ", mib);
  std::printf("MiB\n");
  std::printf("  idle between races         %d timers set, %.2f %% CPU, %.0f wake-ups in 1 s\n",
              r.idleTimers, r.idleCpuPct, r.idleSwitchesPerS);
  std::printf("Start-up and memory, medians of %d launches each, alternating\n", launches);
  std::printf("  exec to first frame        game %.1f ms   bare Qt window %.1f ms\n",
              Median(gameMs), Median(bareMs));
  std::printf("  peak resident memory       game %.1f MiB   bare Qt window %.1f MiB\n",
              Median(gameMiB), Median(bareMiB));
  std::printf(
      "stretch=%.5f p99_late_ms=%.3f max_late_ms=%.2f late_over_1ms_pct=%.2f cpu_pct=%.2f "
      "startup_ratio=%.2f rss_extra_mib=%.1f replay_equal=%d/%zu replay_equal_busy=%d/%zu\n",
      Median(r.idle.stretches), late(r.idle, 0.99), maxLate(r.idle), over1ms(r.idle), r.idle.cpuPct,
      Median(gameMs) / Median(bareMs), Median(gameMiB) - Median(bareMiB), r.idle.replayEqual,
      r.idle.traces.size(), r.busy.replayEqual, r.busy.traces.size());
  return 0;
}
