// The windowed controls' peers: what each does on its window, and the child windows of the
// system's own classes that a form holds (its buttons and panels).
#pragma once

#include <vector>

#include "Win32Internals.h"

namespace vcl::win32 {

class ChildPeer;

// A window that holds windowed children: their scale and font come from it.
class Window : public Win32WindowPeer {
 public:
  HWND Handle() const override { return FHandle; }
  virtual UINT Dpi() const = 0;
  int Scale() const { return ScaleOf(Dpi()); }
  virtual HFONT ChildFont() const = 0;
  void Adopt(ChildPeer* child) { FChildren.push_back(child); }
  void Disown(ChildPeer* child) { std::erase(FChildren, child); }
  const std::vector<ChildPeer*>& Children() const { return FChildren; }

 protected:
  // The window and its children are gone (destroyed by the system with their top-level one).
  void Destroyed();
  void OrderTabs(const std::vector<TWindowPeer*>& chain) const;

  HWND FHandle = nullptr;

 private:
  std::vector<ChildPeer*> FChildren;
};

// The window of a windowed control's peer; null for a peer of another backend's.
Window* WindowOf(const TWindowPeer* peer);

// What every windowed control's peer does the same way, on its window.
template <class Base>
class WindowPeer : public Base, public Window {
 public:
  void Invalidate(const TRect& rect) override {
    const RECT r = Scaled(rect, Scale());
    if (FHandle) InvalidateRect(FHandle, &r, FALSE);
  }
  void SetFocus() override {
    if (FHandle) ::SetFocus(FHandle);
  }
  void SetTabOrder(const std::vector<TWindowPeer*>& chain) override { OrderTabs(chain); }
};

// A child window of the system's own class, owned by the peer.
class ChildPeer : public WindowPeer<TWindowPeer> {
 public:
  // Made at the control's place, shown as it is, with its text: under Wine each later change is
  // calls to its server, and the control's peer is given each of them again as it is made.
  ChildPeer(Window& parent, const wchar_t* windowClass, DWORD style, const TControl& control,
            const std::wstring& text = {});
  ~ChildPeer() override;
  // The peer of a child window of ours.
  static ChildPeer* Of(HWND handle);

  UINT Dpi() const override { return FParent.Dpi(); }
  HFONT ChildFont() const override { return FFont ? FFont : FParent.ChildFont(); }

  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  void SetCaption(const String&) override {}
  void SetFont(const TFont& font) override;

  // The parent's density or font changed.
  void Rescale();
  void Gone() { FHandle = nullptr; }

  // A notification from the control (WM_COMMAND's code), which its parent passes on.
  virtual void Command(WORD) {}

 private:
  void Place();

  Window& FParent;
  TRect FBounds;
  bool FVisible = false;
  HFONT FFont = nullptr;
  TFont FFontDesign;
};

}  // namespace vcl::win32
