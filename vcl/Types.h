// Points, sizes and rectangles in pixels: x to the right, y downward.
#pragma once

#include <algorithm>
#include <vector>

namespace vcl {

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int Width = 0, Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Left and Top inclusive, Right and Bottom exclusive, as the component framework has it.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  static constexpr TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
  }
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool Empty() const { return Right <= Left || Bottom <= Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TSize Size() const { return {Width(), Height()}; }
  constexpr bool Intersects(const TRect& other) const { return !(*this & other).Empty(); }
  constexpr TRect Offset(int dx, int dy) const {
    return {Left + dx, Top + dy, Right + dx, Bottom + dy};
  }
  // The intersection; empty when the two do not meet.
  friend constexpr TRect operator&(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// `window` moved just enough to lie inside `area`, along each axis on which it fits; along one on
// which it is larger, its edge is put at the area's top or left, where a title bar and a system
// menu are.
constexpr TRect MovedInto(const TRect& window, const TRect& area) {
  auto start = [](int at, int size, int low, int high) {
    return size > high - low ? low : std::clamp(at, low, high - size);
  };
  return TRect::Bounds(start(window.Left, window.Width(), area.Left, area.Right),
                       start(window.Top, window.Height(), area.Top, area.Bottom), window.Width(),
                       window.Height());
}

// An area as rectangles that do not overlap, as a platform hands a repaint to its window.
using TRegion = std::vector<TRect>;

inline bool Intersects(const TRegion& region, const TRect& rect) {
  return std::any_of(region.begin(), region.end(),
                     [&rect](const TRect& part) { return part.Intersects(rect); });
}

}  // namespace vcl
