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
  void Paint(QPainter& canvas, const QRegion& area) const override;
  String AccessibleText() const override { return FCaption; }

 private:
  void AdjustBounds();

  String FCaption;
  TFont FFont;
  TColor FColor = clWhite;
};

class TButton : public TWinControl {
 public:
  using TWinControl::TWinControl;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& value);
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
  // Runs OnClick as a press of the button does.
  void Click();

 protected:
  QWidget* CreateWidget(QWidget* parent) override;

 private:
  String FCaption;
  TNotifyEvent FOnClick;
};

}  // namespace vcl
