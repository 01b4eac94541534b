// The canvas that the form's graphic controls paint on: GDI on a device context, in design
// pixels enlarged by the window's whole-pixel scale.
#pragma once

#include <optional>

#include "Win32Internals.h"

namespace vcl::win32 {

class Canvas : public TCanvas {
 public:
  Canvas(HDC dc, UINT dpi);
  ~Canvas() override;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void FillRect(const TRect& rect, TColor color) override;
  void Draw(int x, int y, const TPicture& picture, const TRect& source) override;
  void TextOut(int x, int y, const String& text, const TFont& textFont) override;
  void IntersectClip(const TRect& rect) override;
  void RestoreClip() override;

 private:
  HDC FDc;
  UINT FDpi;
  int FScale;
  int FBkMode;
  int FStretchMode;
  // What the canvas changed in the DC, as it was before: put back when it goes.
  HGDIOBJ FFont = nullptr;
  std::optional<COLORREF> FTextColor, FBrushColor;
};

}  // namespace vcl::win32
