// race-sim's standard output, whose every failure is noticed, and its exit statuses.
#pragma once

#include <string>

namespace race_sim {

// Every failure is 1, told in a line on stderr that begins with the program's name.
enum Exit { kDone = 0, kFailed = 1, kCannotWrite = kFailed, kBadArguments = 2 };

// The name the program was run by, argv[0]'s last part less a Windows ".exe": installed, it is
// virdalon-race-sim.
void SetProgramName(const char* argv0);
const char* ProgramName();

// Standard output whose every failure is noticed: a full disk, a closed or broken pipe. After the
// first failure nothing more is written.
class Output {
 public:
  void Line(const std::string& text);
  void Text(const char* text);
  // Flushes; true when everything written has gone out.
  bool Finish();
  bool Failed() const { return FError != 0; }
  // Says why on stderr; returns the exit status. A reader that has gone (a pipe closed, as by
  // `| head -1`) wanted no more: that ends the program quietly, with 0, as tools end on a pipe.
  int Fail() const;

 private:
  int FError = 0;
};

Output& Out();

}  // namespace race_sim
