// A replay of presses: the trace of every step, and the window as it then stands.
#pragma once

#include "Options.h"

namespace race_sim {

// Prints the trace of options.presses up to options.until (or until no runner runs), then
// writes the screenshot if one is asked for; returns the exit status.
int Trace(const Options& options);

}  // namespace race_sim
