// Controls. Graphic controls (images, labels) are plain values painted by their parent form,
// which repaints only the rectangles they leave and cover; windowed controls (buttons, panels,
// the form) are backed by Qt widgets, created once the control has a windowed parent.
#pragma once

#include <QObject>
#include <QRect>
#include <QRegion>
#include <memory>
#include <vector>

#include "Classes.h"
#include "Graphics.h"

class QPainter;
class QWidget;

namespace vcl {

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Visible() const { return FVisible; }
  QRect BoundsRect() const { return QRect(FLeft, FTop, FWidth, FHeight); }

  void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
  virtual void SetBounds(int left, int top, int width, int height);
  virtual void SetVisible(bool value);

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);

 protected:
  // Called after the bounds or visibility changed, with the old rectangle and visibility.
  virtual void Changed(const QRect& oldBounds, bool wasVisible) = 0;

 private:
  friend class TWinControl;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  TWinControl* FParent = nullptr;
};

class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  // Paints the control where it meets `area`, which is all that needs painting.
  virtual void Paint(QPainter& canvas, const QRegion& area) const = 0;
  // The text that assistive technology reads for this control; empty: it shows no text.
  virtual String AccessibleText() const { return {}; }
  // Asks the parent to repaint this control's rectangle.
  void Invalidate() const;

 protected:
  void Changed(const QRect& oldBounds, bool wasVisible) override;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int value);
  bool HandleAllocated() const { return FWidget != nullptr; }
  // The Qt widget behind this control; null until the control has a windowed parent.
  QWidget* Widget() const { return FWidget; }
  bool Focused() const;
  void SetFocus();

  void SetParent(TWinControl* parent) override;
  const std::vector<TControl*>& Controls() const { return FControls; }

  // Graphic children call this to be repainted, and when their text changed.
  virtual void InvalidateRect(const QRect& rect);
  virtual void TextChanged(TGraphicControl&) {}
  void PaintControls(QPainter& canvas, const QRegion& area) const;

 protected:
  // Makes the widget, a child of `parent` (null for a top-level window).
  virtual QWidget* CreateWidget(QWidget* parent) = 0;
  void CreateHandle();
  void AdoptWidget(QWidget* widget);
  void Changed(const QRect& oldBounds, bool wasVisible) override;
  void UpdateTabOrder();

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  QWidget* FWidget = nullptr;
  QMetaObject::Connection FWidgetGone;
  int FTabOrder = -1;
  std::vector<TControl*> FControls;  // in creation order: the painting order
};

}  // namespace vcl
