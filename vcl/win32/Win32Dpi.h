// Pixel density: the screens', the windows', the text's, and the whole-pixel scale that the
// window is drawn at for each.
#pragma once

#include <windows.h>

#include "vcl/Types.h"

namespace vcl::win32 {

// The design's 96 pixels per inch.
constexpr UINT kDesignDpi = 96;
// Pictures and places are enlarged by whole pixels only: a picture drawn 1.5 times blurs. So
// 120 and 144 dpi are drawn as 96, and 192 twice as large.
inline int ScaleOf(UINT dpi) {
  return dpi < kDesignDpi ? 1 : int(dpi / kDesignDpi);
}

// Design pixels to a window's device pixels at `scale`, and back: the design pixels that a device
// rectangle touches.
inline RECT Scaled(const TRect& rect, int scale) {
  return {rect.Left * scale, rect.Top * scale, rect.Right * scale, rect.Bottom * scale};
}
inline TRect Unscaled(const RECT& rect, int scale) {
  auto down = [scale](LONG v) { return int(v >= 0 ? v / scale : (v - scale + 1) / scale); };
  auto up = [scale](LONG v) { return int(v >= 0 ? (v + scale - 1) / scale : v / scale); };
  return {down(rect.left), down(rect.top), up(rect.right), up(rect.bottom)};
}

// The pixel density of the screen that new windows start from.
UINT SystemDpi();
// A window's density: the design's for a program that shows no window (SetOffscreen), which
// draws its pictures at the design's size whatever the screens.
UINT DpiOf(HWND window);
void SetOffscreen(bool offscreen);
bool Offscreen();
// The density that text is measured at: the main form's, once it has a window.
UINT TextDpi();
void SetTextDpi(UINT dpi);

}  // namespace vcl::win32
