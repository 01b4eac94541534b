// The page that the browser tests and the benchmark drive: the game's own program, which also
// gives the page what it did, for the test to compare with race-sim's replay. What it adds is
// read from the page's console through Module, which the test page makes a global of its own
// (the game's page has none):
//   _virdalon_test_trace()         the trace so far, a line per event (tools/Trace.h)
//   _virdalon_test_walls()         the wall clock's reading (ms, performance.now()) at each line
//   _virdalon_test_finished()      how many runners have finished, over every race so far
//   _virdalon_test_wakeups()       one line per wake-up that delivered: "late first last fired"
//   _virdalon_test_painted_area()  the pixels the form has painted so far
//   _virdalon_test_stalls()        the stalls the clock paused for, and _paused_ms() how long
//   _virdalon_test_limit_timers(n) leaves room for n countdowns only: the next to start fails
//   _virdalon_test_place(n)        writes the place n into lane 1's place label, as a finish does
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/Trace.h"
#include "window/Unit1.h"

namespace {
// Kept as numbers and written out only when asked: formatting them at every step would be the
// page's own cost in what the benchmark counts as the game's.
std::string Trace, Answer;
std::vector<double> Walls;
std::vector<vcl::RealClock::WakeUpRecord> WakeUps;
int Finished = 0;
vcl::TApplication* App = nullptr;
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE const char* virdalon_test_trace() {
  Answer = Trace;
  return Answer.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* virdalon_test_walls() {
  Answer.clear();
  for (double wall : Walls) Answer += std::to_string(wall) + "\n";
  return Answer.c_str();
}
EMSCRIPTEN_KEEPALIVE int virdalon_test_finished() {
  return Finished;
}
EMSCRIPTEN_KEEPALIVE const char* virdalon_test_wakeups() {
  Answer.clear();
  for (const vcl::RealClock::WakeUpRecord& r : WakeUps) {
    char line[96];
    std::snprintf(line, sizeof line, "%.3f %lld %lld %d\n", r.lateMs, (long long)r.firstDue,
                  (long long)r.lastDue, r.fired);
    Answer += line;
  }
  return Answer.c_str();
}
EMSCRIPTEN_KEEPALIVE double virdalon_test_painted_area() {
  return double(Form1->PaintedArea());
}
EMSCRIPTEN_KEEPALIVE int virdalon_test_stalls() {
  return App->Clock().Stalls();
}
EMSCRIPTEN_KEEPALIVE double virdalon_test_paused_ms() {
  return App->Clock().PausedMs();
}
EMSCRIPTEN_KEEPALIVE void virdalon_test_limit_timers(int count) {
  App->Clock().SetLimit(std::size_t(count));
}
EMSCRIPTEN_KEEPALIVE void virdalon_test_place(int place) {
  Form1->Label1->SetCaption(std::to_string(place));
}
}

int main(int argc, char** argv) {
  EM_ASM({
    window.Module = Module;
    window.UTF8ToString = UTF8ToString;
  });
  vcl::TApplication application(argc, argv);
  App = &application;
  application.Initialize();
  application.SetTitle("Вирдалон");
  application.CreateForm(Form1);
  // Lives as main's frame does, which the page's loop keeps.
  trace::Recorder recorder(*Form1, application.Clock(), [](const std::string& line) {
    Trace += line;
    Trace += '\n';
    Finished += line.find(" place=") != std::string::npos;
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now().time_since_epoch();
    Walls.push_back(wall.count());
  });
  application.Clock().SetWakeUpObserver(
      [](const vcl::RealClock::WakeUpRecord& r) { WakeUps.push_back(r); });
  return application.Run();
}
