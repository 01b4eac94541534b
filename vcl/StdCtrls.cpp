#include "StdCtrls.h"

#include "Dispatch.h"
#include "TimerService.h"

namespace vcl {

void TLabel::SetCaption(const String& value) {
  if (value == FCaption) return;
  FCaption = value;
  AdjustBounds();
  Invalidate();
  if (Parent()) Parent()->TextChanged(*this);
}

void TLabel::SetFont(const TFont& value) {
  FFont = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetColor(TColor value) {
  FColor = value;
  Invalidate();
}

void TLabel::SetParent(TWinControl* parent) {
  TGraphicControl::SetParent(parent);
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  // Measuring needs the platform's fonts; a label that stands alone keeps the size it was
  // given.
  TPlatform* platform = Services().Platform;
  if (!Parent() || !platform) return;
  TSize size = platform->TextExtent(FFont, FCaption);
  SetBounds(Left(), Top(), size.Width, size.Height);
}

void TLabel::Paint(TCanvas& canvas, const TRegion&) const {
  const TRect rect = BoundsRect();
  // Ink past the text's advance (an emboldened face has some) would outlive the label's
  // repaints, which cover only its bounds.
  canvas.IntersectClip(rect);
  canvas.FillRect(rect, FColor);
  TFont font = FFont;
  // Text in the theme's colour on a ground of the design's own: a dark or high-contrast theme's
  // text would be lost on it.
  if (IsSystemColor(font.Color) && !IsSystemColor(FColor))
    font.Color = ReadableOn(font.Color, FColor, Services().Platform);
  canvas.TextOut(rect.Left, rect.Top, FCaption, font);
  canvas.RestoreClip();
}

void TButton::SetCaption(const String& value) {
  FCaption = value;
  if (Peer()) Peer()->SetCaption(value);
}

void TButton::Click() {
  Guarded(Services(), [this] {
    auto press = [this] {
      if (FOnClick) FOnClick(this);
    };
    // A press happens at a moment of the clock's own, after whatever was due before it.
    if (TimerService* clock = Services().Clock) {
      clock->Input(press);
    } else {
      press();
    }
  });
}

std::unique_ptr<TWindowPeer> TButton::CreatePeer(TPlatform& platform, TWindowPeer* parent) {
  if (!parent) return nullptr;
  return platform.CreateButtonPeer(*this, *parent);
}

void TButton::InitializePeer(TWindowPeer& peer) {
  peer.SetCaption(FCaption);
  TWinControl::InitializePeer(peer);
}

}  // namespace vcl
