// Forms and the application object.
#pragma once

#include <cstdint>
#include <memory>

#include "Controls.h"
#include "RealClock.h"

namespace vcl {

// A top-level window that paints its graphic controls in creation order, beneath its
// windowed ones. Left and Top place the window's frame on the screen; Width and Height are
// its client area, which shows Color wherever no control covers it. It never scrolls.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons value);
  const TIcon& Icon() const { return FIcon; }
  void SetIcon(const TIcon& icon);
  const TNotifyEvent& OnCreate() const { return FOnCreate; }
  void SetOnCreate(TNotifyEvent handler) { FOnCreate = std::move(handler); }

  // Shows the window, with the focus on the first control in tab order.
  void Show();
  // Closes the window; closing the main form ends the application.
  void Close();

  void TextChanged(TGraphicControl& control) override;
  // The form's peer paints through this: its colour, then its graphic controls, in `area`.
  // An error raised meanwhile ends the paint and is shown once the paint has returned.
  void PaintArea(TCanvas& canvas, const TRegion& area) noexcept;

  // Pixels repainted so far: a measure of how much each change costs to show.
  std::uint64_t PaintedArea() const { return FPaintedArea; }

 protected:
  // Runs OnCreate; a form calls it once its whole design is in place.
  void DoCreate();
  std::unique_ptr<TWindowPeer> CreatePeer(TPlatform& platform, TWindowPeer* parent) override;
  void InitializePeer(TWindowPeer& peer) override;
  void Changed(TRect oldBounds, bool wasVisible) override;

 private:
  TFormPeer* FormPeer() const { return static_cast<TFormPeer*>(Peer()); }
  void FocusFirstControl();

  String FCaption;
  TColor FColor = clWhite;
  TFont FFont;
  TBorderIcons FBorderIcons = TBorderIcon::SystemMenu | TBorderIcon::Minimize;
  TIcon FIcon;
  TNotifyEvent FOnCreate;
  std::uint64_t FPaintedArea = 0;
};

// The application: the platform it runs on, its clock, its main form and its error display,
// which the forms it creates, and their components, run on.
class TApplication : public TComponent {
 public:
  // Offscreen: for tools that draw the window and show it nowhere. It needs no display and
  // draws at the design's own pixel density, whatever the environment asks of the platform.
  enum class Mode { Screen, Offscreen };
  TApplication(int& argc, char** argv, Mode mode = Mode::Screen);
  ~TApplication() override;

  void Initialize();
  // Creates a form owned by the application; the first one created is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = Create<T>();
    if (!FMainForm) FMainForm = reference;
  }
  // Shows the main form and runs the message loop until it closes; returns the exit code.
  int Run();
  TForm* MainForm() const { return FMainForm; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& value) { FTitle = value; }
  // The desktop's name for the program, which matches its windows to its launcher and icon.
  void SetDesktopFileName(const String& id);
  // The standard error display: a message box with the error's text. The application's
  // components show their errors here once it is initialised.
  void ShowException(const String& message);

  TPlatform& Platform() const { return *FPlatform; }
  RealClock& Clock() const { return *FTimers; }

 private:
  std::unique_ptr<TPlatform> FPlatform;
  std::unique_ptr<RealClock> FTimers;
  TForm* FMainForm = nullptr;
  String FTitle;
};

extern TApplication* Application;

}  // namespace vcl
