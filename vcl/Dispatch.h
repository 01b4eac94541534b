// Every event the layer delivers runs inside Guarded(): an error raised by a handler ends that
// handler, goes to the error display of the components it was raised for, and the program goes
// on. Nothing escapes into the platform's event loop.
#pragma once

#include <functional>

#include "Classes.h"

namespace vcl {

// Shows the message on the services' error display, which may hold a modal loop open (a
// message box): their clock is told, and goes on inside it. Without a display, on stderr.
void ShowException(const TServices& services, const String& message);

void Guarded(const TServices& services, const std::function<void()>& handler) noexcept;

}  // namespace vcl
