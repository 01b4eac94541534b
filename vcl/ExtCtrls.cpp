#include "ExtCtrls.h"

#include <QFrame>
#include <QPainter>

#include "Dispatch.h"

namespace vcl {

TTimer::TTimer(TComponent* owner) : TTimer(owner, CurrentTimerService()) {}

TTimer::TTimer(TComponent* owner, TimerService& service) : TComponent(owner), FService(service) {}

TTimer::~TTimer() {
  FService.Disarm(*this);
}

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned value) {
  if (value == FInterval) return;
  FInterval = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  FService.Disarm(*this);
  if (FInterval != 0 && FEnabled && FOnTimer) {
    if (!FService.Arm(*this, FInterval)) throw EOutOfResources("Not enough timers available");
  }
}

void TTimer::TimerFired() {
  Guarded([this] {
    if (FOnTimer) FOnTimer(this);
  });
}

void TImage::SetPicture(const TPicture& picture) {
  FPicture = picture;
  AdjustSize();
  Invalidate();
}

void TImage::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustSize();
}

void TImage::AdjustSize() {
  if (FAutoSize && !FPicture.Empty()) SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
}

void TImage::Paint(QPainter& canvas, const QRegion& area) const {
  if (FPicture.Empty()) return;
  // Only the parts that need it: Qt spreads a large picture's blit over worker threads, which
  // costs more than the few small rectangles a step repaints.
  const QRect bounds(Left(), Top(), FPicture.Width(), FPicture.Height());
  for (const QRect& rect : area& bounds)
    canvas.drawImage(rect.topLeft(), FPicture.Image(), rect.translated(-bounds.topLeft()));
}

QWidget* TPanel::CreateWidget(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setObjectName(QString::fromStdString(Name()));
  return frame;
}

}  // namespace vcl
