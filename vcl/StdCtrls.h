// Labels and push buttons.
#pragma once

#include "Controls.h"

namespace vcl {

// An opaque text that sizes itself to its caption in its font.
class TLabel : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);

  void SetParent(TWinControl* parent) override;
  void Paint(TCanvas& canvas, const TRegion& area) const override;
  String AccessibleText() const override { return FCaption; }

 private:
  void AdjustBounds();

  String FCaption;
  TFont FFont;
  TColor FColor = clWhite;
};

class TButton : public TWinControl {
 public:
  // A click happens on its owner's clock, as a timer's events do; with none, at once.
  using TWinControl::TWinControl;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& value);
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
  bool TabStop() const override { return true; }
  // Runs OnClick as a press of the button does, at the clock's moment for input.
  void Click();

 protected:
  std::unique_ptr<TWindowPeer> CreatePeer(TPlatform& platform, TWindowPeer* parent) override;
  void InitializePeer(TWindowPeer& peer) override;

 private:
  String FCaption;
  TNotifyEvent FOnClick;
};

}  // namespace vcl
