// The names of the pictures the game carries inside its executable.
#pragma once

#include <initializer_list>

namespace pictures {

extern const char* const Track;
extern const char* const RunnerRest;
extern const char* const RunnerA;  // running frame A, held by Cab1
extern const char* const RunnerB;  // running frame B, held by Cab2
// The application icon, every size drawn; at 32 px the design's own sixteen-colour icon.
extern const std::initializer_list<const char*> Icon;

}  // namespace pictures
