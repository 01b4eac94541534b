// Windowed controls as the page's elements, and the form's canvas that graphic controls paint
// on: buttons are the page's own, so that focus, Tab, Space, Enter and screen readers work as
// a browser's controls do.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <map>
#include <vector>

#include "PaintTrim.h"
#include "WebInternals.h"
#include "WebPage.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace vcl::web {

namespace {

// A picture's pixels, handed to the page once: by their address, which the kept copy holds.
int PictureId(const TPicture& picture) {
  // Nothing is erased here, so a picture's id stays good for the whole run. A new entry goes in
  // with 0 and gets the page's id at once.
  static std::map<const std::uint32_t*, std::pair<TPicture, int>> known;
  auto [it, added] = known.try_emplace(picture.Pixels(), picture, 0);
  if (added) it->second.second = vw_picture(picture.Pixels(), picture.Width(), picture.Height());
  return it->second.second;
}

// Rectangles that do not overlap, covering the ones given: those that meet become one.
TRegion Disjoint(const std::vector<TRect>& rects) {
  // Each rectangle swallows those it meets in `out` before it joins them, so `out` never holds two
  // that intersect. What they become is their bounding box, which may cover more than was asked.
  TRegion out;
  for (TRect rect : rects) {
    if (rect.Empty()) continue;
    // A grown rectangle may meet one already passed, so the search starts over after each merge.
    // With 0..10 and 20..30 in `out` on the same rows, 5..25 grows to 0..25, then to 0..30. Each
    // merge takes one out of `out`, so this ends; erase() invalidates `it`, hence the break.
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
  // A copy would destroy the same element a second time.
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
  // Two casts, because each instance of the template is a class of its own: buttons and panels
  // have one, the form the other. 0 tells the page that there is no parent.
  if (auto* element = dynamic_cast<ElementPeer<TWindowPeer>*>(&peer)) return element->Id();
  if (auto* form = dynamic_cast<ElementPeer<TFormPeer>*>(&peer)) return form->Id();
  return 0;
}

class ButtonPeer;
// Live buttons by element id, which is all that the page's click brings along.
std::map<int, ButtonPeer*>& Buttons() {
  static std::map<int, ButtonPeer*> buttons;
  return buttons;
}

class ButtonPeer : public ElementPeer<TWindowPeer> {
 public:
  ButtonPeer(TButton& button, TWindowPeer& parent)
      : ElementPeer(1, IdOf(parent), button.Name()), FButton(button) {
    // Id() is valid here, as the base made the element first; the destructor takes the entry out
    // before the base destroys the element.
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
    // Set before Invalidate, which clips to it. The canvas starts at 0, 0 wherever the form lies,
    // so only the size of `bounds` counts.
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
    // Graphic controls have no element, so their texts are handed over here one by one; later
    // changes come through TextChanged.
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
    FTrim.InvalidateAll();
    Invalidate(FClient);
  }
  void Paint() {
    if (FDirty.empty()) return;
    TRegion area = Disjoint(FDirty);
    FDirty.clear();
    std::vector<PaintOp>& ops = FTrim.Ops();
    ops.clear();
    // The platform's extents, which it keeps: a label's text is measured once, not at every paint.
    TPlatform& platform = *FForm.Services().Platform;
    Recorder recorder(ops, [&platform](const String& text, const TFont& font) {
      return platform.TextExtent(font, text);
    });
    FForm.PaintArea(recorder, area);
    const std::vector<int>& rects = FTrim.Trim(area, FClient);
    if (rects.empty()) return;
    try {
      FCalls.clear();
      for (const PaintOp& op : ops) Replay(op);
      vw_paint(Id(), rects.data(), int(rects.size() / 4), FCalls.data(), int(FCalls.size() / 9));
    } catch (...) {
      // Not drawn as kept: drawn whole with the next paint.
      FDirty.insert(FDirty.end(), area.begin(), area.end());
      FTrim.InvalidateAll();
      throw;
    }
  }

 private:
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
  PaintTrimmer FTrim;
  std::vector<std::int32_t> FCalls;  // what the page draws of them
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
  // An id without a live button, such as one whose peer is gone, is ignored.
  auto& buttons = vcl::web::Buttons();
  if (auto it = buttons.find(id); it != buttons.end()) it->second->Clicked();
}

EMSCRIPTEN_KEEPALIVE void virdalon_web_paint() {
  // PaintArea must not make or destroy a form: both change the vector that this loop walks.
  for (vcl::web::FormPeer* form : vcl::web::Forms()) form->Paint();
}

EMSCRIPTEN_KEEPALIVE void virdalon_web_invalidate_all() {
  // Only marks and requests; the drawing comes with the next virdalon_web_paint.
  for (vcl::web::FormPeer* form : vcl::web::Forms()) form->InvalidateAll();
}

}  // extern "C"
