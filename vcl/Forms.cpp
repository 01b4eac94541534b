#include "Forms.h"

#include <cstdio>
#include <exception>

#include "Dispatch.h"

namespace vcl {

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);  // a form shows when told to
  // During construction this reaches TForm's own CreatePeer and InitializePeer, not a derived
  // class's overrides.
  CreateHandle();
}

TForm::~TForm() {
  // While the form is whole: a window being destroyed may still ask it to paint or close.
  DestroyHandle();
}

std::unique_ptr<TWindowPeer> TForm::CreatePeer(TPlatform& platform, TWindowPeer*) {
  return platform.CreateFormPeer(*this);
}

void TForm::InitializePeer(TWindowPeer& peer) {
  auto& form = static_cast<TFormPeer&>(peer);
  form.SetCaption(FCaption);
  form.SetFont(FFont);
  form.SetBorderIcons(FBorderIcons);
  form.SetIcon(FIcon);
  form.SetBounds(BoundsRect());
}

void TForm::Changed(TRect, bool) {
  if (Peer()) Peer()->SetBounds(BoundsRect());
}

void TForm::SetCaption(const String& value) {
  FCaption = value;
  if (Peer()) Peer()->SetCaption(value);
}

void TForm::SetColor(TColor value) {
  FColor = value;
  InvalidateRect(TRect::Bounds(0, 0, Width(), Height()));
}

void TForm::SetFont(const TFont& value) {
  FFont = value;
  if (Peer()) Peer()->SetFont(value);
}

void TForm::SetBorderIcons(TBorderIcons value) {
  FBorderIcons = value;
  if (Peer()) FormPeer()->SetBorderIcons(value);
}

void TForm::SetIcon(const TIcon& icon) {
  FIcon = icon;
  if (Peer()) FormPeer()->SetIcon(icon);
}

void TForm::TextChanged(TGraphicControl& control) {
  if (Peer()) FormPeer()->TextChanged(control);
}

namespace {

// Errors from painting waiting to be shown or on show: a paint that fails fails again at the
// next, and each box's own loop paints, so while one is shown the next go to stderr.
int PaintErrorsShown = 0;

}  // namespace

void TForm::PaintArea(TCanvas& canvas, const TRegion& area) noexcept {
  String error;
  try {
    for (const TRect& rect : area) {
      FPaintedArea += std::uint64_t(rect.Width()) * std::uint64_t(rect.Height());
      canvas.FillRect(rect, FColor);
    }
    PaintControls(canvas, area);
    return;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unknown error";
  }
  // Not from inside the paint, whose platform painter is still at work: a message box's loop
  // would paint the form again within it.
  const TServices& services = Services();
  if (services.Platform && PaintErrorsShown == 0) {
    try {
      ++PaintErrorsShown;
      services.Platform->Post([services, error] {
        ShowCaught(services, error.c_str());
        --PaintErrorsShown;
      });
      return;
    } catch (...) {
      --PaintErrorsShown;
    }
  }
  std::fprintf(stderr, "%s\n", error.c_str());
}

void TForm::DoCreate() {
  Guarded(Services(), [this] {
    if (FOnCreate) FOnCreate(this);
  });
}

void TForm::Show() {
  SetVisible(true);
  // With no window the form is just marked visible.
  if (!Peer()) return;
  FormPeer()->Show();
  FocusFirstControl();
}

void TForm::FocusFirstControl() {
  TWinControl* first = nullptr;
  for (TControl* control : Controls()) {
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed || !windowed->Visible() || windowed->TabOrder() < 0 || !windowed->Peer() ||
        !windowed->TabStop())
      continue;
    // Strictly less, so on equal orders the control inserted first gets the focus: orders 3, 1, 1
    // pick the second control.
    if (!first || windowed->TabOrder() < first->TabOrder()) first = windowed;
  }
  if (first) first->SetFocus();
}

void TForm::Close() {
  if (Peer()) FormPeer()->Close();
  SetVisible(false);
}

}  // namespace vcl
