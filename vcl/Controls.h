// Controls. Graphic controls (images, labels) are plain values painted by their parent form,
// which repaints only the rectangles they leave and cover; windowed controls (buttons, panels,
// the form) each have a window on the platform, their peer, made once the control has a
// windowed parent that has one.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Platform.h"
#include "Types.h"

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
  // Whether it is visible and so is every parent up to its form: whether it can be seen at all.
  bool Showing() const;
  TRect BoundsRect() const { return TRect::Bounds(FLeft, FTop, FWidth, FHeight); }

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
  virtual void Changed(TRect oldBounds, bool wasVisible) = 0;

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
  virtual void Paint(TCanvas& canvas, const TRegion& area) const = 0;
  // The text that assistive technology reads for this control; empty: it shows no text.
  virtual String AccessibleText() const { return {}; }
  // Asks the parent to repaint this control's rectangle.
  void Invalidate() const;

 protected:
  void Changed(TRect oldBounds, bool wasVisible) override;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int value);
  // Whether Tab stops at this control.
  virtual bool TabStop() const { return false; }
  bool HandleAllocated() const { return FPeer != nullptr; }
  // The control's window on the platform; null until it has one.
  TWindowPeer* Peer() const { return FPeer.get(); }
  void SetFocus();

  void SetParent(TWinControl* parent) override;
  const std::vector<TControl*>& Controls() const { return FControls; }

  // Graphic children call this to be repainted, and when their text changed. Nothing is kept
  // while the control is not showing: it is painted whole when it is shown.
  virtual void InvalidateRect(TRect rect);
  virtual void TextChanged(TGraphicControl&) {}
  void PaintControls(TCanvas& canvas, const TRegion& area) const;

 protected:
  // Makes the peer on the platform, a child of `parent` (null for a top-level window); null
  // when the control has none there.
  virtual std::unique_ptr<TWindowPeer> CreatePeer(TPlatform& platform, TWindowPeer* parent) = 0;
  // Gives the new peer the control's state; a control with more state adds its own.
  virtual void InitializePeer(TWindowPeer& peer);
  void CreateHandle();
  void DestroyHandle();
  void Changed(TRect oldBounds, bool wasVisible) override;
  void UpdateTabOrder();

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  std::unique_ptr<TWindowPeer> FPeer;
  int FTabOrder = -1;
  std::vector<TControl*> FControls;  // in creation order: the painting order
};

// Inline: every move of a control asks it, and nobody may be there to paint.
inline bool TControl::Showing() const {
  for (const TControl* control = this; control; control = control->FParent)
    if (!control->FVisible) return false;
  return true;
}

}  // namespace vcl
