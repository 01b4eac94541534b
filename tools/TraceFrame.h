// A runner's frame as a trace writes it, for the recorder and for the tests that trace a race
// of their own: 'A' or 'B' for the two running pictures, '-' for any other (the one at rest).
#pragma once

#include "vcl/Graphics.h"

namespace trace {

inline char FrameLetter(const vcl::TPicture& shown, const vcl::TPicture& a,
                        const vcl::TPicture& b) {
  return shown == a ? 'A' : shown == b ? 'B' : '-';
}

}  // namespace trace
