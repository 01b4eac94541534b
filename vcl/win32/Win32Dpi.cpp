// Pixel density, as the system gives it and as the program keeps it.
#include "Win32Dpi.h"

namespace vcl::win32 {

namespace {

bool& OffscreenFlag() {
  static bool offscreen = false;
  return offscreen;
}

UINT& CurrentTextDpi() {
  static UINT dpi = 0;
  return dpi;
}

}  // namespace

void SetOffscreen(bool offscreen) {
  OffscreenFlag() = offscreen;
}

bool Offscreen() {
  return OffscreenFlag();
}

UINT SystemDpi() {
  const UINT dpi = Offscreen() ? kDesignDpi : GetDpiForSystem();
  return dpi ? dpi : kDesignDpi;
}

UINT DpiOf(HWND window) {
  const UINT dpi = Offscreen() ? kDesignDpi : GetDpiForWindow(window);
  return dpi ? dpi : SystemDpi();
}

UINT TextDpi() {
  return CurrentTextDpi() ? CurrentTextDpi() : SystemDpi();
}

void SetTextDpi(UINT dpi) {
  CurrentTextDpi() = dpi;
}

}  // namespace vcl::win32
