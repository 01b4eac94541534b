#include "Dispatch.h"

#include <cstdio>
#include <utility>

#include "TimerService.h"

namespace vcl {
namespace {
ErrorDisplay& CurrentDisplay() {
  static ErrorDisplay display;
  return display;
}
}  // namespace

ErrorDisplay SetErrorDisplay(ErrorDisplay display) {
  return std::exchange(CurrentDisplay(), std::move(display));
}

void ShowException(const String& message) {
  if (CurrentDisplay()) {
    // The display may hold a modal loop open (a message box): the clock goes on inside it.
    ModalLoop modal;
    CurrentDisplay()(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void Guarded(const std::function<void()>& handler) noexcept {
  // The display itself may fail (e.g. out of memory); that must not escape either.
  auto show = [](const String& message) noexcept {
    try {
      ShowException(message);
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
