// Input as a person gives it, for tools that drive the program without a person.
#pragma once

#include "Controls.h"

namespace vcl {

// Presses and releases the left mouse button at the control's centre, through Qt's events.
void MouseClick(TWinControl& control);

}  // namespace vcl
