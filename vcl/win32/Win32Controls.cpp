// The buttons and the panel on windows of the system's own classes.
#include "Win32Controls.h"

#include <memory>

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace vcl::win32 {

// The cast goes across from the peer's interface to its Window side, so it needs the run-time
// type; a null peer gives null too.
Window* WindowOf(const TWindowPeer* peer) {
  return dynamic_cast<Window*>(const_cast<TWindowPeer*>(peer));
}

void Window::OrderTabs(const std::vector<TWindowPeer*>& chain) const {
  // The dialog manager's Tab follows the children's Z order, from the top.
  HWND after = HWND_TOP;
  // Each window goes right behind the one placed before it: for A, B, C, A goes to the top, B
  // behind A and C behind B. A peer without a window is skipped and leaves `after` as it was, so
  // the order closes over the gap.
  for (TWindowPeer* peer : chain) {
    Window* window = WindowOf(peer);
    if (!window || !window->Handle()) continue;
    SetWindowPos(window->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = window->Handle();
  }
}

// Only forgets the handles, down through the children's own children. The peers live on, and their
// destructors then find no handle to destroy a second time.
void Window::Destroyed() {
  for (ChildPeer* child : FChildren) child->Destroyed();
  for (ChildPeer* child : FChildren) child->Gone();
  FHandle = nullptr;
}

ChildPeer::ChildPeer(Window& parent, const wchar_t* windowClass, DWORD style,
                     const TControl& control, const std::wstring& text)
    : FParent(parent), FBounds(control.BoundsRect()), FVisible(control.Visible()) {
  // A control id of its own, by which the dialog manager names the button Enter presses.
  static int lastId = 100;
  // Ids are shared by all parents and start at 101, clear of the system's small ones such as IDOK
  // and IDCANCEL.
  const RECT r = Scaled(FBounds, parent.Scale());
  FHandle = CreateWindowExW(0, windowClass, text.c_str(),
                            WS_CHILD | WS_CLIPSIBLINGS | (FVisible ? WS_VISIBLE : 0) | style,
                            r.left, r.top, r.right - r.left, r.bottom - r.top, parent.Handle(),
                            reinterpret_cast<HMENU>(INT_PTR(++lastId)), GetModuleHandleW(nullptr),
                            nullptr);
  if (!FHandle) throw EOutOfResources("Cannot create a window");
  // Set only after creation, so Of gives null for messages that arrive while CreateWindowExW runs.
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(parent.ChildFont()), FALSE);
  // Last, because a constructor that throws runs no destructor: adopted earlier, a failed child
  // would stay in the parent's list.
  FParent.Adopt(this);
}

// The parent is held by reference and must outlive its children.
ChildPeer::~ChildPeer() {
  FParent.Disown(this);
  if (FHandle) DestroyWindow(FHandle);
}

// Meant for windows made by ChildPeer alone: the user data is cast unchecked.
ChildPeer* ChildPeer::Of(HWND handle) {
  return reinterpret_cast<ChildPeer*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

void ChildPeer::SetBounds(const TRect& bounds) {
  if (bounds == FBounds) return;
  FBounds = bounds;
  Place();
}

void ChildPeer::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  if (FHandle) ShowWindow(FHandle, visible ? SW_SHOWNA : SW_HIDE);
}

// The design font is kept beside its handle because Rescale needs it to get a handle for another
// density.
void ChildPeer::SetFont(const TFont& font) {
  FFont = FontHandle(font, Dpi());
  FFontDesign = font;
  if (FHandle) SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
}

// Dpi() asks the parent, which must already report its new density here. A child with no font of
// its own takes the parent's through ChildFont.
void ChildPeer::Rescale() {
  if (!FHandle) return;
  if (FFont) FFont = FontHandle(FFontDesign, Dpi());
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(ChildFont()), TRUE);
  Place();
}

void ChildPeer::Place() {
  const RECT r = Scaled(FBounds, Scale());
  if (FHandle) MoveWindow(FHandle, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

namespace {

class ButtonPeer : public ChildPeer {
 public:
  // Without BS_NOTIFY the button would not send BN_SETFOCUS, which Command relies on.
  ButtonPeer(TButton& button, Window& parent)
      : ChildPeer(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, button,
                  Widen(button.Caption())),
        FButton(button),
        FCaption(button.Caption()) {}

  void SetCaption(const String& caption) override {
    if (caption == FCaption) return;
    FCaption = caption;
    if (Handle()) SetWindowTextW(Handle(), Widen(caption).c_str());
  }
  void Command(WORD code) override {
    if (code == BN_CLICKED) {
      FButton.Click();
    } else if (code == BN_SETFOCUS) {
      // The focused button is the default one, which Enter presses, as in a dialog box.
      HWND parent = GetParent(Handle());
      for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LRESULT kind = SendMessageW(child, WM_GETDLGCODE, 0, 0);
        // Only push buttons answer with these flags, so other siblings, such as panels, never get
        // a button style. When focus moves from A to B, A turns plain and B default.
        if (kind & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
          SendMessageW(child, BM_SETSTYLE, child == Handle() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                       TRUE);
      }
    }
  }

 private:
  TButton& FButton;
  String FCaption;  // the window's text
};

// Never shown in the game; a plain frame where a design shows one.
class PanelPeer : public ChildPeer {
 public:
  PanelPeer(TPanel& panel, Window& parent) : ChildPeer(parent, L"STATIC", SS_ETCHEDFRAME, panel) {}
};

}  // namespace

HWND Handle(const TWinControl& control) {
  Window* window = WindowOf(control.Peer());
  return window ? window->Handle() : nullptr;
}

std::unique_ptr<TWindowPeer> PeerFactory::CreateButtonPeer(TButton& button, TWindowPeer& parent) {
  Window* window = WindowOf(&parent);
  if (!window || !window->Handle()) return nullptr;
  return std::make_unique<ButtonPeer>(button, *window);
}

std::unique_ptr<TWindowPeer> PeerFactory::CreatePanelPeer(TPanel& panel, TWindowPeer& parent) {
  Window* window = WindowOf(&parent);
  if (!window || !window->Handle()) return nullptr;
  return std::make_unique<PanelPeer>(panel, *window);
}

}  // namespace vcl::win32
