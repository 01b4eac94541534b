// Every event the layer delivers runs inside Guarded(): an error raised by a handler ends that
// handler, goes to the error display of the components it was raised for, and the program goes
// on. Nothing escapes into the platform's event loop.
#pragma once

#include <exception>

#include "Classes.h"

namespace vcl {

// Shows the message on the services' error display, which may hold a modal loop open (a
// message box): their clock is told, and goes on inside it. Without a display, on stderr.
void ShowException(const TServices& services, const String& message);
// The same for an error caught at dispatch; the display's own failure (e.g. out of memory)
// goes to stderr, so that nothing escapes either.
void ShowCaught(const TServices& services, const char* message) noexcept;

// A template, so that the handler runs inline: every step of a race is dispatched here.
template <class Handler>
void Guarded(const TServices& services, Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowCaught(services, e.what());
  } catch (...) {
    ShowCaught(services, "Unknown error");
  }
}

// The same for an event of a component's own: its services are looked up, through its owners,
// only when the handler raised. Always inline: a timer's every event comes through here.
template <class Handler>
[[gnu::always_inline]] inline void Guarded(const TComponent& component,
                                           Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowCaught(component.Services(), e.what());
  } catch (...) {
    ShowCaught(component.Services(), "Unknown error");
  }
}

}  // namespace vcl
