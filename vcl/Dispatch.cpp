/*
 * Sends an error's text to the services' display, or to stderr when there is none or the display
 * throws.
 */
#include "Dispatch.h"

#include <cstdio>

#include "TimerService.h"

namespace vcl {

void ShowException(const TServices& services, const String& message) {
  if (services.ShowError) {
    // Lives until the display returns or throws.
    ModalLoop modal(services.Clock);
    services.ShowError(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void ShowCaught(const TServices& services, const char* message) noexcept {
  try {
    ShowException(services, message);
  } catch (...) {
    std::fprintf(stderr, "%s\n", message);
  }
}

}  // namespace vcl
