// The form's back buffer, a DIB section.
#include "Win32BackBuffer.h"

#include <algorithm>

namespace vcl::win32 {

// Keeps one memory DC with a DIB section selected into it: Ensure reuses it when both sides
// suffice and otherwise replaces it, losing its pixels, CopyTo blits from it and Free takes it
// apart.
bool BackBuffer::Ensure(int width, int rows) {
  if (FBitmap && FSize.cx >= width && FSize.cy >= rows) return true;
  // The new size is the one asked for, not a union: 100 by 50, asked for 80 by 60, becomes 80 by
  // 60.
  Free();
  width = std::max(width, 1);
  const int height = std::max(rows, 1);
  const BITMAPINFO info = DibOf(width, height);
  void* bits = nullptr;
  FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!FBitmap) return false;
  FDc = CreateCompatibleDC(nullptr);
  FOld = SelectObject(FDc, FBitmap);
  FSize = {width, height};
  return true;
}

void BackBuffer::CopyTo(HDC dc, const std::vector<RECT>& area, POINT corner) const {
  for (const RECT& rect : area)
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FDc,
           rect.left - corner.x, rect.top - corner.y, SRCCOPY);
}

void BackBuffer::Free() {
  if (FDc) {
    // GDI does not delete a bitmap that is still selected into a DC.
    SelectObject(FDc, FOld);
    DeleteDC(FDc);
  }
  if (FBitmap) DeleteObject(FBitmap);
  FDc = nullptr;
  FBitmap = nullptr;
  FSize = {0, 0};
}

}  // namespace vcl::win32
