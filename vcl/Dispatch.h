// Every event the layer delivers runs inside Guarded(): an error raised by a handler ends that
// handler, goes to the error display, and the program goes on. Nothing escapes into the
// platform's event loop.
#pragma once

#include <functional>

#include "SysUtils.h"

namespace vcl {

using ErrorDisplay = std::function<void(const String& message)>;

// Replaces the error display; returns the one it replaced. Without one, errors go to stderr.
ErrorDisplay SetErrorDisplay(ErrorDisplay display);
void ShowException(const String& message);

void Guarded(const std::function<void()>& handler) noexcept;

}  // namespace vcl
