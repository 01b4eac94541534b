/*
 * Writes to stdout and keeps the errno of the first failure in FError, which turns later writes
 * into no-ops and gives Fail its reason.
 */
#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace race_sim {

void Output::Line(const std::string& text) {
  if (FError) return;
  if (std::fputs(text.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF) FError = errno;
}

void Output::Text(const char* text) {
  if (!FError && std::fputs(text, stdout) == EOF) FError = errno;
}

bool Output::Finish() {
  // Buffered text may fail only now, on its way out.
  if (!FError && std::fflush(stdout) == EOF) FError = errno;
  if (!FError && std::ferror(stdout)) FError = EIO;
  return !FError;
}

int Output::Fail() const {
  std::fprintf(stderr, "race-sim: cannot write the output: %s\n", std::strerror(FError));
  return kCannotWrite;
}

Output& Out() {
  static Output out;
  return out;
}

}  // namespace race_sim
