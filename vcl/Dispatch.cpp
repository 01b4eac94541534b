#include "Dispatch.h"

#include <cstdio>

#include "TimerService.h"

namespace vcl {

void ShowException(const TServices& services, const String& message) {
  if (services.ShowError) {
    ModalLoop modal(services.Clock);
    services.ShowError(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void Guarded(const TServices& services, const std::function<void()>& handler) noexcept {
  // The display itself may fail (e.g. out of memory); that must not escape either.
  auto show = [&services](const String& message) noexcept {
    try {
      ShowException(services, message);
    } catch (...) {
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  };
  try {
    handler();
  } catch (const std::exception& e) {
    show(e.what());
  } catch (...) {
    show("Unknown error");
  }
}

}  // namespace vcl
