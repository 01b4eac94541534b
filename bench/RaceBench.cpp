/*
 * Drives the game's own form through back-to-back races and turns what it sees into figures. A
 * trace recorder attached to the form hands each line to a replaceable sink, and RunPass installs
 * a sink that timestamps presses, sorts lines by race and queues the next press, so the message
 * loop itself carries a pass from its first race to its last. RunSession does this once idle and,
 * if asked, once under load, sharing one form, clock and recorder, then replays all the press
 * moments together and counts the races that match. The small statistics functions reduce the raw
 * samples only when the results are printed.
 */
#include "RaceBench.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "tools/Trace.h"
#include "vcl/Forms.h"
#include "vcl/Harness.h"
#include "window/Unit1.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One thread spinning on every core, for the length of a scope.
class Contention {
 public:
  Contention() {
    // hardware_concurrency may return 0 when the count is unknown; one thread is then still
    // started.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      FThreads.emplace_back([this] {
        // Volatile keeps the compiler from removing the counting. The flag guards no other data,
        // so relaxed loads suffice.
        volatile std::uint64_t n = 0;
        while (!FStop.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~Contention() {
    // The flag must be set before joining, or the spinning threads would never end and join would
    // block for good.
    FStop = true;
    for (auto& thread : FThreads) thread.join();
  }
  // The threads hold this object's address, so a copy could not take them over.
  Contention(const Contention&) = delete;
  Contention& operator=(const Contention&) = delete;

 private:
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FThreads;
};

// Races `races` times back to back on the real clock, each pressed as soon as the last ended.
// `sink` is where the session's trace recorder sends its lines.
void RunPass(const char* name, TForm1& form, race::State& state, vcl::RealClock& clock,
             PassFigures& pass, int races, const SessionOptions& options,
             std::function<void(const std::string&)>& sink) {
  vcl::TPlatform& platform = vcl::Application->Platform();
  const std::unique_ptr<vcl::THarness> harness = vcl::MakeHarness(platform);
  Clock::time_point pressedAt;
  vcl::Milliseconds pressMoment = 0;
  // The sink captures this call's locals by reference, so it may stay installed only while the
  // call runs. A press line has to come first: it opens the race's entry in traces, to which the
  // later lines are appended.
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
    // One sample for each lane that finishes, so five a race. If the clock's moments say 20000 ms
    // and the wall clock 20010 ms, the stretch is 1.0005.
    pass.stretches.push_back(Ms(Clock::now() - pressedAt) / waited);
    if (state.FinishCount < 5) return;
    if (options.afterRace) pass.afterRace.push_back(options.afterRace());
    // traces already includes the race just ended. With races = 5, the fifth finish finds 5 < 5
    // false and ends the loop; the four before it each queue another press. Posting lets the
    // current step return before the button is clicked again.
    if (int(pass.traces.size()) < races) {
      harness->Post([&form] { form.Button1->Click(); });
    } else {
      harness->Post([&harness] { harness->Terminate(0); });
    }
  };
  clock.SetWakeUpObserver([&](const vcl::RealClock::WakeUpRecord& wake) {
    pass.late.push_back(wake.lateMs);
    ++pass.wakeUps;
  });
  if (options.mark) options.mark(name, true);
  std::uint64_t paintedBefore = form.PaintedArea();
  double cpuBefore = options.threadCpuSeconds ? options.threadCpuSeconds() : 0;
  // Busy threads belong to this process and would swamp its figure, so it is taken in the idle
  // pass alone and elsewhere stays at -1.
  const bool processCpu = options.processCpuSeconds && std::string(name) == "idle";
  double processCpuBefore = processCpu ? options.processCpuSeconds() : 0;
  Clock::time_point wallBefore = Clock::now();
  // Queued before the loop starts; Run then returns once the last race has posted Terminate.
  harness->Post([&form] { form.Button1->Click(); });
  platform.Run();
  pass.wallS = Ms(Clock::now() - wallBefore) / 1000.0;
  if (options.mark) options.mark(name, false);
  if (options.threadCpuSeconds)
    pass.cpuPct = 100.0 * (options.threadCpuSeconds() - cpuBefore) / pass.wallS;
  if (processCpu)
    pass.processCpuPct = 100.0 * (options.processCpuSeconds() - processCpuBefore) / pass.wallS;
  pass.paintedPerWakeUp =
      double(form.PaintedArea() - paintedBefore) / double(std::max<std::size_t>(1, pass.wakeUps));
  // The clock and the sink outlive this call, while both callbacks refer to its locals, so they
  // are detached before it returns.
  clock.SetWakeUpObserver(nullptr);
  sink = nullptr;
}

// The session's presses replayed, split into races at its presses.
std::vector<Trace> Replay(const std::vector<vcl::Milliseconds>& presses) {
  std::vector<Trace> races;
  for (std::string& line : trace::Replay(presses)) {
    // The first line must be a press, since races.back() needs an entry to exist.
    if (line.find(" press") != std::string::npos) races.emplace_back();
    races.back().push_back(std::move(line));
  }
  return races;
}

}  // namespace

SessionFigures RunSession(const SessionOptions& options) {
  // On the application's platform, clock and error display, as the game's window is.
  vcl::RealClock& clock = vcl::Application->Clock();
  race::State state;
  TForm1 form(vcl::Application, state);
  if (options.shown) form.Show();
  // Declared before the recorder, whose callback refers to it, so that it is destroyed after it.
  // While it is empty, between passes, lines are dropped.
  std::function<void(const std::string&)> sink;
  trace::Recorder recorder(form, clock, [&sink](const std::string& line) {
    if (sink) sink(line);
  });
  SessionFigures figures;
  figures.waker = clock.WakerName();

  RunPass("idle", form, state, clock, figures.idle, options.races, options, sink);
  if (options.busyRaces > 0) {
    // Lives to the end of this block, so the spinning stops before the replays are computed.
    Contention busy;
    RunPass("busy", form, state, clock, figures.busy, options.busyRaces, options, sink);
  }
  figures.stalls = clock.Stalls();

  // Idle presses come first, so replay index i maps to a pass by position: after 5 idle races,
  // index 7 is the busy pass's race 2, counted from 0.
  std::vector<vcl::Milliseconds> presses = figures.idle.presses;
  presses.insert(presses.end(), figures.busy.presses.begin(), figures.busy.presses.end());
  std::vector<Trace> replay = Replay(presses);
  for (std::size_t i = 0; i < presses.size() && i < replay.size(); ++i) {
    bool idle = i < figures.idle.traces.size();
    PassFigures& pass = idle ? figures.idle : figures.busy;
    const Trace& real =
        idle ? figures.idle.traces[i] : figures.busy.traces[i - figures.idle.traces.size()];
    pass.replayEqual += real == replay[i];
  }
  return figures;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Picks the nearest sample without interpolating: for four values and p = 0.5, 1.5 rounds to
  // index 2, the upper of the middle two.
  std::size_t k = std::size_t(std::lround(p * double(values.size() - 1)));
  return values[std::min(k, values.size() - 1)];
}

double Median(std::vector<double> values) {
  return Percentile(std::move(values), 0.5);
}

double ShareOver(const std::vector<double>& values, double limit) {
  // Strictly over: a value equal to the limit is not counted. An empty list gives 0 %.
  auto n = std::count_if(values.begin(), values.end(), [limit](double v) { return v > limit; });
  return 100.0 * double(n) / double(std::max<std::size_t>(1, values.size()));
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void PrintSession(const SessionFigures& r, unsigned cores) {
  std::printf(
      "Timer fidelity and cost on the real clock (%s), %zu races idle, then %zu with a busy "
      "thread on each of %u cores\n",
      r.waker.c_str(), r.idle.traces.size(), r.busy.traces.size(), cores);
  std::printf("                             idle                 busy\n");
  std::printf("  lateness of a wake-up p50  %8.3f ms          %8.3f ms\n",
              Percentile(r.idle.late, 0.5), Percentile(r.busy.late, 0.5));
  std::printf("                        p99  %8.3f ms          %8.3f ms\n",
              Percentile(r.idle.late, 0.99), Percentile(r.busy.late, 0.99));
  std::printf("                        max  %8.3f ms          %8.3f ms\n", Max(r.idle.late),
              Max(r.busy.late));
  std::printf("  wake-ups over 1 ms late    %8.2f %%           %8.2f %%\n",
              ShareOver(r.idle.late, 1.0), ShareOver(r.busy.late, 1.0));
  std::printf("  stretch (median)           %8.5f             %8.5f\n", Median(r.idle.stretches),
              Median(r.busy.stretches));
  std::printf("  equal to the replay        %5d/%-5zu          %5d/%-5zu\n", r.idle.replayEqual,
              r.idle.traces.size(), r.busy.replayEqual, r.busy.traces.size());
  // A negative figure means it was not measured, and its row is left out.
  if (r.idle.cpuPct >= 0)
    std::printf("  CPU of the game's thread   %8.2f %%           %8.2f %%\n", r.idle.cpuPct,
                r.busy.cpuPct);
  if (r.idle.processCpuPct >= 0)
    std::printf("  CPU of the game's process  %8.2f %%\n", r.idle.processCpuPct);
  auto perSecond = [](std::size_t n, double s) { return s > 0 ? double(n) / s : 0.0; };
  std::printf("  wake-ups / steps a second  %4.0f / %-4.0f          %4.0f / %-4.0f\n",
              perSecond(r.idle.wakeUps, r.idle.wallS), perSecond(r.idle.steps, r.idle.wallS),
              perSecond(r.busy.wakeUps, r.busy.wallS), perSecond(r.busy.steps, r.busy.wallS));
  std::printf("  repainted per wake-up      %8.0f px          %8.0f px   (the window: %d px)\n",
              r.idle.paintedPerWakeUp, r.busy.paintedPerWakeUp, 940 * 536);
  std::printf("  stalls paused over         %d\n", r.stalls);
}

// Takes its figures from the idle pass alone; the busy pass appears only in the table.
std::string LastLineFields(const SessionFigures& r) {
  char line[256];
  std::snprintf(line, sizeof line,
                "stretch=%.5f p99_late_ms=%.3f max_late_ms=%.2f late_over_1ms_pct=%.2f",
                Median(r.idle.stretches), Percentile(r.idle.late, 0.99), Max(r.idle.late),
                ShareOver(r.idle.late, 1.0));
  return line;
}

}  // namespace bench
