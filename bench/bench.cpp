// make bench: how faithfully real timers keep the race's pace, what a race costs, and how
// start-up and memory compare with a bare Qt window. Prints figures; passes or fails nothing.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Stands between the timers and the real service, noting when each countdown started, how
// long it was, and when its event actually came.
class MeasuredTimers : public vcl::TimerService {
 public:
  struct Fire {
    vcl::TimerClient* timer;
    Clock::time_point at;
    double lateMs;
    unsigned waited;
  };

  explicit MeasuredTimers(vcl::TimerService& inner) : FInner(inner) {}

  bool Arm(vcl::TimerClient& client, unsigned interval) override {
    auto& proxy = FProxies[&client];
    if (!proxy) proxy = std::make_unique<Proxy>(*this, client);
    proxy->started = Clock::now();
    proxy->interval = interval;
    bool armed = FInner.Arm(*proxy, interval);
    proxy->armed = armed;
    return armed;
  }
  void Disarm(vcl::TimerClient& client) override {
    auto it = FProxies.find(&client);
    if (it == FProxies.end()) return;
    FInner.Disarm(*it->second);
    it->second->armed = false;
  }
  int Live() const {
    int live = 0;
    for (const auto& [client, proxy] : FProxies) live += proxy->armed;
    return live;
  }

  std::vector<Fire> fires;
  std::function<void(const Fire&)> afterFire;

 private:
  struct Proxy : vcl::TimerClient {
    Proxy(MeasuredTimers& owner, vcl::TimerClient& target) : owner(owner), target(target) {}
    void TimerFired() override {
      Clock::time_point now = Clock::now();
      Fire fire{&target, now, Ms(now - (started + std::chrono::milliseconds(interval))), interval};
      started = now;  // the next period runs from here, unless the handler re-arms
      owner.fires.push_back(fire);
      target.TimerFired();
      if (owner.afterFire) owner.afterFire(fire);
    }
    MeasuredTimers& owner;
    vcl::TimerClient& target;
    Clock::time_point started;
    unsigned interval = 0;
    bool armed = false;
  };

  vcl::TimerService& FInner;
  std::map<vcl::TimerClient*, std::unique_ptr<Proxy>> FProxies;
};

struct RaceFigures {
  double p50Late = 0, p99Late = 0, maxLate = 0, stretch = 0, cpuPct = 0, paintedPerStep = 0;
  double idleCpuPct = 0, idleSwitchesPerS = 0;
  int idleTimers = 0;
  std::vector<double> rssAfterRace;
  std::size_t steps = 0;
};

long VoluntarySwitches() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return 0;
}

RaceFigures RunRaces(int races) {
  vcl::QtTimerService qtTimers;
  MeasuredTimers timers(qtTimers);
  vcl::ScopedTimerService use(timers);
  race::State state;
  TForm1 form(nullptr, state);
  form.Show();

  const std::array<vcl::TTimer*, 5> lanes{form.Timer1, form.Timer2, form.Timer3, form.Timer4,
                                          form.Timer5};
  std::vector<double> stretches;
  std::array<double, 5> waited{};
  Clock::time_point pressed;
  int done = 0;
  RaceFigures figures;

  auto press = [&] {
    waited.fill(0);
    pressed = Clock::now();
    form.Button1->Click();
  };
  timers.afterFire = [&](const MeasuredTimers::Fire& fire) {
    int lane = int(std::find(lanes.begin(), lanes.end(), fire.timer) - lanes.begin());
    if (lane >= 5) return;
    waited[lane] += fire.waited;
    if (lanes[lane]->Enabled()) return;
    stretches.push_back(Ms(fire.at - pressed) / waited[lane]);
    if (state.FinishCount < 5) return;
    figures.rssAfterRace.push_back(ResidentMiB());
    if (++done < races) {
      QTimer::singleShot(0, press);
    } else {
      QTimer::singleShot(0, [] { QApplication::exit(0); });
    }
  };

  std::uint64_t paintedBefore = form.PaintedArea();
  double cpuBefore = CpuSeconds();
  Clock::time_point wallBefore = Clock::now();
  QTimer::singleShot(0, press);
  QApplication::exec();
  double wall = Ms(Clock::now() - wallBefore) / 1000.0;
  double cpu = CpuSeconds() - cpuBefore;

  std::vector<double> late;
  for (const auto& fire : timers.fires) late.push_back(fire.lateMs);
  figures.steps = timers.fires.size();
  figures.p50Late = Percentile(late, 0.5);
  figures.p99Late = Percentile(late, 0.99);
  figures.maxLate = late.empty() ? 0 : *std::max_element(late.begin(), late.end());
  figures.stretch = Median(stretches);
  figures.cpuPct = 100.0 * cpu / wall;
  figures.paintedPerStep =
      double(form.PaintedArea() - paintedBefore) / double(std::max<std::size_t>(1, figures.steps));

  // Between races: no timer is set, and the program sleeps.
  figures.idleTimers = timers.Live();
  long switches = VoluntarySwitches();
  double idleCpu = CpuSeconds();
  QTimer::singleShot(1000, [] { QApplication::exit(0); });
  QApplication::exec();
  figures.idleCpuPct = 100.0 * (CpuSeconds() - idleCpu) / 1.0;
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
  int races = 5, launches = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--races") == 0) races = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--launches") == 0) launches = std::max(1, std::atoi(argv[i + 1]));
  }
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

  RaceFigures r;
  {
    int qtArgc = 1;
    vcl::TApplication application(qtArgc, argv);
    application.Initialize();
    r = RunRaces(races);
  }

  std::printf("Timer fidelity and cost, %d races on Qt's precise timers (%zu steps)\n", races,
              r.steps);
  std::printf("  lateness of a step     p50 %.3f ms   p99 %.3f ms   max %.3f ms\n", r.p50Late,
              r.p99Late, r.maxLate);
  std::printf("  stretch (median)       %.4f   (race time / sum of the paces waited)\n", r.stretch);
  std::printf("  CPU during races       %.2f %% of one core\n", r.cpuPct);
  std::printf("  repainted per step     %.0f px   (the whole window is %d px)\n", r.paintedPerStep,
              940 * 536);
  std::printf("  resident after races   ");
  for (double mib : r.rssAfterRace) std::printf("%.1f ", mib);
  std::printf("MiB\n");
  std::printf("  idle between races     %d timers set, %.2f %% CPU, %.0f wake-ups in 1 s\n",
              r.idleTimers, r.idleCpuPct, r.idleSwitchesPerS);
  std::printf("Start-up and memory, medians of %d launches each, alternating\n", launches);
  std::printf("  exec to first frame    game %.1f ms   bare Qt window %.1f ms\n", Median(gameMs),
              Median(bareMs));
  std::printf("  peak resident memory   game %.1f MiB   bare Qt window %.1f MiB\n", Median(gameMiB),
              Median(bareMiB));
  std::printf(
      "stretch=%.3f p99_late_ms=%.2f max_late_ms=%.2f cpu_pct=%.2f startup_ratio=%.2f "
      "rss_extra_mib=%.1f\n",
      r.stretch, r.p99Late, r.maxLate, r.cpuPct, Median(gameMs) / Median(bareMs),
      Median(gameMiB) - Median(bareMiB));
  return 0;
}
