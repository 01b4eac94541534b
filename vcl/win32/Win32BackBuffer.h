// The bitmap that the form paints into before the screen shows it: no half-painted step is
// ever seen. It is a band of rows as wide as the window, which a larger area is painted through
// band by band: a whole window's buffer would be the largest allocation of the program, for a
// step that changes a few small rectangles.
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
  int Rows() const { return int(FSize.cy); }
  // What to paint into; null until Ensure succeeds.
  HDC Dc() const { return FDc; }
  // Copies the area, in device pixels of the window, onto `dc` at the same place; the buffer's
  // first row holds the window's row `top`.
  void CopyTo(HDC dc, const std::vector<RECT>& area, int top) const;

 private:
  void Free();

  HDC FDc = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOld = nullptr;
  SIZE FSize{0, 0};
};

}  // namespace vcl::win32
