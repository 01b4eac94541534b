// What happens in a race, one line per press and per runner step, as race-sim prints it:
//   T press
//   T step lane=L interval=I left=X frame=A|B [place=P]
//   T end labels=P1,P2,P3,P4,P5
// T is the clock's moment in ms from the program's start. The same recorder watches the real
// game and its virtual replay, so that the two can be compared line for line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/TraceFrame.h"
#include "window/Unit1.h"

namespace trace {

class Recorder {
 public:
  using Sink = std::function<void(const std::string& line)>;
  // Watches the form's start button and lane timers; set up before the first press.
  Recorder(TForm1& form, const vcl::TimerService& clock, Sink sink);

  // The line that closes a trace.
  std::string End(vcl::Milliseconds at) const;
  // The runner's picture: 'A' or 'B' for the running frames, '-' for any other.
  char Frame(int lane) const;

 private:
  void Step(int lane);

  TForm1& FForm;
  const vcl::TimerService& FClock;
  Sink FSink;
};

// The lines of these presses replayed on a virtual clock through a window of its own, each
// press at its moment, run until the race after the last press has all five in.
std::vector<std::string> Replay(const std::vector<vcl::Milliseconds>& presses);

}  // namespace trace
