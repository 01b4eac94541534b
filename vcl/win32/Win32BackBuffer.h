// The bitmap that the form paints into before the screen shows it: no half-painted step is
// ever seen. It is a tile, which a larger area is painted through tile by tile: a whole window's
// buffer would be the largest allocation of the program, and a band as wide as the window most
// of its memory beyond that of the window written without the layer, for a step that changes a
// few small rectangles.
#pragma once

#include <vector>

#include "Win32Internals.h"

namespace vcl::win32 {

class BackBuffer {
 public:
  BackBuffer() = default;
  ~BackBuffer() { Free(); }
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  // Makes it at least this large; false if the system has no memory for it.
  bool Ensure(int width, int rows);
  int Columns() const { return int(FSize.cx); }
  int Rows() const { return int(FSize.cy); }
  // What to paint into; null until Ensure succeeds.
  HDC Dc() const { return FDc; }
  // Copies the area, in device pixels of the window, onto `dc` at the same place; the buffer's
  // corner holds the window's point `corner`.
  void CopyTo(HDC dc, const std::vector<RECT>& area, POINT corner) const;

 private:
  void Free();

  HDC FDc = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOld = nullptr;
  SIZE FSize{0, 0};
};

}  // namespace vcl::win32
