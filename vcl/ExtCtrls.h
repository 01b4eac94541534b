// Timers, images and panels.
#pragma once

#include "Controls.h"
#include "TimerService.h"

namespace vcl {

// Fires OnTimer every Interval ms while Enabled, with a non-zero Interval and a handler set.
// Assigning a property the value it holds does nothing; any other value stops the countdown
// and, if the timer can run, starts a fresh one from that moment.
// The countdown's side first: the queue delivers to it at every step without moving the pointer.
class TTimer : public TimerClient, public TComponent {
 public:
  // On its owner's clock; raises an error where there is none.
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  unsigned Interval() const { return FInterval; }
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  // Raise EOutOfResources ("Not enough timers available") when no timer can be had; the
  // timer then keeps the new value but delivers no events.
  void SetEnabled(bool value);
  void SetInterval(unsigned value) {
    // Inline: every step of a race sets it, and one in nine to the value it has.
    if (value == FInterval) return;
    FInterval = value;
    UpdateTimer();
  }
  void SetOnTimer(TNotifyEvent handler);

 private:
  void UpdateTimer();
  void TimerFired() noexcept override;

  TimerService& FService;
  bool FEnabled = true;
  unsigned FInterval = 1000;
  TNotifyEvent FOnTimer;
};

class TImage : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

  const TPicture& Picture() const { return FPicture; }
  // Copies the picture; with AutoSize the image takes its size.
  void SetPicture(const TPicture& picture);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

  void Paint(TCanvas& canvas, const TRegion& area) const override;

 private:
  void AdjustSize();

  TPicture FPicture;
  bool FAutoSize = false;
};

class TPanel : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  std::unique_ptr<TWindowPeer> CreatePeer(TPlatform& platform, TWindowPeer* parent) override;
};

}  // namespace vcl
