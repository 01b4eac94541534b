// The Win32 backend's real clock on each of its wakers: the countdown rules, a real race against
// its replay, and the race going on while the error display's message box is open, all driven
// by the message loop as the game drives them.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "countdown_scenarios.h"
#include "modal_race.h"
#include "tools/Trace.h"
#include "vcl/Forms.h"
#include "vcl/Harness.h"
#include "vcl/RealClock.h"
#include "vcl/win32/Win32Backend.h"

namespace {

using vcl::Milliseconds;
using vcl::win32::Waker;

constexpr Waker kWakers[] = {Waker::WaitableTimer, Waker::TimedWait, Waker::SetTimer};

// Runs the game's message loop until `done` holds; `guardMs` only guards against a hang.
void RunUntil(const std::function<bool()>& done, int guardMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  // A thread timer wakes the loop now and then to look at `done` and the guard again.
  const UINT_PTR poll = SetTimer(nullptr, 0, 5, nullptr);
  // The quit that the last form posts when a test's window goes ends a turn, not the suite.
  while (!done() && std::chrono::steady_clock::now() < end) vcl::win32::ServeOne();
  KillTimer(nullptr, poll);
}

TEST(CountdownRules, OnTheRealClock) {
  for (Waker waker : kWakers) {
    for (const scenarios::Scenario& scenario : scenarios::Scenarios()) {
      std::unique_ptr<vcl::RealClock> made = vcl::win32::MakeClock(waker);
      vcl::RealClock& clock = *made;
      scenarios::Check(scenario, scenarios::RunScenario(scenario, clock, [&clock](Milliseconds t) {
                         RunUntil([&clock, t] { return !clock.NextDue() || *clock.NextDue() > t; });
                       }));
    }
  }
}

// What the tests drive the window with, as a person would.
vcl::THarness& Harness() {
  static const std::unique_ptr<vcl::THarness> harness =
      vcl::MakeHarness(vcl::Application->Platform());
  return *harness;
}

// A race from program start on `clock`, pressed through the loop, run until all five are in;
// `prepare` may hook the window first. Returns its trace.
std::vector<std::string> RealRace(vcl::RealClock& clock,
                                  const std::function<void(TForm1&)>& prepare = {}) {
  std::vector<std::string> trace;
  vcl::TComponent root({&vcl::Application->Platform(), &clock});
  race::State state;
  TForm1 form(&root, state);
  trace::Recorder recorder(form, clock,
                           [&trace](const std::string& line) { trace.push_back(line); });
  if (prepare) prepare(form);
  form.Show();
  Harness().Post([&form] { Harness().Press(*form.Button1); });
  RunUntil([&state, &trace] { return !trace.empty() && state.FinishCount == 5; });
  EXPECT_EQ(state.FinishCount, 5);
  return trace;
}

// The virtual clock's replay of a race pressed at the first moment of `real`.
std::vector<std::string> Replay(const std::vector<std::string>& real) {
  if (real.empty()) return {};
  return trace::Replay({std::stoll(real.front())});
}

TEST(RealRace, EqualsItsReplayStepForStep) {
  for (Waker waker : kWakers) {
    std::unique_ptr<vcl::RealClock> made = vcl::win32::MakeClock(waker);
    vcl::RealClock& clock = *made;
    SCOPED_TRACE(clock.WakerName());
    const std::vector<std::string> real = RealRace(clock);
    EXPECT_EQ(real, Replay(real));
    // One wake-up per moment, whatever the machine's load: a waker set wrong would spin.
    std::set<std::string> moments;
    for (const std::string& line : real) moments.insert(line.substr(0, line.find(' ')));
    EXPECT_LE(std::size_t(clock.WakeUps()), moments.size() + 20);
  }
}

// Closes a message box of this thread, as a person would; one with another caption than the
// program's title fails the test, closed all the same rather than left waiting for good.
BOOL CALLBACK CloseIfABox(HWND window, LPARAM closed) {
  wchar_t kind[16] = {};
  if (!GetClassNameW(window, kind, 16) || std::wstring_view(kind) != L"#32770") return TRUE;
  wchar_t caption[64] = {};
  GetWindowTextW(window, caption, 64);
  EXPECT_TRUE(std::wstring_view(caption) == L"Вирдалон") << "the error box has another caption";
  PostMessageW(window, WM_COMMAND, IDOK, 0);
  *reinterpret_cast<bool*>(closed) = true;
  return FALSE;
}

// Closes the error display's message box once it is up.
void CALLBACK CloseTheBox(HWND, UINT, UINT_PTR id, DWORD) {
  bool closed = false;
  EnumThreadWindows(GetCurrentThreadId(), &CloseIfABox, LPARAM(&closed));
  if (closed) KillTimer(nullptr, id);
}

// The error display's own message box, open for 300 ms.
void ShowAndCloseTheBox(const vcl::String& message) {
  const UINT_PTR close = SetTimer(nullptr, 0, 300, &CloseTheBox);
  vcl::Application->Platform().ShowError("Вирдалон", message, nullptr);
  KillTimer(nullptr, close);
}

TEST(RealClockModalLoop, AnErrorBoxDoesNotStopTheRace) {
  // Opened once before, so that the race meets a box as every later one is, not the first one
  // of the process, which loads what all boxes need.
  ShowAndCloseTheBox("");
  for (Waker waker : kWakers) {
    std::unique_ptr<vcl::RealClock> made = vcl::win32::MakeClock(waker);
    vcl::RealClock& clock = *made;
    // Wine shows and hides the box in round trips to the window manager, which a loaded machine
    // can make longer than a stall: once in a few runs here, either as it opens or as it closes.
    long found = 0;
    modal_race::ExpectTheRaceGoesOnInTheBox(
        clock,
        [&found] {
          const long before = vcl::win32::ModalLoopsFound();
          ShowAndCloseTheBox("Not enough timers available");
          found = vcl::win32::ModalLoopsFound() - before;
        },
        [&clock] { RunUntil([&clock] { return clock.LiveTimers() == 0; }); }, 1);
    // The box's loop is told to the clock as it begins, not found by the guard a stall later.
    EXPECT_EQ(found, 0);
  }
}

// Closes the system menu, as a person would by Esc.
void CALLBACK CloseTheMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EndMenu();
}

// A race from the start in which a modal loop, `hold`, runs after lane 3's tenth step, from the
// message loop as a key press would come. Returns the race's trace and how many steps lane 1
// took while the loop held.
struct HeldRace {
  std::vector<std::string> trace;
  int stepsHeld = 0;
  long loopsFound = 0;  // by the clocks' guards while the loop held
};
HeldRace RaceHeldAtStep10(vcl::RealClock& clock, const std::function<void(TForm1&)>& hold) {
  HeldRace run;
  int steps = 0;
  bool holding = false;
  run.trace = RealRace(clock, [&](TForm1& form) {
    form.Timer1->SetOnTimer([&, step = form.Timer1->OnTimer()](vcl::TObject* sender) {
      step(sender);
      if (holding) ++run.stepsHeld;
    });
    form.Timer3->SetOnTimer([&, step = form.Timer3->OnTimer()](vcl::TObject* sender) {
      step(sender);
      if (++steps != 10) return;
      Harness().Post([&] {
        const long found = vcl::win32::ModalLoopsFound();
        holding = true;
        hold(form);
        holding = false;
        run.loopsFound = vcl::win32::ModalLoopsFound() - found;
      });
    });
  });
  return run;
}

// The window's system menu (Alt+Space), held open for 300 ms mid-race: a modal loop of the
// system's own, which says so (WM_ENTERMENULOOP). The lanes go on stepping in it, each at its
// own moment, with no stall, and the race is its replay.
TEST(RealClockModalLoop, TheSystemMenuDoesNotStopTheRace) {
  for (Waker waker : kWakers) {
    std::unique_ptr<vcl::RealClock> made = vcl::win32::MakeClock(waker);
    vcl::RealClock& clock = *made;
    SCOPED_TRACE(clock.WakerName());
    bool opened = false;
    const HeldRace real = RaceHeldAtStep10(clock, [&opened](TForm1& form) {
      const UINT_PTR close = SetTimer(nullptr, 0, 300, &CloseTheMenu);
      SendMessageW(vcl::win32::Handle(form), WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
      KillTimer(nullptr, close);
      opened = true;
    });
    EXPECT_TRUE(opened);
    EXPECT_GT(real.stepsHeld, 1);  // lane 1 steps every 10 to 90 ms
    EXPECT_EQ(clock.Stalls(), 0);
    EXPECT_EQ(real.loopsFound, 0);
    EXPECT_EQ(real.trace, Replay(real.trace));
  }
}

// Input while the lanes step, however close their steps come, is served within a few of them:
// a message posted at lane 3's tenth step runs before its twentieth.
TEST(RealRace, ServesInputBetweenSteps) {
  for (Waker waker : kWakers) {
    std::unique_ptr<vcl::RealClock> made = vcl::win32::MakeClock(waker);
    vcl::RealClock& clock = *made;
    SCOPED_TRACE(clock.WakerName());
    int steps = 0, stepsWhenServed = 0;
    RealRace(clock, [&](TForm1& form) {
      form.Timer3->SetOnTimer([&, step = form.Timer3->OnTimer()](vcl::TObject* sender) {
        step(sender);
        if (++steps == 10) Harness().Post([&] { stepsWhenServed = steps; });
      });
    });
    EXPECT_GE(stepsWhenServed, 10);
    EXPECT_LT(stepsWhenServed, 20);
  }
}

// A countdown that runs `fired` at its events.
struct Countdown final : vcl::TimerClient {
  std::function<void()> fired;
  void TimerFired() noexcept override { fired(); }
};

// Input that comes while a step runs long, longer than the 20 ms that the loop may go without
// looking at its queue, is served before the next step, due soon after the long one ends.
TEST(RealRace, ServesInputThatCameInALongStepBeforeTheNextStep) {
  constexpr int kLongMs = 25, kThenMs = 15;
  for (Waker waker : kWakers) {
    std::unique_ptr<vcl::RealClock> made = vcl::win32::MakeClock(waker);
    vcl::RealClock& clock = *made;
    SCOPED_TRACE(clock.WakerName());
    std::vector<std::string> order;
    Countdown longStep, nextStep;
    longStep.fired = [&] {
      clock.Disarm(longStep);
      clock.Arm(nextStep, kLongMs + kThenMs);
      Harness().Post([&order] { order.push_back("input"); });
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongMs);
      while (std::chrono::steady_clock::now() < end) {
      }
      order.push_back("long step");
    };
    nextStep.fired = [&] {
      clock.Disarm(nextStep);
      order.push_back("next step");
    };
    clock.Arm(longStep, 10);
    RunUntil([&order] { return order.size() == 3; });
    clock.Disarm(longStep);
    clock.Disarm(nextStep);
    EXPECT_EQ(order, (std::vector<std::string>{"long step", "input", "next step"}));
  }
}

// A modal loop that says nothing of itself, as another library's dialog would run one: a plain
// GetMessage loop, held for 300 ms mid-race. The clock finds it once its guard fires, a stall at
// the most, and steps in it from then on (SetTimer's timer is served by any loop and has no
// guard); the race is its replay.
TEST(RealClockModalLoop, AnUnannouncedLoopDoesNotStopTheRace) {
  for (Waker waker : kWakers) {
    std::unique_ptr<vcl::RealClock> made = vcl::win32::MakeClock(waker);
    vcl::RealClock& clock = *made;
    SCOPED_TRACE(clock.WakerName());
    const HeldRace real = RaceHeldAtStep10(clock, [](TForm1&) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      const UINT_PTR poll = SetTimer(nullptr, 0, 5, nullptr);
      MSG message;
      while (std::chrono::steady_clock::now() < end && GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      KillTimer(nullptr, poll);
    });
    EXPECT_GT(real.stepsHeld, 1);
    EXPECT_LE(clock.Stalls(), 1);
    EXPECT_EQ(real.loopsFound, waker == Waker::SetTimer ? 0 : 1);
    EXPECT_EQ(real.trace, Replay(real.trace));
  }
}

}  // namespace
