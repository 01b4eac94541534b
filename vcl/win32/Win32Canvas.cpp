// The graphic controls' canvas on GDI.
#include "Win32Canvas.h"

#include <cstddef>
#include <cstdint>

namespace vcl::win32 {

Canvas::Canvas(HDC dc, UINT dpi)
    : FDc(dc),
      FDpi(dpi),
      FScale(ScaleOf(dpi)),
      FBkMode(SetBkMode(FDc, TRANSPARENT)),  // a label fills its rectangle itself
      FStretchMode(SetStretchBltMode(FDc, COLORONCOLOR)) {}

// The DC is the form's own (CS_OWNDC) and keeps what is selected into it from one paint to the
// next: the canvas puts back only what it changed. RestoreDC would select every object anew,
// the font included, at every paint.
Canvas::~Canvas() {
  if (FFont) SelectObject(FDc, FFont);
  if (FTextColor) SetTextColor(FDc, *FTextColor);
  if (FBrushColor) SetDCBrushColor(FDc, *FBrushColor);
  SetStretchBltMode(FDc, FStretchMode);
  SetBkMode(FDc, FBkMode);
}

void Canvas::FillRect(const TRect& rect, TColor color) {
  const RECT r = Scaled(rect, FScale);
  const COLORREF old = SetDCBrushColor(FDc, ToColorRef(color));
  if (!FBrushColor) FBrushColor = old;
  ::FillRect(FDc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Canvas::Draw(int x, int y, const TPicture& picture, const TRect& source) {
  const TRect part = source & TRect::Bounds(0, 0, picture.Width(), picture.Height());
  if (picture.Empty() || part.Empty()) return;
  x += part.Left - source.Left;
  y += part.Top - source.Top;
  if (const auto* dib = static_cast<const CarriedDib*>(picture.Native())) {
    // A bottom-up DIB's source rectangle is counted from its last row.
    StretchDIBits(FDc, x * FScale, y * FScale, part.Width() * FScale, part.Height() * FScale,
                  part.Left, picture.Height() - part.Bottom, part.Width(), part.Height(), dib->rows,
                  &dib->info, DIB_RGB_COLORS, SRCCOPY);
    return;
  }
  // The DIB starts at the part's first row, so that the source rectangle's vertical origin,
  // which GDI reads differently for top-down DIBs, is 0 either way.
  const BITMAPINFO info = DibOf(picture.Width(), part.Height());
  const std::uint32_t* rows =
      picture.Pixels() + std::size_t(part.Top) * std::size_t(picture.Width());
  StretchDIBits(FDc, x * FScale, y * FScale, part.Width() * FScale, part.Height() * FScale,
                part.Left, 0, part.Width(), part.Height(), rows, &info, DIB_RGB_COLORS, SRCCOPY);
}

void Canvas::TextOut(int x, int y, const String& text, const TFont& textFont) {
  const std::wstring wide = Widen(text);
  HGDIOBJ font = SelectObject(FDc, FontHandle(textFont, FDpi));
  if (!FFont) FFont = font;
  const COLORREF color = SetTextColor(FDc, ToColorRef(textFont.Color));
  if (!FTextColor) FTextColor = color;
  ::TextOutW(FDc, x * FScale, y * FScale, wide.c_str(), int(wide.size()));
}

void Canvas::IntersectClip(const TRect& rect) {
  SaveDC(FDc);
  const RECT r = Scaled(rect, FScale);
  IntersectClipRect(FDc, r.left, r.top, r.right, r.bottom);
}

void Canvas::RestoreClip() {
  RestoreDC(FDc, -1);
}

}  // namespace vcl::win32
