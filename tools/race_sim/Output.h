// race-sim's standard output, whose every failure is noticed, and its exit statuses.
#pragma once

#include <string>

namespace race_sim {

// Every failure is 1, told in a line on stderr.
enum Exit { kDone = 0, kFailed = 1, kCannotWrite = kFailed, kBadArguments = 2 };

// Standard output whose every failure is noticed: a full disk, a closed or broken pipe. After the
// first failure nothing more is written.
class Output {
 public:
  void Line(const std::string& text);
  void Text(const char* text);
  // Flushes; true when everything written has gone out.
  bool Finish();
  bool Failed() const { return FError != 0; }
  // Says why on stderr; returns the exit status.
  int Fail() const;

 private:
  int FError = 0;
};

Output& Out();

}  // namespace race_sim
