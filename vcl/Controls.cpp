#include "Controls.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace vcl {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  QRect old = BoundsRect();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  Changed(old, FVisible);
}

void TControl::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Changed(BoundsRect(), !value);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  FParent = parent;
  if (FParent) FParent->InsertControl(this);
}

void TGraphicControl::Invalidate() const {
  if (Parent() && Visible()) Parent()->InvalidateRect(BoundsRect());
}

void TGraphicControl::Changed(const QRect& oldBounds, bool wasVisible) {
  if (!Parent()) return;
  if (wasVisible) Parent()->InvalidateRect(oldBounds);
  if (Visible()) Parent()->InvalidateRect(BoundsRect());
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  for (TControl* control : FControls) control->FParent = nullptr;
  // A parent widget deletes its children; ours is gone already when the parent went first.
  QObject::disconnect(FWidgetGone);
  delete FWidget;
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    if (HandleAllocated() && !windowed->HandleAllocated()) windowed->CreateHandle();
  }
  UpdateTabOrder();
  if (auto* graphic = dynamic_cast<TGraphicControl*>(control)) graphic->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  std::erase(FControls, control);
}

void TWinControl::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  if (FWidget && parent && parent->Widget()) FWidget->setParent(parent->Widget());
}

void TWinControl::CreateHandle() {
  if (FWidget) return;
  QWidget* parentWidget = Parent() ? Parent()->Widget() : nullptr;
  AdoptWidget(CreateWidget(parentWidget));
}

void TWinControl::AdoptWidget(QWidget* widget) {
  FWidget = widget;
  // The widget may be deleted by its Qt parent before us; forget it then.
  FWidgetGone = QObject::connect(FWidget, &QObject::destroyed, [this] { FWidget = nullptr; });
  if (Parent()) {
    FWidget->setGeometry(BoundsRect());
    FWidget->setVisible(Visible());
  }
  for (TControl* control : FControls)
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->CreateHandle();
  UpdateTabOrder();
}

void TWinControl::Changed(const QRect&, bool) {
  if (!FWidget || !Parent()) return;
  FWidget->setGeometry(BoundsRect());
  FWidget->setVisible(Visible());
}

void TWinControl::SetTabOrder(int value) {
  FTabOrder = value;
  if (Parent()) Parent()->UpdateTabOrder();
}

void TWinControl::UpdateTabOrder() {
  std::vector<TWinControl*> chain;
  for (TControl* control : FControls)
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
      if (windowed->Widget() && windowed->TabOrder() >= 0) chain.push_back(windowed);
  std::stable_sort(chain.begin(), chain.end(),
                   [](auto* a, auto* b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < chain.size(); ++i)
    QWidget::setTabOrder(chain[i - 1]->Widget(), chain[i]->Widget());
}

bool TWinControl::Focused() const {
  return FWidget && FWidget->hasFocus();
}

void TWinControl::SetFocus() {
  if (FWidget) FWidget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::InvalidateRect(const QRect& rect) {
  if (FWidget) FWidget->update(rect);
}

void TWinControl::PaintControls(QPainter& canvas, const QRegion& area) const {
  for (const TControl* control : FControls) {
    auto* graphic = dynamic_cast<const TGraphicControl*>(control);
    if (graphic && graphic->Visible() && area.intersects(graphic->BoundsRect()))
      graphic->Paint(canvas, area);
  }
}

}  // namespace vcl
