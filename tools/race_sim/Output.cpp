/*
 * Holds the program's name and sends its standard output through one shared Output. FError keeps
 * the errno of the first failed write and blocks later ones, so callers write freely, then call
 * Finish and, if that returns false, Fail for the exit status.
 */
#include "Output.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace race_sim {
namespace {

std::string& Name() {
  static std::string name = "race-sim";
  return name;
}

}  // namespace

void SetProgramName(const char* argv0) {
  if (!argv0 || !*argv0) return;
  std::string name = argv0;
  // With no separator find_last_of gives npos, and npos + 1 is 0: nothing is erased.
  name.erase(0, name.find_last_of("/\\") + 1);
  // A name that is just ".exe" is kept whole.
  if (name.size() > 4) {
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (suffix == ".exe") name.resize(name.size() - 4);
  }
  if (!name.empty()) Name() = name;
}

const char* ProgramName() {
  return Name().c_str();
}

void Output::Line(const std::string& text) {
  if (FError) return;
  if (std::fputs(text.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF) FError = errno;
}

void Output::Text(const char* text) {
  if (!FError && std::fputs(text, stdout) == EOF) FError = errno;
}

bool Output::Finish() {
  if (!FError && std::fflush(stdout) == EOF) FError = errno;
  if (!FError && std::ferror(stdout)) FError = EIO;
  return !FError;
}

int Output::Fail() const {
  if (FError == EPIPE) return kDone;
  std::fprintf(stderr, "%s: cannot write the output: %s\n", ProgramName(), std::strerror(FError));
  return kCannotWrite;
}

Output& Out() {
  static Output out;
  return out;
}

}  // namespace race_sim
