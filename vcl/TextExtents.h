// The extents the platform has measured, for TPlatform::TextExtent to answer again without
// asking it: a label measures its caption at every change, and a race sets the same few
// captions again and again. Measures depend on the face, the text and whatever else the
// backend names in `key` (TPlatform::TextResolution); the last few are kept.
#pragma once

#include <cstddef>
#include <vector>

#include "Graphics.h"
#include "Types.h"

namespace vcl {

class TTextExtents {
 public:
  template <class Measure>
  TSize Get(const TFont& font, const String& text, int key, const Measure& measure) {
    for (const Measured& measured : FMeasured)
      if (measured.key == key && measured.text == text && measured.font == font)
        return measured.size;
    const TSize size = measure();
    if (FMeasured.size() == kKept) FMeasured.erase(FMeasured.begin());
    FMeasured.push_back({font, text, key, size});
    return size;
  }

 private:
  struct Measured {
    TFont font;
    String text;
    int key;
    TSize size;
  };
  static constexpr std::size_t kKept = 16;
  std::vector<Measured> FMeasured;
};

}  // namespace vcl
