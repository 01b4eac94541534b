// Which pixels a paint of the form changes, worked out without the page: the paint's calls
// recorded, drawn into a kept copy of what the page shows, and compared.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vcl/Graphics.h"
#include "vcl/Platform.h"
#include "vcl/Types.h"

namespace vcl::web {

// A paint's calls, as the form's graphic controls make them: recorded, so that only what
// changes the screen is drawn (PaintTrimmer::Trim).
struct PaintOp {
  enum Kind { Fill, Draw, Text, Clip, Unclip } kind = Fill;
  TRect
      rect;  // what it covers: the fill's, the picture's part where drawn, the text's box, the clip
  std::uint32_t rgb = 0;  // a fill's or text's
  TPicture picture;       // a picture's, and where its top left stands
  TPoint origin;
  String text;  // a text's, at the top left of its line, in its face
  TPoint at;
  const char* face = "";
  int px = 0, bold = 0;
  bool drawn = true;  // false where later pictures cover it, or where nothing changes
};

class Recorder : public TCanvas {
 public:
  // A text's extent in the font, as the page measures it.
  using Measure = std::function<TSize(const String& text, const TFont& font)>;
  Recorder(std::vector<PaintOp>& ops, Measure measure) : FOps(ops), FMeasure(std::move(measure)) {}
  void FillRect(const TRect& rect, TColor color) override;
  void Draw(int x, int y, const TPicture& picture, const TRect& source) override;
  void TextOut(int x, int y, const String& text, const TFont& font) override;
  void IntersectClip(const TRect& rect) override;
  void RestoreClip() override;

 private:
  PaintOp& Add(PaintOp::Kind kind, const TRect& rect);
  std::vector<PaintOp>& FOps;
  Measure FMeasure;
};

// The form's pixels as the page keeps them, and the paint's calls to draw into them.
class PaintTrimmer {
 public:
  // This paint's calls: recorded into, then marked by Trim.
  std::vector<PaintOp>& Ops() { return FOps; }
  // Where the paint's calls change what the screen shows, as rectangles (left, top, right,
  // bottom) of the form's pixels: the calls drawn first into the form's pixels as the page
  // keeps them (`FShown`), pictures and fills as they are, text as pixels unknown (`FText`),
  // which count as changed while they stand; the changed pixels of each painted rectangle
  // bounded in bands of 8 rows. A canvas made anew, all of the area. Calls that a later picture
  // covers (pictures are opaque), or that meet no change, are not drawn.
  const std::vector<int>& Trim(const TRegion& area, const TRect& client);
  // The canvas shows none of what was drawn: the next trim is all of its area.
  void InvalidateAll() { FWhole = true; }

 private:
  std::size_t Index(int x, int y) const {
    return std::size_t(y) * std::size_t(FWidth) + std::size_t(x);
  }

  std::vector<PaintOp> FOps;
  int FWidth = 0;
  // The form's pixels as the canvas shows them, and where it shows text; a rectangle's anew.
  std::vector<std::uint32_t> FShown, FNext;
  std::vector<std::uint8_t> FText, FNextText;
  std::vector<int> FChanged;
  bool FWhole = true;  // the canvas shows nothing drawn yet
};

}  // namespace vcl::web
