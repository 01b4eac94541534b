// Input as a person gives it, for tools that drive the program without a person.
#pragma once

#include "Controls.h"

namespace vcl {

// Clicks the control with the mouse, through the platform's own input, as a person would.
void MouseClick(TWinControl& control);

}  // namespace vcl
