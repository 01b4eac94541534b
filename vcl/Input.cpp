/*
 * Passes a click on to the control's window peer; a control without one ignores it.
 */
#include "Input.h"

namespace vcl {

void MouseClick(TWinControl& control) {
  if (TWindowPeer* peer = control.Peer()) peer->Press();
}

}  // namespace vcl
