/*
 * Keeps each control's bounds, visibility and parent in step with what the platform shows. A
 * change ends in Changed(): a graphic control turns it into rectangles for its parent to repaint,
 * a windowed one passes it to its peer. Peers are made from the parent down and destroyed from the
 * children up, so setting a parent may create a whole subtree of windows. Parents hold plain
 * pointers to their children; ownership lies with the component owner, so either side may be
 * destroyed first and must unlink itself.
 */
#include "Controls.h"

#include <algorithm>

namespace vcl {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  if (FParent) FParent->RemoveControl(this);
}

[[gnu::hot]] void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  const TRect old = BoundsRect();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  Changed(old, FVisible);
}

void TControl::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  // Equal values returned above, so the old visibility is the opposite of the new one.
  Changed(BoundsRect(), !value);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  // Set before InsertControl(), whose CreateHandle() looks for the parent's peer through it.
  FParent = parent;
  if (FParent) FParent->InsertControl(this);
}

[[gnu::hot]] void TGraphicControl::Invalidate() const {
  if (Parent() && Showing()) Parent()->InvalidateRect(BoundsRect());
}

[[gnu::hot]] void TGraphicControl::Changed(TRect oldBounds, bool wasVisible) {
  // Asks the parent's Showing(), not its own: a control just hidden must still have its old
  // rectangle repainted.
  if (!Parent() || !Parent()->Showing()) return;
  if (wasVisible) Parent()->InvalidateRect(oldBounds);
  if (Visible()) Parent()->InvalidateRect(BoundsRect());
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // The children may outlive this control; their destructors would otherwise call RemoveControl()
  // on a dead parent.
  for (TControl* control : FControls) control->FParent = nullptr;
  DestroyHandle();
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    if (HandleAllocated()) windowed->CreateHandle();
  }
  UpdateTabOrder();
  if (auto* graphic = dynamic_cast<TGraphicControl*>(control)) graphic->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  std::erase(FControls, control);
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->DestroyHandle();
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == Parent()) return;
  // A window's platform parent is fixed when it is made: a new parent makes it anew.
  DestroyHandle();
  TControl::SetParent(parent);
}

void TWinControl::CreateHandle() {
  if (FPeer) return;
  TPlatform* platform = Services().Platform;
  if (!platform) return;
  TWindowPeer* parentPeer = Parent() ? Parent()->Peer() : nullptr;
  // Not yet: the parent's own CreateHandle() comes back to this control through its loop over
  // children.
  if (Parent() && !parentPeer) return;
  FPeer = CreatePeer(*platform, parentPeer);
  if (!FPeer) return;
  InitializePeer(*FPeer);
  // FPeer must be set by now, as each child makes its window inside it.
  for (TControl* control : FControls)
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->CreateHandle();
  UpdateTabOrder();
}

void TWinControl::InitializePeer(TWindowPeer& peer) {
  if (!Parent()) return;
  peer.SetBounds(BoundsRect());
  peer.SetVisible(Visible());
}

void TWinControl::DestroyHandle() {
  // Children's windows go first: on every platform a parent window takes its children with it.
  for (TControl* control : FControls)
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->DestroyHandle();
  FPeer.reset();
}

void TWinControl::Changed(TRect, bool) {
  if (!FPeer || !Parent()) return;
  FPeer->SetBounds(BoundsRect());
  FPeer->SetVisible(Visible());
}

void TWinControl::SetTabOrder(int value) {
  FTabOrder = value;
  if (Parent()) Parent()->UpdateTabOrder();
}

void TWinControl::UpdateTabOrder() {
  if (!FPeer) return;
  std::vector<TWinControl*> ordered;
  for (TControl* control : FControls)
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
      if (windowed->Peer() && windowed->TabOrder() >= 0) ordered.push_back(windowed);
  // Stable, so equal orders keep the order of insertion: children with 2, 0, 2 and -1 give 0, the
  // first 2, the second 2, and the -1 is left out.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](auto* a, auto* b) { return a->TabOrder() < b->TabOrder(); });
  std::vector<TWindowPeer*> chain;
  chain.reserve(ordered.size());
  for (TWinControl* windowed : ordered) chain.push_back(windowed->Peer());
  FPeer->SetTabOrder(chain);
}

void TWinControl::SetFocus() {
  if (FPeer) FPeer->SetFocus();
}

void TWinControl::InvalidateRect(TRect rect) {
  if (FPeer && Showing()) FPeer->Invalidate(rect);
}

void TWinControl::PaintControls(TCanvas& canvas, const TRegion& area) const {
  for (const TControl* control : FControls) {
    auto* graphic = dynamic_cast<const TGraphicControl*>(control);
    if (graphic && graphic->Visible() && Intersects(area, graphic->BoundsRect()))
      graphic->Paint(canvas, area);
  }
}

}  // namespace vcl
