// The trimming of a paint: no page here, so that it is built and tested on any platform.
#include "PaintTrim.h"

#include <algorithm>

#include "WebInternals.h"

namespace vcl::web {

// The pointer is handed on, not copied: TextOut stores it in the op, so the name must stay alive
// until the paint has been replayed.
const char* FaceFile(const TFont& font) {
  return font.StandIn ? font.StandIn->File : "";
}

std::uint32_t ToRgb(TColor color) {
  if (IsSystemColor(color)) return 0x000000;  // window text on the light scheme
  return std::uint32_t(RedOf(color) << 16 | GreenOf(color) << 8 | BlueOf(color));
}

void Recorder::FillRect(const TRect& rect, TColor color) {
  PaintOp& op = Add(PaintOp::Fill, rect);
  op.rgb = ToRgb(color);
}

void Recorder::Draw(int x, int y, const TPicture& picture, const TRect& source) {
  if (picture.Empty()) return;
  // Source parts outside the picture are cut off and the target shrinks alike: with x 10 and
  // source.Left -3, part.Left is 0 and drawing starts at 13.
  TRect part = source & TRect::Bounds(0, 0, picture.Width(), picture.Height());
  if (part.Empty()) return;
  PaintOp& op =
      Add(PaintOp::Draw, TRect::Bounds(x + part.Left - source.Left, y + part.Top - source.Top,
                                       part.Width(), part.Height()));
  op.picture = picture;
  // Where the picture's own pixel (0, 0) would stand, even outside rect: x 10 with source.Left 4
  // gives 6, so canvas column 10 reads picture column 4. Clipping can then narrow rect without
  // touching this.
  op.origin = {x - source.Left, y - source.Top};
}

void Recorder::TextOut(int x, int y, const String& text, const TFont& font) {
  const TSize size = FMeasure(text, font);
  // The extent is rounded, and a glyph's ink may pass its advance by a pixel or two.
  PaintOp& op = Add(PaintOp::Text, {x - 2, y - 2, x + size.Width + 3, y + size.Height + 3});
  op.rgb = ToRgb(font.Color);
  op.text = text;
  // The text's true position, since rect is padded here and clipped later.
  op.at = {x, y};
  op.face = FaceFile(font);
  op.px = font.PixelHeight();
  op.bold = font.Bold;
}

// Recorded as given; Trim works out the nesting.
void Recorder::IntersectClip(const TRect& rect) {
  Add(PaintOp::Clip, rect);
}
void Recorder::RestoreClip() {
  Add(PaintOp::Unclip, {});
}

// The reference holds only until the next Add, which may move the vector's elements, so callers
// fill it in at once.
PaintOp& Recorder::Add(PaintOp::Kind kind, const TRect& rect) {
  PaintOp& op = FOps.emplace_back();
  op.kind = kind;
  op.rect = rect;
  return op;
}

// Needs the ops already recorded. It updates FShown as if the result were drawn, so a caller that
// fails to draw must call InvalidateAll. The returned list is overwritten by the next call.
const std::vector<int>& PaintTrimmer::Trim(const TRegion& area, const TRect& client) {
  const int width = client.Width(), height = client.Height();
  const std::size_t size = std::size_t(width) * std::size_t(height);
  FWidth = width;
  if (FShown.size() != size) {
    FShown.assign(size, 0);
    FText.assign(size, 0);
    // The zeros just assigned don't record what the canvas shows, so comparing with them proves
    // nothing.
    FWhole = true;
  }
  // Each call's rectangle within the clips in force.
  std::vector<TRect> clips;
  TRect clip = client;
  for (std::size_t i = 0; i < FOps.size(); ++i) {
    PaintOp& op = FOps[i];
    if (op.kind == PaintOp::Clip) {
      clips.push_back(clip);
      clip = clip & op.rect;
      continue;
    }
    if (op.kind == PaintOp::Unclip) {
      if (!clips.empty()) {
        clip = clips.back();
        clips.pop_back();
      }
      continue;
    }
    op.rect = op.rect & clip;
    if (op.kind != PaintOp::Draw) continue;
    // Only earlier fills and pictures lying wholly inside this one are dropped; text stays in.
    for (std::size_t j = 0; j < i; ++j) {
      PaintOp& below = FOps[j];
      if ((below.kind == PaintOp::Fill || below.kind == PaintOp::Draw) &&
          (below.rect & op.rect) == below.rect)
        below.drawn = false;
    }
  }
  FChanged.clear();
  for (const TRect& part : area) {
    // Index takes coordinates unshifted, so client must start at 0, 0, as FormPeer's does; the cut
    // keeps them inside FShown.
    const TRect r = part & client;
    if (r.Empty()) continue;
    const int w = r.Width();
    FNext.resize(std::size_t(w) * std::size_t(r.Height()));
    FNextText.assign(FNext.size(), 0);
    // Where row y of the rectangle starts in FNext.
    const auto line = [&r, w](int y) { return std::size_t(y - r.Top) * std::size_t(w); };
    // What no call covers stays as shown (a picture under it all, as a background, covers it).
    const bool covered = std::any_of(FOps.begin(), FOps.end(), [&r](const PaintOp& op) {
      return op.drawn && op.kind == PaintOp::Draw && (op.rect & r) == r;
    });
    for (int y = r.Top; y < r.Bottom && !covered; ++y)
      std::copy_n(&FShown[Index(r.Left, y)], w, &FNext[line(y)]);
    for (const PaintOp& op : FOps) {
      if (!op.drawn || op.kind == PaintOp::Clip || op.kind == PaintOp::Unclip) continue;
      const TRect c = op.rect & r;
      if (c.Empty()) continue;
      // Asked once, not for each row: in the browser a call that may throw is a trip through the
      // page's script.
      const std::uint32_t* pixels = op.kind == PaintOp::Draw ? op.picture.Pixels() : nullptr;
      for (int y = c.Top; y < c.Bottom; ++y) {
        const std::size_t at = line(y) + std::size_t(c.Left - r.Left);
        std::uint32_t* row = &FNext[at];
        std::uint8_t* text = &FNextText[at];
        const std::size_t n = std::size_t(c.Width());
        if (op.kind == PaintOp::Fill) {
          // The top byte matches that of the pictures' pixels, so equal colours compare equal.
          std::fill_n(row, n, 0xFF000000u | op.rgb);
          std::fill_n(text, n, 0);
        } else if (op.kind == PaintOp::Draw) {
          std::copy_n(&pixels[std::size_t(y - op.origin.Y) * std::size_t(op.picture.Width()) +
                              std::size_t(c.Left - op.origin.X)],
                      n, row);
          std::fill_n(text, n, 0);
        } else {
          // The pixels beneath are left alone; the flag alone makes the comparison below count
          // them as changed.
          std::fill_n(text, n, 1);
        }
      }
    }
    if (FWhole) FChanged.insert(FChanged.end(), {r.Left, r.Top, r.Right, r.Bottom});
    for (int top = r.Top; top < r.Bottom; top += 8) {
      const int bottom = std::min(r.Bottom, top + 8);
      // Starts inside out, so it stays empty until a pixel changes. Changes at (12, 3) and (20, 5)
      // give 12, 3, 21, 6.
      TRect band{r.Right, bottom, r.Left, top};
      for (int y = top; y < bottom; ++y) {
        std::uint32_t* shown = &FShown[Index(r.Left, y)];
        std::uint8_t* was = &FText[Index(r.Left, y)];
        const std::uint32_t* next = &FNext[line(y)];
        const std::uint8_t* text = &FNextText[line(y)];
        for (int i = 0; i < w; ++i) {
          // Text counts as changed both while it stands and in the paint that removes it, because
          // its real pixels are unknown.
          if (next[i] == shown[i] && !text[i] && !was[i]) continue;
          band = {std::min(band.Left, r.Left + i), std::min(band.Top, y),
                  std::max(band.Right, r.Left + i + 1), y + 1};
          shown[i] = next[i];
          was[i] = text[i];
        }
      }
      if (!FWhole && !band.Empty())
        FChanged.insert(FChanged.end(), {band.Left, band.Top, band.Right, band.Bottom});
    }
  }
  FWhole = false;
  // What meets no change is not drawn.
  for (PaintOp& op : FOps) {
    // Clips and unclips stay, so that they still pair up when replayed.
    if (!op.drawn || op.kind == PaintOp::Clip || op.kind == PaintOp::Unclip) continue;
    bool meets = false;
    for (std::size_t i = 0; i < FChanged.size() && !meets; i += 4)
      meets = op.rect.Intersects({FChanged[i], FChanged[i + 1], FChanged[i + 2], FChanged[i + 3]});
    op.drawn = meets;
  }
  return FChanged;
}

}  // namespace vcl::web
