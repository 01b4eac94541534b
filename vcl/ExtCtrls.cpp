#include "ExtCtrls.h"

#include "Dispatch.h"

namespace vcl {

namespace {
TimerService& ClockOf(const TComponent& timer) {
  if (!timer.Services().Clock) throw Exception("A timer needs a clock");
  return *timer.Services().Clock;
}
}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner), FService(ClockOf(*this)) {}

TTimer::~TTimer() {
  FService.Disarm(*this);
}

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = std::move(handler);
  UpdateTimer();
}

namespace {
// Apart from the timer's own path, which every step of a race takes.
[[noreturn, gnu::cold, gnu::noinline]] void NoTimerLeft() {
  throw EOutOfResources("Not enough timers available");
}
}  // namespace

[[gnu::hot]] void TTimer::UpdateTimer() {
  // Arming replaces the countdown the timer had.
  if (FInterval != 0 && FEnabled && FOnTimer) {
    if (!FService.Arm(*this, FInterval)) NoTimerLeft();
  } else {
    FService.Disarm(*this);
  }
}

[[gnu::hot]] void TTimer::TimerFired() noexcept {
  Guarded(*this, [this] {
    if (FOnTimer) FOnTimer(this);
  });
}

[[gnu::hot]] void TImage::SetPicture(const TPicture& picture) {
  FPicture = picture;
  // A runner's frames are all of one size: most pictures change nothing but the pixels.
  if (FAutoSize && !FPicture.Empty() &&
      (FPicture.Width() != Width() || FPicture.Height() != Height()))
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

void TImage::Paint(TCanvas& canvas, const TRegion& area) const {
  if (FPicture.Empty()) return;
  // Only the parts that need it: a step repaints a few small rectangles of a large picture.
  const TRect bounds = TRect::Bounds(Left(), Top(), FPicture.Width(), FPicture.Height());
  for (const TRect& part : area) {
    const TRect rect = part & bounds;
    if (!rect.Empty()) canvas.Draw(rect.Left, rect.Top, FPicture, rect.Offset(-Left(), -Top()));
  }
}

std::unique_ptr<TWindowPeer> TPanel::CreatePeer(TPlatform& platform, TWindowPeer* parent) {
  if (!parent) return nullptr;
  return platform.CreatePanelPeer(*this, *parent);
}

}  // namespace vcl
