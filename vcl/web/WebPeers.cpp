// Windowed controls as the page's elements, and the form's canvas that graphic controls paint
// on: buttons are the page's own, so that focus, Tab, Space, Enter and screen readers work as
// a browser's controls do.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <map>
#include <vector>

#include "WebInternals.h"
#include "WebPage.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace vcl::web {

namespace {

// A picture's pixels, handed to the page once: by their address, which the kept copy holds.
int PictureId(const TPicture& picture) {
  static std::map<const std::uint32_t*, std::pair<TPicture, int>> known;
  auto [it, added] = known.try_emplace(picture.Pixels(), picture, 0);
  if (added) it->second.second = vw_picture(picture.Pixels(), picture.Width(), picture.Height());
  return it->second.second;
}

// A paint's calls, as the form's graphic controls make them: recorded, so that only what
// changes the screen is drawn (FormPeer::Trim).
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
  explicit Recorder(std::vector<PaintOp>& ops) : FOps(ops) {}
  void FillRect(const TRect& rect, TColor color) override {
    PaintOp& op = Add(PaintOp::Fill, rect);
    op.rgb = ToRgb(color);
  }
  void Draw(int x, int y, const TPicture& picture, const TRect& source) override {
    if (picture.Empty()) return;
    TRect part = source & TRect::Bounds(0, 0, picture.Width(), picture.Height());
    if (part.Empty()) return;
    PaintOp& op =
        Add(PaintOp::Draw, TRect::Bounds(x + part.Left - source.Left, y + part.Top - source.Top,
                                         part.Width(), part.Height()));
    op.picture = picture;
    op.origin = {x - source.Left, y - source.Top};
  }
  void TextOut(int x, int y, const String& text, const TFont& font) override {
    int size[2] = {0, 0};
    vw_text_extent(text.c_str(), FaceFile(font), font.PixelHeight(), font.Bold, size);
    // The extent is rounded, and a glyph's ink may pass its advance by a pixel or two.
    PaintOp& op = Add(PaintOp::Text, {x - 2, y - 2, x + size[0] + 3, y + size[1] + 3});
    op.rgb = ToRgb(font.Color);
    op.text = text;
    op.at = {x, y};
    op.face = FaceFile(font);
    op.px = font.PixelHeight();
    op.bold = font.Bold;
  }
  void IntersectClip(const TRect& rect) override { Add(PaintOp::Clip, rect); }
  void RestoreClip() override { Add(PaintOp::Unclip, {}); }

 private:
  PaintOp& Add(PaintOp::Kind kind, const TRect& rect) {
    PaintOp& op = FOps.emplace_back();
    op.kind = kind;
    op.rect = rect;
    return op;
  }
  std::vector<PaintOp>& FOps;
};

// Rectangles that do not overlap, covering the ones given: those that meet become one.
TRegion Disjoint(const std::vector<TRect>& rects) {
  TRegion out;
  for (TRect rect : rects) {
    if (rect.Empty()) continue;
    for (bool merged = true; merged;) {
      merged = false;
      for (auto it = out.begin(); it != out.end(); ++it) {
        if (!it->Intersects(rect)) continue;
        rect = {std::min(rect.Left, it->Left), std::min(rect.Top, it->Top),
                std::max(rect.Right, it->Right), std::max(rect.Bottom, it->Bottom)};
        out.erase(it);
        merged = true;
        break;
      }
    }
    out.push_back(rect);
  }
  return out;
}

// An element of the page; what every windowed control's peer does the same way.
template <class Base>
class ElementPeer : public Base {
 public:
  ElementPeer(int kind, int parent, const String& name)
      : FId(vw_create(kind, parent, name.c_str())) {}
  ~ElementPeer() override { vw_destroy(FId); }
  ElementPeer(const ElementPeer&) = delete;
  ElementPeer& operator=(const ElementPeer&) = delete;

  int Id() const { return FId; }

  void SetBounds(const TRect& bounds) override {
    vw_bounds(FId, bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  }
  void SetVisible(bool visible) override { vw_visible(FId, visible); }
  void SetCaption(const String& caption) override { vw_caption(FId, caption.c_str()); }
  void SetFont(const TFont& font) override {
    vw_font(FId, FaceFile(font), font.PixelHeight(), font.Bold);
  }
  void Invalidate(const TRect&) override {}
  void SetFocus() override { vw_focus(FId); }
  void SetTabOrder(const std::vector<TWindowPeer*>& chain) override {
    std::vector<int> ids;
    for (TWindowPeer* peer : chain)
      if (auto* element = dynamic_cast<ElementPeer<TWindowPeer>*>(peer))
        ids.push_back(element->Id());
    vw_tab_order(ids.data(), int(ids.size()));
  }

 private:
  int FId;
};

int IdOf(TWindowPeer& peer) {
  if (auto* element = dynamic_cast<ElementPeer<TWindowPeer>*>(&peer)) return element->Id();
  if (auto* form = dynamic_cast<ElementPeer<TFormPeer>*>(&peer)) return form->Id();
  return 0;
}

class ButtonPeer;
std::map<int, ButtonPeer*>& Buttons() {
  static std::map<int, ButtonPeer*> buttons;
  return buttons;
}

class ButtonPeer : public ElementPeer<TWindowPeer> {
 public:
  ButtonPeer(TButton& button, TWindowPeer& parent)
      : ElementPeer(1, IdOf(parent), button.Name()), FButton(button) {
    Buttons()[Id()] = this;
  }
  ~ButtonPeer() override { Buttons().erase(Id()); }
  // The page's button was pressed: by the mouse, Space or Enter, or a screen reader.
  void Clicked() { FButton.Click(); }

 private:
  TButton& FButton;
};

class PanelPeer : public ElementPeer<TWindowPeer> {
 public:
  PanelPeer(TPanel& panel, TWindowPeer& parent) : ElementPeer(2, IdOf(parent), panel.Name()) {}
};

class FormPeer;
std::vector<FormPeer*>& Forms() {
  static std::vector<FormPeer*> forms;
  return forms;
}

// The form's root element and canvas. Repaints wait for the end of the page's task, so that
// whatever one task changes (a wake-up's every step) is painted once.
class FormPeer : public ElementPeer<TFormPeer> {
 public:
  explicit FormPeer(TForm& form) : ElementPeer(0, 0, form.Name()), FForm(form) {
    Forms().push_back(this);
  }
  ~FormPeer() override { std::erase(Forms(), this); }

  void SetBounds(const TRect& bounds) override {
    FClient = TRect::Bounds(0, 0, bounds.Width(), bounds.Height());
    ElementPeer::SetBounds(bounds);
    Invalidate(FClient);
  }
  void Invalidate(const TRect& rect) override {
    TRect part = rect & FClient;
    if (part.Empty()) return;
    FDirty.push_back(part);
    vw_request_paint();
  }
  void SetBorderIcons(TBorderIcons) override {}  // the page neither maximises nor minimises
  void SetIcon(const TIcon& icon) override {
    for (const String& name : icon.Names()) vw_icon(name.c_str());
  }
  void Show() override {
    vw_show(Id());
    for (TControl* control : FForm.Controls())
      if (auto* graphic = dynamic_cast<TGraphicControl*>(control)) TextChanged(*graphic);
    Invalidate(FClient);
  }
  void Close() override { vw_close(Id()); }
  void TextChanged(TGraphicControl& control) override {
    String text = control.AccessibleText();
    if (text.empty()) return;
    TRect bounds = control.BoundsRect();
    vw_control_text(reinterpret_cast<std::uintptr_t>(&control), control.Name().c_str(),
                    text.c_str(), bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  }

  // The canvas was made anew (a new size of its pixels): it shows none of what was drawn.
  void InvalidateAll() {
    FWhole = true;
    Invalidate(FClient);
  }
  void Paint() {
    if (FDirty.empty()) return;
    TRegion area = Disjoint(FDirty);
    FDirty.clear();
    FOps.clear();
    Recorder recorder(FOps);
    FForm.PaintArea(recorder, area);
    const std::vector<int>& rects = Trim(area);
    if (rects.empty()) return;
    try {
      FCalls.clear();
      for (const PaintOp& op : FOps) Replay(op);
      vw_paint(Id(), rects.data(), int(rects.size() / 4), FCalls.data(), int(FCalls.size() / 9));
    } catch (...) {
      // Not drawn as kept: drawn whole with the next paint.
      FDirty.insert(FDirty.end(), area.begin(), area.end());
      FWhole = true;
      throw;
    }
  }

 private:
  // Where the paint's calls change what the screen shows, as rectangles (left, top, right,
  // bottom) of the form's pixels: the calls drawn first into the form's pixels as the page
  // keeps them (`FShown`), pictures and fills as they are, text as pixels unknown (`FText`),
  // which count as changed while they stand; the changed pixels of each painted rectangle
  // bounded in bands of 8 rows. A canvas made anew, all of the area. Calls that a later picture
  // covers (pictures are opaque), or that meet no change, are not drawn.
  const std::vector<int>& Trim(const TRegion& area) {
    const int width = FClient.Width(), height = FClient.Height();
    const std::size_t size = std::size_t(width) * std::size_t(height);
    if (FShown.size() != size) {
      FShown.assign(size, 0);
      FText.assign(size, 0);
      FWhole = true;
    }
    // Each call's rectangle within the clips in force.
    std::vector<TRect> clips;
    TRect clip = FClient;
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
      for (std::size_t j = 0; j < i; ++j) {
        PaintOp& below = FOps[j];
        if ((below.kind == PaintOp::Fill || below.kind == PaintOp::Draw) &&
            (below.rect & op.rect) == below.rect)
          below.drawn = false;
      }
    }
    FChanged.clear();
    for (const TRect& part : area) {
      const TRect r = part & FClient;
      if (r.Empty()) continue;
      const int w = r.Width();
      FNext.resize(std::size_t(w) * std::size_t(r.Height()));
      FNextText.assign(FNext.size(), 0);
      // What no call covers stays as shown (a picture under it all, as a background, covers it).
      const bool covered = std::any_of(FOps.begin(), FOps.end(), [&r](const PaintOp& op) {
        return op.drawn && op.kind == PaintOp::Draw && (op.rect & r) == r;
      });
      for (int y = r.Top; y < r.Bottom && !covered; ++y)
        std::copy_n(&FShown[Index(r.Left, y)], w, &FNext[std::size_t((y - r.Top) * w)]);
      for (const PaintOp& op : FOps) {
        if (!op.drawn || op.kind == PaintOp::Clip || op.kind == PaintOp::Unclip) continue;
        const TRect c = op.rect & r;
        if (c.Empty()) continue;
        for (int y = c.Top; y < c.Bottom; ++y) {
          const std::size_t at = std::size_t((y - r.Top) * w + (c.Left - r.Left));
          std::uint32_t* row = &FNext[at];
          std::uint8_t* text = &FNextText[at];
          const std::size_t n = std::size_t(c.Width());
          if (op.kind == PaintOp::Fill) {
            std::fill_n(row, n, 0xFF000000u | op.rgb);
            std::fill_n(text, n, 0);
          } else if (op.kind == PaintOp::Draw) {
            std::copy_n(
                &op.picture
                     .Pixels()[std::size_t(y - op.origin.Y) * std::size_t(op.picture.Width()) +
                               std::size_t(c.Left - op.origin.X)],
                n, row);
            std::fill_n(text, n, 0);
          } else {
            std::fill_n(text, n, 1);
          }
        }
      }
      if (FWhole) FChanged.insert(FChanged.end(), {r.Left, r.Top, r.Right, r.Bottom});
      for (int top = r.Top; top < r.Bottom; top += 8) {
        const int bottom = std::min(r.Bottom, top + 8);
        TRect band{r.Right, bottom, r.Left, top};
        for (int y = top; y < bottom; ++y) {
          std::uint32_t* shown = &FShown[Index(r.Left, y)];
          std::uint8_t* was = &FText[Index(r.Left, y)];
          const std::uint32_t* next = &FNext[std::size_t((y - r.Top) * w)];
          const std::uint8_t* text = &FNextText[std::size_t((y - r.Top) * w)];
          for (int i = 0; i < w; ++i) {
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
      if (!op.drawn || op.kind == PaintOp::Clip || op.kind == PaintOp::Unclip) continue;
      bool meets = false;
      for (std::size_t i = 0; i < FChanged.size() && !meets; i += 4)
        meets =
            op.rect.Intersects({FChanged[i], FChanged[i + 1], FChanged[i + 2], FChanged[i + 3]});
      op.drawn = meets;
    }
    return FChanged;
  }
  std::size_t Index(int x, int y) const {
    return std::size_t(y) * std::size_t(FClient.Width()) + std::size_t(x);
  }

  // The call for the page (vw_paint): its kind, then its arguments.
  void Replay(const PaintOp& op) {
    if (!op.drawn) return;
    const TRect& r = op.rect;
    const auto address = [](const char* text) {
      return std::int32_t(reinterpret_cast<std::uintptr_t>(text));
    };
    const auto rgb = std::int32_t(op.rgb);
    switch (op.kind) {
      case PaintOp::Fill:
        FCalls.insert(FCalls.end(), {0, r.Left, r.Top, r.Right, r.Bottom, rgb, 0, 0, 0});
        break;
      case PaintOp::Draw:
        FCalls.insert(FCalls.end(), {1, PictureId(op.picture), r.Left - op.origin.X,
                                     r.Top - op.origin.Y, r.Width(), r.Height(), r.Left, r.Top, 0});
        break;
      case PaintOp::Text:
        FCalls.insert(FCalls.end(), {2, op.at.X, op.at.Y, address(op.text.c_str()),
                                     address(op.face), op.px, op.bold, rgb, 0});
        break;
      case PaintOp::Clip:
        FCalls.insert(FCalls.end(), {3, r.Left, r.Top, r.Right, r.Bottom, 0, 0, 0, 0});
        break;
      case PaintOp::Unclip:
        FCalls.insert(FCalls.end(), {4, 0, 0, 0, 0, 0, 0, 0, 0});
        break;
    }
  }

 private:
  TForm& FForm;
  TRect FClient;
  std::vector<TRect> FDirty;
  std::vector<PaintOp> FOps;
  // The form's pixels as the canvas shows them, and where it shows text; a rectangle's anew.
  std::vector<std::uint32_t> FShown, FNext;
  std::vector<std::uint8_t> FText, FNextText;
  std::vector<int> FChanged;
  std::vector<std::int32_t> FCalls;  // what the page draws of them
  bool FWhole = true;                // the canvas shows nothing drawn yet
};

}  // namespace

std::unique_ptr<TFormPeer> PeerFactory::CreateFormPeer(TForm& form) {
  return std::make_unique<FormPeer>(form);
}

std::unique_ptr<TWindowPeer> PeerFactory::CreateButtonPeer(TButton& button, TWindowPeer& parent) {
  return std::make_unique<ButtonPeer>(button, parent);
}

std::unique_ptr<TWindowPeer> PeerFactory::CreatePanelPeer(TPanel& panel, TWindowPeer& parent) {
  return std::make_unique<PanelPeer>(panel, parent);
}

}  // namespace vcl::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void virdalon_web_click(int id) {
  auto& buttons = vcl::web::Buttons();
  if (auto it = buttons.find(id); it != buttons.end()) it->second->Clicked();
}

EMSCRIPTEN_KEEPALIVE void virdalon_web_paint() {
  for (vcl::web::FormPeer* form : vcl::web::Forms()) form->Paint();
}

EMSCRIPTEN_KEEPALIVE void virdalon_web_invalidate_all() {
  for (vcl::web::FormPeer* form : vcl::web::Forms()) form->InvalidateAll();
}

}  // extern "C"
