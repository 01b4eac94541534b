// What the component layer asks of the platform it runs on: what the game needs to run, and
// nothing more. A backend (vcl/qt, vcl/win32) implements these interfaces; nothing above this
// line of the layer knows which one it is. What only tests and tools need is in Harness.h.
#pragma once

#include <memory>
#include <vector>

#include "Graphics.h"
#include "SysUtils.h"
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

// A windowed control's window on the platform: a button, a panel, a form.
class TWindowPeer {
 public:
  virtual ~TWindowPeer() = default;
  // In the parent's client area; for a form, its frame's place on the screen and its client
  // area's size.
  virtual void SetBounds(const TRect& bounds) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetCaption(const String& caption) = 0;
  virtual void SetFont(const TFont& font) = 0;
  virtual void Invalidate(const TRect& rect) = 0;
  virtual bool Focused() const = 0;
  virtual void SetFocus() = 0;
  // The children that Tab visits, in its order.
  virtual void SetTabOrder(const std::vector<TWindowPeer*>& chain) = 0;
};

// A form's top-level window. It paints its client area with TForm::PaintArea.
class TFormPeer : public TWindowPeer {
 public:
  virtual void SetBorderIcons(TBorderIcons icons) = 0;
  virtual void SetIcon(const TIcon& icon) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
  // A graphic control's text changed: for assistive technology.
  virtual void TextChanged(TGraphicControl& control) = 0;
};

// The platform's services: windows, text, the pictures carried in the program, the message
// loop, the error display and the wall clock's waker.
class TPlatform {
 public:
  virtual ~TPlatform() = default;

  virtual std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) = 0;
  virtual std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) = 0;
  virtual std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) = 0;

  // The red, green and blue that a system colour stands for in the desktop's theme now.
  virtual TColor SystemColor(TColor color) = 0;
  // The size of one line of text in the font.
  virtual TSize TextExtent(const TFont& font, const String& text) = 0;
  // A picture carried inside the program, by its file name; empty if there is none.
  virtual TPicture LoadPicture(const String& name) = 0;

  // The game's clock, woken by the platform's own timer.
  virtual std::unique_ptr<RealClock> MakeClock() = 0;
  // Runs the message loop until the last form closes; returns the exit code.
  virtual int Run() = 0;
  // The standard error display: a message box with the text, owned by `owner` if given. It
  // runs a modal loop of its own, in which events go on being delivered.
  virtual void ShowError(const String& title, const String& message, TForm* owner) = 0;
  // The desktop's name for the program, which matches its windows to its launcher and icon.
  virtual void SetDesktopFileName(const String& id) = 0;
};

// Made by the backend the program is linked with; `offscreen` for a program that shows no
// window: no display needed, and pictures at the design's pixel density.
std::unique_ptr<TPlatform> MakePlatform(int& argc, char** argv, bool offscreen);

}  // namespace vcl
