// The real window, offscreen and never shown, on a virtual clock: what both kinds of run drive.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Output.h"
#include "tools/Trace.h"
#include "vcl/Forms.h"
#include "vcl/Harness.h"

namespace race_sim {

class Simulation {
 public:
  // `sink` receives the trace's lines; without one nothing is traced.
  explicit Simulation(trace::Recorder::Sink sink = {}) : Form(&Root) {
    if (sink) Trace.emplace(Form, Clock, std::move(sink));
  }

  // The lane whose timer this is, or -1 when it is none of the lanes'.
  int Lane(const vcl::TimerClient* fired) const {
    for (int i = 0; i < race::LaneCount; ++i)
      if (fired == Clients[std::size_t(i)]) return i;
    return -1;
  }

  bool AnyRunning() const {
    return std::any_of(Lanes.begin(), Lanes.end(),
                       [](const race::Lane& lane) { return lane.Timer->Enabled(); });
  }

  void Press() { Harness->Press(*Form.Button1); }

  // Fires the next timer; returns its lane, or -1 when it was none of the lanes'.
  int Step() { return Lane(Clock.FireNext()); }

  // Whether the window showed an error in this run: a replay that did is no replay of the game.
  static bool& ErrorShown() {
    static bool shown = false;
    return shown;
  }

  const std::unique_ptr<vcl::THarness> Harness = vcl::MakeHarness(vcl::Application->Platform());
  vcl::VirtualClock Clock;
  // The window's errors are printed: nobody is there to close a message box.
  vcl::TComponent Root{{&vcl::Application->Platform(), &Clock, [](const vcl::String& message) {
                          std::fprintf(stderr, "%s: error shown: %s\n", ProgramName(),
                                       message.c_str());
                          ErrorShown() = true;
                        }}};
  TForm1 Form;
  std::optional<trace::Recorder> Trace;
  const race::LaneTable Lanes = Form.Lanes();
  // The lanes' timers as the clock knows them: told apart at every step of a race.
  const std::array<const vcl::TimerClient*, race::LaneCount> Clients = [this] {
    std::array<const vcl::TimerClient*, race::LaneCount> clients{};
    for (std::size_t i = 0; i < clients.size(); ++i) clients[i] = Lanes[i].Timer;
    return clients;
  }();
};

}  // namespace race_sim
