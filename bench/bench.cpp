// make bench on Linux: the races of RaceBench.h (how faithfully the real clock keeps the race's
// pace, idle and under contention, and whether every real race is its replay), what a race
// costs, and how start-up and memory compare with a bare Qt window and with the same window
// written the plain Qt way. Prints figures; passes or fails nothing.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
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
#include <utility>
#include <vector>

#include "Options.h"
#include "RaceBench.h"
#include "plain_loop.h"
#include "plain_model.h"
#include "vcl/Forms.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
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

// The user and system CPU of RUSAGE_THREAD or RUSAGE_SELF, in seconds.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU of the calling thread alone, so that the busy threads of the contended pass don't count.
double ThreadCpuSeconds() {
  return CpuSeconds(RUSAGE_THREAD);
}

// CPU of every thread of this process; not of the programs it started, which have ended.
double ProcessCpuSeconds() {
  return CpuSeconds(RUSAGE_SELF);
}

// Between races: how many timers are set, and what the program does while it waits.
struct Idle {
  int timers = 0;
  double cpuPct = 0, switchesPerS = 0;
};

Idle MeasureIdle() {
  Idle idle;
  idle.timers = int(vcl::Application->Clock().LiveTimers());
  long switches = VoluntarySwitches();
  double cpu = ThreadCpuSeconds();
  QTimer::singleShot(1000, [] { QApplication::exit(0); });
  QApplication::exec();
  idle.cpuPct = 100.0 * (ThreadCpuSeconds() - cpu) / 1.0;
  idle.switchesPerS = double(VoluntarySwitches() - switches);
  return idle;
}

struct Launch {
  double startupMs = 0;
  double peakMiB = 0;
};

// Runs a program to its end, its stdout read as it comes; `seen` is told all of it so far at
// every read. Returns its resource usage.
rusage Run(const std::string& program, const std::vector<std::string>& args,
           const std::function<void(const std::string& seen)>& read) {
  int out[2];
  if (pipe(out) != 0) std::perror("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "bench: cannot start %s\n", program.c_str());
    std::exit(1);
  }
  close(out[1]);
  char buffer[4096];
  std::string seen;
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, std::size_t(n));
    read(seen);
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  posix_spawn_file_actions_destroy(&actions);
  return usage;
}

// Starts a program and times it from exec to the "painted" line it prints. First it lets the
// last one's end settle: the kernel freeing its memory, the X server its windows and pictures,
// which otherwise delay this start by as much as a third.
Launch Start(const std::string& program) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double startupMs = -1;
  const Clock::time_point start = Clock::now();
  rusage usage = Run(program, {}, [&](const std::string& seen) {
    if (startupMs < 0 && seen.find("painted") != std::string::npos)
      startupMs = Ms(Clock::now() - start);
  });
  return {startupMs, double(usage.ru_maxrss) / 1024.0};
}

// Runs a program to its end; returns what it wrote on stdout and how long it took.
std::pair<std::string, double> RunToEnd(const std::string& program,
                                        const std::vector<std::string>& args) {
  std::string out;
  const Clock::time_point start = Clock::now();
  Run(program, args, [&out](const std::string& seen) { out = seen; });
  return {out, Ms(Clock::now() - start)};
}

// race-sim's races a second, start-up included, against the plain model's and the plain
// loop's in this process, the three in turn round by round, so that each ratio is of one
// round's machine; the tables must be the same bytes.
struct SimFigures {
  std::vector<double> simRate, modelRate, loopRate, ratio, loopRatio;
  bool sameTable = true;
};

template <class Races>
double TimeRaces(Races races, long long count, const std::string& table, bool& same) {
  const Clock::time_point start = Clock::now();
  const std::string text = race_sim::TallyText(races(count), count, 0);
  const double ms = Ms(Clock::now() - start);
  same = same && text == table;
  return ms;
}

SimFigures MeasureRaceSim(const std::string& raceSim, long long races, int rounds) {
  SimFigures figures;
  for (int round = 0; round < rounds; ++round) {
    auto [table, simMs] = RunToEnd(raceSim, {"--races", std::to_string(races)});
    const double modelMs = TimeRaces(bench::PlainModelRaces, races, table, figures.sameTable);
    const double loopMs = TimeRaces(bench::PlainLoopRaces, races, table, figures.sameTable);
    figures.simRate.push_back(double(races) / simMs * 1000.0);
    figures.modelRate.push_back(double(races) / modelMs * 1000.0);
    figures.loopRate.push_back(double(races) / loopMs * 1000.0);
    figures.ratio.push_back(simMs / modelMs);
    figures.loopRatio.push_back(simMs / loopMs);
  }
  return figures;
}

std::string Beside(const char* self, const char* name) {
  std::string path = self;
  auto slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

// The game's CPU over races against its floors, round by round in turn: the bare window waking
// at the same moments and doing nothing else, and the plain window waking and repainting each
// runner's strip the plain Qt way (floor_races.h). The game's races here are a session of their
// own, in this process, as the table's CPU above is measured.
struct CpuFigures {
  std::vector<double> game, wake, repaint, overWake, overRepaint;
  int replayEqual = 0, raced = 0;
};

double FloorCpu(const std::string& program, int races) {
  const std::string out = RunToEnd(program, {"--races", std::to_string(races)}).first;
  const std::size_t at = out.find("floor cpu_pct=");
  return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 14);
}

CpuFigures MeasureCpuFloors(const char* self, int races, int rounds, bool shown) {
  CpuFigures cpu;
  const std::string wake = Beside(self, "bench-bare-window"),
                    repaint = Beside(self, "bench-plain-window");
  for (int round = 0; round < rounds; ++round) {
    double figures[3] = {};
    for (int k = 0; k < 3; ++k) {
      const int which = (round + k) % 3;  // each first, second and third in turn
      if (which == 0) {
        bench::SessionOptions options;
        options.races = races;
        options.busyRaces = 0;
        options.shown = shown;
        options.processCpuSeconds = ProcessCpuSeconds;
        const bench::SessionFigures session = bench::RunSession(options);
        figures[0] = session.idle.processCpuPct;
        cpu.replayEqual += session.idle.replayEqual;
        cpu.raced += int(session.idle.traces.size());
      } else {
        figures[which] = FloorCpu(which == 1 ? wake : repaint, races);
      }
    }
    cpu.game.push_back(figures[0]);
    cpu.wake.push_back(figures[1]);
    cpu.repaint.push_back(figures[2]);
    cpu.overWake.push_back(figures[0] / figures[1]);
    cpu.overRepaint.push_back(figures[0] / figures[2]);
  }
  return cpu;
}

std::string List(const std::vector<double>& values, const char* format) {
  std::string text;
  char one[32];
  for (double value : values) {
    std::snprintf(one, sizeof one, format, value);
    text += std::string(" ") + one;
  }
  return text;
}

// Start-up and memory of the game, the bare window and the plain one, started alternately so
// that all three see the same machine.
struct StartupFigures {
  std::vector<double> gameMs, bareMs, plainMs, gameMiB, bareMiB, plainMiB;
  // The game's figure over the plain window's, launch by launch: drift of the machine's load
  // over the run moves both of a pair alike.
  std::vector<double> pairRatioMs, pairExtraMiB;
};

// "median (least to most)": the spread says whether the medians' difference is noise.
std::string Spread(const std::vector<double>& values, const char* format) {
  char median[32], least[32], most[32];
  std::snprintf(median, sizeof median, format, bench::Median(values));
  std::snprintf(least, sizeof least, format, *std::min_element(values.begin(), values.end()));
  std::snprintf(most, sizeof most, format, *std::max_element(values.begin(), values.end()));
  return std::string(median) + " (" + least + " to " + most + ")";
}

// Qt warns on stderr at every start of the bare and the plain window where there is no
// XDG_RUNTIME_DIR (cron, ssh, CI), which the game keeps quiet about: then one of the bench's own
// for all three, for as long as it runs.
struct RuntimeDir {
  RuntimeDir() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && mkdtemp(FPath))
      qputenv("XDG_RUNTIME_DIR", QByteArray(FPath));
    else
      FPath[0] = 0;
  }
  ~RuntimeDir() {
    if (FPath[0]) rmdir(FPath);
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

 private:
  char FPath[32] = "/tmp/bench-virdalon-XXXXXX";
};

}  // namespace

int main(int argc, char** argv) {
  int races = 5, busyRaces = -1, launches = 7, simRaces = 50000, simRounds = 5, cpuRaces = 3,
      cpuRounds = 3;
  bool hidden = false, startupOnly = false;
  if (!bench::ParseOrSay("bench-virdalon", argc, argv,
                         {{"--races", &races, 1},
                          {"--busy-races", &busyRaces, 0},
                          {"--launches", &launches, 1},
                          {"--sim-races", &simRaces, 1},
                          {"--sim-rounds", &simRounds, 1},
                          {"--cpu-races", &cpuRaces, 1},
                          {"--cpu-rounds", &cpuRounds, 0},
                          {"--hidden", nullptr, 0, &hidden},
                          {"--startup-only", nullptr, 0, &startupOnly}}))
    return 2;
  if (busyRaces < 0) busyRaces = races;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  const RuntimeDir runtimeDir;

  // Launches first, while this process is still small: a spawned child's peak starts from
  // its parent's resident size.
  StartupFigures st;
  const std::string programs[] = {Beside(argv[0], "bench-startup-probe"),
                                  Beside(argv[0], "bench-bare-window"),
                                  Beside(argv[0], "bench-plain-window")};
  for (int i = 0; i < launches; ++i) {
    // Each first, second and third in turn: a start right after another program's end shares
    // the machine, and the X server, with that end.
    Launch launched[3];
    for (int k = 0; k < 3; ++k) {
      const int which = (i + k) % 3;
      launched[which] = Start(programs[which]);
    }
    const Launch &game = launched[0], &bare = launched[1], &plain = launched[2];
    st.gameMs.push_back(game.startupMs), st.gameMiB.push_back(game.peakMiB);
    st.bareMs.push_back(bare.startupMs), st.bareMiB.push_back(bare.peakMiB);
    st.plainMs.push_back(plain.startupMs), st.plainMiB.push_back(plain.peakMiB);
    st.pairRatioMs.push_back(game.startupMs / plain.startupMs);
    st.pairExtraMiB.push_back(game.peakMiB - plain.peakMiB);
  }
  const double startupRatioPlain = bench::Median(st.gameMs) / bench::Median(st.plainMs);
  const double rssExtraPlain = bench::Median(st.gameMiB) - bench::Median(st.plainMiB);
  auto printStartup = [&] {
    std::printf(
        "Start-up and memory on %s, medians of %d launches each, in turns "
        "(least to most)\n",
        qgetenv("QT_QPA_PLATFORM").constData(), launches);
    std::printf(
        "  exec to first frame, ms    game %s   bare Qt window %s   "
        "the window the plain Qt way %s\n",
        Spread(st.gameMs, "%.1f").c_str(), Spread(st.bareMs, "%.1f").c_str(),
        Spread(st.plainMs, "%.1f").c_str());
    std::printf(
        "  peak resident memory, MiB  game %s   bare Qt window %s   "
        "the window the plain Qt way %s\n",
        Spread(st.gameMiB, "%.1f").c_str(), Spread(st.bareMiB, "%.1f").c_str(),
        Spread(st.plainMiB, "%.1f").c_str());
    std::printf(
        "  game against the plain Qt way, launch by launch: start-up %sx, "
        "memory %s MiB\n",
        Spread(st.pairRatioMs, "%.2f").c_str(), Spread(st.pairExtraMiB, "%+.1f").c_str());
  };
  if (startupOnly) {
    printStartup();
    std::printf(
        "startup_ratio_plain=%.2f rss_extra_plain_mib=%.1f startup_ms=%.1f "
        "plain_startup_ms=%.1f rss_mib=%.1f plain_rss_mib=%.1f\n",
        startupRatioPlain, rssExtraPlain, bench::Median(st.gameMs), bench::Median(st.plainMs),
        bench::Median(st.gameMiB), bench::Median(st.plainMiB));
    return 0;
  }

  const SimFigures sim = MeasureRaceSim(Beside(argv[0], "race-sim"), simRaces, simRounds);

  bench::SessionFigures r;
  Idle idle;
  CpuFigures cpu;
  {
    int qtArgc = 1;
    vcl::TApplication application(qtArgc, argv);
    application.Initialize();
    bench::SessionOptions options;
    options.races = races;
    options.busyRaces = busyRaces;
    options.shown = !hidden;
    options.threadCpuSeconds = ThreadCpuSeconds;
    options.processCpuSeconds = ProcessCpuSeconds;
    options.afterRace = ResidentMiB;
    r = bench::RunSession(options);
    idle = MeasureIdle();
    cpu = MeasureCpuFloors(argv[0], cpuRaces, cpuRounds, !hidden);
  }

  bench::PrintSession(r, std::max(1u, std::thread::hardware_concurrency()));
  std::printf("  resident after races       ");
  for (double mib : r.idle.afterRace) std::printf("%.1f ", mib);
  for (double mib : r.busy.afterRace) std::printf("%.1f ", mib);
  std::printf("MiB\n");
  std::printf("  idle between races         %d timers set, %.2f %% CPU, %.0f wake-ups in 1 s\n",
              idle.timers, idle.cpuPct, idle.switchesPerS);
  if (!cpu.game.empty()) {
    std::printf(
        "CPU over %d races against its floors at the same moments, %zu rounds, the three in turn "
        "(round by round)\n",
        cpuRaces, cpu.game.size());
    std::printf("  the game's process          %.3f %% (%s )   equal to the replay %d/%d\n",
                bench::Median(cpu.game), List(cpu.game, "%.3f").c_str(), cpu.replayEqual,
                cpu.raced);
    std::printf("  waking alone                %.3f %% (%s )\n", bench::Median(cpu.wake),
                List(cpu.wake, "%.3f").c_str());
    std::printf("  waking, repainting plainly  %.3f %% (%s )\n", bench::Median(cpu.repaint),
                List(cpu.repaint, "%.3f").c_str());
    std::printf("  game / waking alone         %.2f (%s )\n", bench::Median(cpu.overWake),
                List(cpu.overWake, "%.2f").c_str());
    std::printf("  game / plain repaint        %.2f (%s )\n", bench::Median(cpu.overRepaint),
                List(cpu.overRepaint, "%.2f").c_str());
  }
  printStartup();
  std::printf(
      "race-sim --races %d against the plain model of the rules and the plain five-lane loop, "
      "%d rounds, the three in turn\n",
      simRaces, simRounds);
  std::printf(
      "  races a second, medians     race-sim %.0f (start-up included)   model %.0f   loop %.0f\n",
      bench::Median(sim.simRate), bench::Median(sim.modelRate), bench::Median(sim.loopRate));
  auto printRatios = [](const char* what, const std::vector<double>& ratios) {
    std::printf("  %s %.2f (", what, bench::Median(ratios));
    for (double ratio : ratios) std::printf(" %.2f", ratio);
    std::printf(" )\n");
  };
  printRatios("race-sim's time / model's ", sim.ratio);
  printRatios("race-sim's time / loop's  ", sim.loopRatio);
  std::printf("  tables                     %s\n", sim.sameTable ? "the same bytes" : "DIFFERENT");
  std::printf(
      "%s cpu_pct=%.2f cpu_process_pct=%.2f startup_ratio=%.2f rss_extra_mib=%.1f "
      "replay_equal=%d/%zu "
      "replay_equal_busy=%d/%zu sim_races_per_s=%.0f sim_model_ratio=%.2f sim_loop_ratio=%.2f "
      "sim_table_equal=%d "
      "startup_ratio_plain=%.2f rss_extra_plain_mib=%.1f cpu_over_wake=%.2f "
      "cpu_over_plain_repaint=%.2f\n",
      bench::LastLineFields(r).c_str(), r.idle.cpuPct, r.idle.processCpuPct,
      bench::Median(st.gameMs) / bench::Median(st.bareMs),
      bench::Median(st.gameMiB) - bench::Median(st.bareMiB), r.idle.replayEqual,
      r.idle.traces.size(), r.busy.replayEqual, r.busy.traces.size(), bench::Median(sim.simRate),
      bench::Median(sim.ratio), bench::Median(sim.loopRatio), int(sim.sameTable), startupRatioPlain,
      rssExtraPlain, cpu.game.empty() ? 0.0 : bench::Median(cpu.overWake),
      cpu.game.empty() ? 0.0 : bench::Median(cpu.overRepaint));
  return 0;
}
