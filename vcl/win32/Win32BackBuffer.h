// The bitmap that the form paints into before the screen shows it: no half-painted step is
// ever seen.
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
  bool Ensure(int width, int height);
  // What to paint into; null until Ensure succeeds.
  HDC Dc() const { return FDc; }
  // Copies the area, in device pixels, onto `dc` at the same place.
  void CopyTo(HDC dc, const std::vector<RECT>& area) const;

 private:
  void Free();

  HDC FDc = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOld = nullptr;
  SIZE FSize{0, 0};
};

}  // namespace vcl::win32
