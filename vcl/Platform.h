// The whole of what a backend implements, and what the core does for every backend: nothing
// above this header knows which backend the program is linked with.
//
// A backend (vcl/qt, vcl/win32, vcl/web) implements:
//   - the peers: a form's top-level window (TFormPeer), a button's and a panel's (TWindowPeer),
//     made by the platform's CreateFormPeer, CreateButtonPeer and CreatePanelPeer;
//   - the canvas that its form's peer paints with, through TForm::PaintArea (TCanvas);
//   - the clock's waker (TWaker), which calls RealClock::WakeUp from its event loop;
//   - the platform's services (TPlatform), made by MakePlatform.
// The core does for every backend, so that none does it again:
//   - every event it is given (a click, a timer, a wake-up) runs guarded: TButton::Click,
//     RealClock::WakeUp and TForm::PaintArea never throw. An error in a handler goes to the
//     error display of its components; an error while painting ends that paint and is shown
//     once the paint has returned (through TPlatform::Post); one that escapes the clock itself
//     goes to stderr. A backend only keeps its own code from throwing into its event loop.
//   - text extents are measured once per font, text and TextResolution(), then kept.
// What tests and tools may ask of a backend besides is in Harness.h, which is optional.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics.h"
#include "SysUtils.h"
#include "TextExtents.h"
#include "Types.h"

namespace vcl {

class RealClock;
class TButton;
class TForm;
class TGraphicControl;
class TPanel;

enum class TBorderIcon : unsigned { SystemMenu = 1, Minimize = 2, Maximize = 4 };
using TBorderIcons = unsigned;
constexpr TBorderIcons operator|(TBorderIcon a, TBorderIcon b) {
  return unsigned(a) | unsigned(b);
}
constexpr bool Has(TBorderIcons icons, TBorderIcon icon) {
  return (icons & unsigned(icon)) != 0;
}

// What a form's graphic controls paint on: the platform's drawing, already clipped to what
// needs painting. Only inside TForm::PaintArea; a call may throw, which ends that paint.
class TCanvas {
 public:
  virtual ~TCanvas() = default;
  // Fills the rectangle with the colour (a system colour as the theme has it).
  virtual void FillRect(const TRect& rect, TColor color) = 0;
  // Draws the part `source` of the picture, at its natural size, with its top-left at x, y;
  // an empty picture draws nothing.
  virtual void Draw(int x, int y, const TPicture& picture, const TRect& source) = 0;
  // Draws the text in the font, in the font's colour, with the top-left of its line at x, y.
  virtual void TextOut(int x, int y, const String& text, const TFont& font) = 0;
  // Narrows drawing to `rect` until the matching RestoreClip; the two nest.
  virtual void IntersectClip(const TRect& rect) = 0;
  virtual void RestoreClip() = 0;
};

// A windowed control's window on the platform: a button, a panel, a form. None of its calls
// throws: a window that is already gone (its parent took it) takes them and does nothing.
class TWindowPeer {
 public:
  virtual ~TWindowPeer() = default;
  // In the parent's client area; for a form, its frame's place on the screen and its client
  // area's size.
  virtual void SetBounds(const TRect& bounds) = 0;
  // Shows or hides a child window; a form shows by Show() and goes by Close().
  virtual void SetVisible(bool visible) = 0;
  // A button's text, a form's title; a panel shows none.
  virtual void SetCaption(const String& caption) = 0;
  // The font its text is drawn in; a form's is its children's where they have none of theirs.
  virtual void SetFont(const TFont& font) = 0;
  // The rectangle, in the control's client area, needs painting again: soon, not inside this.
  virtual void Invalidate(const TRect& rect) = 0;
  // Gives the window the keyboard focus.
  virtual void SetFocus() = 0;
  // The children that Tab visits, in its order.
  virtual void SetTabOrder(const std::vector<TWindowPeer*>& chain) = 0;
};

// A form's top-level window. It paints its client area with TForm::PaintArea, in the form's
// own pixels, on a canvas of the backend's; closing it by the platform's means (a close box,
// Alt+F4) calls TForm::Close.
class TFormPeer : public TWindowPeer {
 public:
  // Which of the title bar's boxes and menu the window offers; one it lacks is refused.
  virtual void SetBorderIcons(TBorderIcons icons) = 0;
  // The window's icon, at the sizes the platform shows, from the pictures carried.
  virtual void SetIcon(const TIcon& icon) = 0;
  // Shows the window, whole on its screen where the platform places windows itself.
  virtual void Show() = 0;
  // Closes the window; the platform's Run() returns once the last one is closed.
  virtual void Close() = 0;
  // A graphic control's text changed: for assistive technology.
  virtual void TextChanged(TGraphicControl& control) = 0;
};

// The platform's alarm for the game's clock: calls the clock's WakeUp() from the event loop,
// once the monotonic clock (std::chrono::steady_clock) has reached the time it was last set to,
// in the platform's modal loops too (a message box's).
class TWaker {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~TWaker() = default;
  // Replaces the time set before; nullopt: not at all. Never throws.
  virtual void WakeAt(std::optional<TimePoint> at) = 0;
  // What wakes the clock, for the record: "timerfd", "Qt precise timer", ...
  virtual std::string Name() const = 0;
};

// The platform's services: text, colours, the pictures carried in the program, the clock's
// waker, the message loop and the error display. A call throws only where it says so.
class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // The peers, made once the control has a windowed parent that has one (null: the control
  // has no window there); a button's calls TButton::Click when pressed. They throw when the
  // platform cannot make the window.
  virtual std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) = 0;
  virtual std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) = 0;
  virtual std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) = 0;

  // The red, green and blue that a system colour stands for in the desktop's theme now.
  virtual TColor SystemColor(TColor color) = 0;
  // The size of one line of text in the font, as the backend draws it now. Never throws.
  virtual TSize MeasureText(const TFont& font, const String& text) = 0;
  // Whatever else a measure depends on (the resolution text is drawn at): a measure is kept
  // for as long as this gives the same number.
  virtual int TextResolution() { return 0; }
  // A picture carried inside the program, by its file name; empty if there is none.
  virtual TPicture LoadPicture(const String& name) = 0;

  // The game's clock's waker; throws if the platform has no timer to give.
  virtual std::unique_ptr<TWaker> MakeWaker(RealClock& clock) = 0;
  // Runs the message loop until the last form closes; returns the exit code.
  virtual int Run() = 0;
  // Runs `action`, which does not throw, from the message loop once what waits there has been
  // handled: never inside the caller. Throws if the loop cannot take it.
  virtual void Post(std::function<void()> action) = 0;
  // The standard error display: a message box with the text, owned by `owner` if given. It
  // runs a modal loop of its own, in which events go on being delivered; may throw (no memory).
  virtual void ShowError(const String& title, const String& message, TForm* owner) = 0;
  // The desktop's name for the program, which matches its windows to its launcher and icon.
  virtual void SetDesktopFileName(const String& id) = 0;

  // The core's: the size of one line of text in the font, measured once and then kept.
  TSize TextExtent(const TFont& font, const String& text) {
    return FExtents.Get(font, text, TextResolution(), [&] { return MeasureText(font, text); });
  }

 private:
  TTextExtents FExtents;
};

// Made by the backend the program is linked with; `offscreen` for a program that shows no
// window: no display needed, and pictures at the design's pixel density.
std::unique_ptr<TPlatform> MakePlatform(int& argc, char** argv, bool offscreen);

}  // namespace vcl
