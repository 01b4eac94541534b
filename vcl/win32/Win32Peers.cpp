// Windowed controls on Win32 windows, and the canvas that graphic controls paint on: GDI into
// a back buffer that the form's window shows.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Win32Accessibility.h"
#include "Win32Internals.h"
#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace vcl::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"VirdalonForm";

std::vector<HWND>& Forms() {
  static std::vector<HWND> forms;
  return forms;
}

RECT Scaled(const TRect& rect, int scale) {
  return {rect.Left * scale, rect.Top * scale, rect.Right * scale, rect.Bottom * scale};
}

// The design pixels that a device rectangle touches.
TRect Unscaled(const RECT& rect, int scale) {
  auto down = [scale](LONG v) { return int(v >= 0 ? v / scale : (v - scale + 1) / scale); };
  auto up = [scale](LONG v) { return int(v >= 0 ? (v + scale - 1) / scale : v / scale); };
  return {down(rect.left), down(rect.top), up(rect.right), up(rect.bottom)};
}

class Canvas : public TCanvas {
 public:
  Canvas(HDC dc, UINT dpi)
      : FDc(dc),
        FDpi(dpi),
        FScale(ScaleOf(dpi)),
        FBkMode(SetBkMode(FDc, TRANSPARENT)),  // a label fills its rectangle itself
        FStretchMode(SetStretchBltMode(FDc, COLORONCOLOR)) {}
  // The DC as it was, put back piece by piece: RestoreDC would select its font anew, which
  // under Wine asks X for its font settings at every paint.
  ~Canvas() override {
    if (FFont) SelectObject(FDc, FFont);
    if (FTextColor) SetTextColor(FDc, *FTextColor);
    if (FBrushColor) SetDCBrushColor(FDc, *FBrushColor);
    SetStretchBltMode(FDc, FStretchMode);
    SetBkMode(FDc, FBkMode);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void FillRect(const TRect& rect, TColor color) override {
    const RECT r = Scaled(rect, FScale);
    const COLORREF old = SetDCBrushColor(FDc, ToColorRef(color));
    if (!FBrushColor) FBrushColor = old;
    ::FillRect(FDc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
  void Draw(int x, int y, const TPicture& picture, const TRect& source) override {
    const TRect part = source & TRect::Bounds(0, 0, picture.Width(), picture.Height());
    if (picture.Empty() || part.Empty()) return;
    // The DIB starts at the part's first row, so that the source rectangle's vertical origin,
    // which GDI reads differently for top-down DIBs, is 0 either way.
    const BITMAPINFO info = DibOf(picture.Width(), part.Height());
    const std::uint32_t* rows =
        picture.Pixels() + std::size_t(part.Top) * std::size_t(picture.Width());
    x += part.Left - source.Left;
    y += part.Top - source.Top;
    StretchDIBits(FDc, x * FScale, y * FScale, part.Width() * FScale, part.Height() * FScale,
                  part.Left, 0, part.Width(), part.Height(), rows, &info, DIB_RGB_COLORS, SRCCOPY);
  }
  void TextOut(int x, int y, const String& text, const TFont& textFont) override {
    const std::wstring wide = Widen(text);
    HGDIOBJ font = SelectObject(FDc, FontHandle(textFont, FDpi));
    if (!FFont) FFont = font;
    const COLORREF color = SetTextColor(FDc, ToColorRef(textFont.Color));
    if (!FTextColor) FTextColor = color;
    ::TextOutW(FDc, x * FScale, y * FScale, wide.c_str(), int(wide.size()));
  }
  void IntersectClip(const TRect& rect) override {
    SaveDC(FDc);
    const RECT r = Scaled(rect, FScale);
    IntersectClipRect(FDc, r.left, r.top, r.right, r.bottom);
  }
  void RestoreClip() override { RestoreDC(FDc, -1); }

 private:
  HDC FDc;
  UINT FDpi;
  int FScale;
  int FBkMode;
  int FStretchMode;
  HGDIOBJ FFont = nullptr;
  std::optional<COLORREF> FTextColor, FBrushColor;
};

// Adds the rectangles of a region, in the window's device pixels.
void AppendRects(HRGN region, std::vector<RECT>& rects) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  if (size == 0) return;
  std::vector<std::uint8_t> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  if (GetRegionData(region, size, data) == 0) return;
  const auto* first = reinterpret_cast<const RECT*>(data->Buffer);
  rects.insert(rects.end(), first, first + data->rdh.nCount);
}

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

Window* WindowOf(const TWindowPeer* peer) {
  return dynamic_cast<Window*>(const_cast<TWindowPeer*>(peer));
}

void Window::OrderTabs(const std::vector<TWindowPeer*>& chain) const {
  // The dialog manager's Tab follows the children's Z order, from the top.
  HWND after = HWND_TOP;
  for (TWindowPeer* peer : chain) {
    Window* window = WindowOf(peer);
    if (!window || !window->Handle()) continue;
    SetWindowPos(window->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = window->Handle();
  }
}

// What every windowed control's peer does the same way, on its window.
template <class Base>
class WindowPeer : public Base, public Window {
 public:
  void Invalidate(const TRect& rect) override {
    const RECT r = Scaled(rect, Scale());
    if (FHandle) InvalidateRect(FHandle, &r, FALSE);
  }
  bool Focused() const override { return FHandle && GetFocus() == FHandle; }
  void SetFocus() override {
    if (FHandle) ::SetFocus(FHandle);
  }
  void SetTabOrder(const std::vector<TWindowPeer*>& chain) override { OrderTabs(chain); }
};

// A child window of the system's own class, owned by the peer.
class ChildPeer : public WindowPeer<TWindowPeer> {
 public:
  ChildPeer(Window& parent, const wchar_t* windowClass, DWORD style) : FParent(parent) {
    // A control id of its own, by which the dialog manager names the button Enter presses.
    static int lastId = 100;
    FHandle = CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0,
                              parent.Handle(), reinterpret_cast<HMENU>(INT_PTR(++lastId)),
                              GetModuleHandleW(nullptr), nullptr);
    if (!FHandle) throw EOutOfResources("Cannot create a window");
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(parent.ChildFont()), FALSE);
    FParent.Adopt(this);
  }
  ~ChildPeer() override {
    FParent.Disown(this);
    if (FHandle) DestroyWindow(FHandle);
  }
  static ChildPeer* Of(HWND handle) {
    return reinterpret_cast<ChildPeer*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
  }

  UINT Dpi() const override { return FParent.Dpi(); }
  HFONT ChildFont() const override { return FFont ? FFont : FParent.ChildFont(); }

  void SetBounds(const TRect& bounds) override {
    FBounds = bounds;
    Place();
  }
  void SetVisible(bool visible) override {
    if (FHandle) ShowWindow(FHandle, visible ? SW_SHOWNA : SW_HIDE);
  }
  void SetCaption(const String&) override {}
  void SetFont(const TFont& font) override {
    FFont = FontHandle(font, Dpi());
    FFontDesign = font;
    if (FHandle) SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
  }

  // The parent's density or font changed.
  void Rescale() {
    if (!FHandle) return;
    if (FFont) FFont = FontHandle(FFontDesign, Dpi());
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(ChildFont()), TRUE);
    Place();
  }
  void Gone() { FHandle = nullptr; }

  virtual void Command(WORD) {}

 private:
  void Place() {
    const RECT r = Scaled(FBounds, Scale());
    if (FHandle) MoveWindow(FHandle, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }

  Window& FParent;
  TRect FBounds;
  HFONT FFont = nullptr;
  TFont FFontDesign;
};

void Window::Destroyed() {
  for (ChildPeer* child : FChildren) child->Destroyed();
  for (ChildPeer* child : FChildren) child->Gone();
  FHandle = nullptr;
}

class ButtonPeer : public ChildPeer {
 public:
  ButtonPeer(TButton& button, Window& parent)
      : ChildPeer(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY), FButton(button) {}

  void SetCaption(const String& caption) override {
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
        if (kind & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
          SendMessageW(child, BM_SETSTYLE, child == Handle() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                       TRUE);
      }
    }
  }

 private:
  TButton& FButton;
};

// Never shown in the game; a plain frame where a design shows one.
class PanelPeer : public ChildPeer {
 public:
  PanelPeer(TPanel&, Window& parent) : ChildPeer(parent, L"STATIC", SS_ETCHEDFRAME) {}
};

class FormPeer : public WindowPeer<TFormPeer> {
 public:
  explicit FormPeer(TForm& form) : FForm(form) {
    RegisterClass();
    FHandle =
        CreateWindowExW(0, kFormClass, L"", Style(), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!FHandle) throw EOutOfResources("Cannot create a window");
    FDpi = DpiOf(FHandle);
    if (Forms().size() == 1) SetTextDpi(FDpi);
  }
  ~FormPeer() override {
    if (FHandle) DestroyWindow(FHandle);
    FreeBuffer();
    if (FChanged) DeleteObject(FChanged);
  }

  UINT Dpi() const override { return FDpi; }
  HFONT ChildFont() const override { return FontHandle(FFont, FDpi); }

  void SetBounds(const TRect& bounds) override {
    FBounds = bounds;
    if (!FHandle) return;
    const int scale = Scale();
    RECT frame{0, 0, bounds.Width() * scale, bounds.Height() * scale};
    AdjustWindowRectExForDpi(&frame, Style(), FALSE, 0, FDpi);
    SetWindowPos(FHandle, nullptr, bounds.Left * scale, bounds.Top * scale,
                 frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetVisible(bool) override {}
  void SetCaption(const String& caption) override {
    if (FHandle) SetWindowTextW(FHandle, Widen(caption).c_str());
  }
  void SetFont(const TFont& font) override {
    FFont = font;
    for (ChildPeer* child : Children()) child->Rescale();
  }

  void SetBorderIcons(TBorderIcons icons) override {
    FIcons = icons;
    if (!FHandle) return;
    SetWindowLongPtrW(FHandle, GWL_STYLE,
                      LONG_PTR(Style() | (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_VISIBLE)));
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetBounds(FBounds);
  }
  void SetIcon(const TIcon& icon) override {
    FHasIcon = !icon.Names().empty();
    LoadIcons();
  }
  void Show() override {
    if (!FHandle) return;
    ShowWindow(FHandle, SW_SHOWNORMAL);
    SetForegroundWindow(FHandle);
    UpdateWindow(FHandle);
  }
  void Close() override {
    if (!FHandle) return;
    ShowWindow(FHandle, SW_HIDE);
    DestroyWindow(FHandle);
  }
  // Kept until the message that made the change has been served; see PaintChanged.
  void Invalidate(const TRect& rect) override {
    if (!FHandle || rect.Empty()) return;
    const RECT r = Scaled(rect, Scale());
    HRGN part = CreateRectRgnIndirect(&r);
    if (!FChanged) {
      FChanged = part;
    } else {
      CombineRgn(FChanged, FChanged, part, RGN_OR);
      DeleteObject(part);
    }
  }
  void PaintChanged();
  const TForm& Form() const { return FForm; }
  void TextChanged(TGraphicControl& control) override {
    FAccessibility.TextChanged(FHandle, control);
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static void RegisterClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A DC of its own, painted into at every step: none is made and freed each time, and under
    // Wine none asks X for its font settings each time.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = &FormPeer::Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFormClass;
    registered = RegisterClassExW(&wc) != 0;
  }
  DWORD Style() const {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
    if (Has(FIcons, TBorderIcon::SystemMenu)) style |= WS_SYSMENU;
    if (Has(FIcons, TBorderIcon::Minimize)) style |= WS_MINIMIZEBOX;
    if (Has(FIcons, TBorderIcon::Maximize)) style |= WS_MAXIMIZEBOX;
    return style;
  }
  void LoadIcons() {
    if (!FHandle) return;
    for (auto [which, metric] :
         {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
      HICON icon = nullptr;
      if (FHasIcon) {
        const int size = GetSystemMetricsForDpi(metric, FDpi);
        icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                             size, size, LR_DEFAULTCOLOR));
      }
      HICON old = reinterpret_cast<HICON>(
          SendMessageW(FHandle, WM_SETICON, WPARAM(which), reinterpret_cast<LPARAM>(icon)));
      if (old) DestroyIcon(old);
    }
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  // Paints the area, in device pixels, of the client area into `dc`.
  void PaintInto(HDC dc, const std::vector<RECT>& area) const;
  // Paints the area into the back buffer, which must be large enough, and copies it onto `dc`.
  void PaintThroughBuffer(HDC dc, std::vector<RECT> area);
  bool EnsureBuffer(int width, int height);
  void FreeBuffer();
  void DpiChanged(UINT dpi, const RECT& suggested);

  TForm& FForm;
  TRect FBounds;
  TFont FFont;
  TBorderIcons FIcons = TBorderIcon::SystemMenu | TBorderIcon::Minimize;
  bool FHasIcon = false;
  UINT FDpi = kDesignDpi;
  HWND FFocus = nullptr;  // the child focused when the window was last deactivated
  HDC FBufferDc = nullptr;
  HBITMAP FBuffer = nullptr;
  HGDIOBJ FBufferOld = nullptr;
  SIZE FBufferSize{0, 0};
  HRGN FChanged = nullptr;  // what the events changed since the last PaintChanged, device pixels
  FormAccessibility FAccessibility;
};

LRESULT CALLBACK FormPeer::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<FormPeer*>(create->lpCreateParams);
    self->FHandle = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    Forms().push_back(window);
  }
  auto* self = reinterpret_cast<FormPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  // Nothing thrown in a handler goes back into the system's code.
  Guarded(self->FForm.Services(), [&] { result = self->OnMessage(message, wParam, lParam); });
  win32::PaintChanged();
  return result;
}

LRESULT FormPeer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = FHandle;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything: no flash of background first
    case WM_PAINT:
      Paint();
      return 0;
    case WM_PRINTCLIENT: {
      // Themed buttons ask for what lies beneath their rounded corners.
      RECT box;
      if (GetClipBox(reinterpret_cast<HDC>(wParam), &box) != ERROR)
        PaintInto(reinterpret_cast<HDC>(wParam), {box});
      return 0;
    }
    case DM_GETDEFID: {
      // What Enter presses: the focused button. Wine's dialog manager asks this even where the
      // focused button says it is the default one.
      HWND focus = GetFocus();
      if (focus && GetParent(focus) == window &&
          (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
      return 0;
    }
    case WM_COMMAND:
      if (lParam) {
        HWND control = reinterpret_cast<HWND>(lParam);
        if (GetParent(control) == window)
          if (ChildPeer* child = ChildPeer::Of(control)) child->Command(HIWORD(wParam));
      }
      return 0;
    case WM_NEXTDLGCTL: {
      // The dialog manager's Tab and Shift+Tab, from IsDialogMessageW.
      HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
      if (next) ::SetFocus(next);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) FFocus = focus;
      } else if (FFocus && IsWindow(FFocus) && IsChild(window, FFocus)) {
        ::SetFocus(FFocus);
        return 0;
      }
      break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      SystemLoopBegins();
      break;
    case WM_CLOSE:
      // The close box, the system menu and Alt+F4 close the form as its Close() does.
      FForm.Close();
      return 0;
    case WM_GETOBJECT:
      if (LONG(lParam) == OBJID_CLIENT)
        return FAccessibility.Answer(window, FForm, wParam, [this] { return FDpi; });
      break;
    case WM_DPICHANGED:
      if (Offscreen()) break;
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DESTROY: {
      Destroyed();
      std::erase(Forms(), window);
      if (Forms().empty()) PostQuitMessage(0);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool FormPeer::EnsureBuffer(int width, int height) {
  if (FBuffer && FBufferSize.cx >= width && FBufferSize.cy >= height) return true;
  FreeBuffer();
  // Grown past the need in steps, so that dragging the border does not remake it at each step.
  constexpr int kStep = 128;
  width = (std::max(width, 1) + kStep - 1) / kStep * kStep;
  height = (std::max(height, 1) + kStep - 1) / kStep * kStep;
  const BITMAPINFO info = DibOf(width, height);
  void* bits = nullptr;
  FBuffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!FBuffer) return false;
  FBufferDc = CreateCompatibleDC(nullptr);
  FBufferOld = SelectObject(FBufferDc, FBuffer);
  FBufferSize = {width, height};
  return true;
}

void FormPeer::FreeBuffer() {
  if (FBufferDc) {
    SelectObject(FBufferDc, FBufferOld);
    DeleteDC(FBufferDc);
  }
  if (FBuffer) DeleteObject(FBuffer);
  FBufferDc = nullptr;
  FBuffer = nullptr;
  FBufferSize = {0, 0};
}

void FormPeer::PaintInto(HDC dc, const std::vector<RECT>& area) const {
  const int scale = Scale();
  TRegion region;
  for (const RECT& rect : area) {
    const TRect part = Unscaled(rect, scale);
    if (!part.Empty()) region.push_back(part);
  }
  if (region.empty()) return;
  Canvas canvas(dc, FDpi);
  FForm.PaintArea(canvas, region);
}

void FormPeer::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(FHandle, &paint);
  // What needs painting, as the paint DC's system region: the update region where it is
  // visible, children left out. Under Wine this costs a third less than asking for the update
  // region before BeginPaint.
  std::vector<RECT> area;
  HRGN system = CreateRectRgn(0, 0, 0, 0);
  if (GetRandomRgn(dc, system, SYSRGN) == 1) {
    POINT origin{0, 0};
    ClientToScreen(FHandle, &origin);  // the system region is in screen coordinates
    OffsetRgn(system, -origin.x, -origin.y);
    AppendRects(system, area);
  }
  DeleteObject(system);
  std::erase_if(area,
                [&paint](RECT& rect) { return !IntersectRect(&rect, &rect, &paint.rcPaint); });
  if (area.empty()) area.push_back(paint.rcPaint);
  RECT client;
  GetClientRect(FHandle, &client);
  if (EnsureBuffer(client.right, client.bottom))
    PaintThroughBuffer(dc, std::move(area));
  else
    PaintInto(dc, area);
  EndPaint(FHandle, &paint);
}

void FormPeer::PaintThroughBuffer(HDC dc, std::vector<RECT> area) {
  // Whole design pixels, so that a picture enlarged by the scale is painted whole.
  const int scale = Scale();
  for (RECT& rect : area) rect = Scaled(Unscaled(rect, scale), scale);
  PaintInto(FBufferDc, area);
  for (const RECT& rect : area)
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FBufferDc,
           rect.left, rect.top, SRCCOPY);
}

void FormPeer::PaintChanged() {
  HRGN changed = std::exchange(FChanged, nullptr);
  if (!changed) return;
  std::vector<RECT> area;
  AppendRects(changed, area);
  DeleteObject(changed);
  // A hidden or minimised window is painted whole when it is shown again.
  if (!FHandle || !IsWindowVisible(FHandle) || IsIconic(FHandle)) return;
  RECT client;
  GetClientRect(FHandle, &client);
  std::erase_if(area, [&client](RECT& rect) { return !IntersectRect(&rect, &rect, &client); });
  if (area.empty()) return;
  if (!EnsureBuffer(client.right, client.bottom)) {
    for (const RECT& rect : area) InvalidateRect(FHandle, &rect, FALSE);
    return;
  }
  // Straight onto the screen, clipped to what is visible of the form outside its buttons: the
  // system's invalidate, WM_PAINT and BeginPaint would cost some fifteen calls to Wine's server
  // where this costs none.
  HDC dc = GetDC(FHandle);
  if (!dc) return;
  PaintThroughBuffer(dc, std::move(area));
  ReleaseDC(FHandle, dc);
}

void FormPeer::DpiChanged(UINT dpi, const RECT& suggested) {
  FDpi = dpi ? dpi : kDesignDpi;
  if (!Forms().empty() && Forms().front() == FHandle) SetTextDpi(FDpi);
  LoadIcons();
  for (ChildPeer* child : Children()) child->Rescale();
  // The client area keeps its size in design pixels, at the new scale.
  SetBounds(TRect::Bounds(int(suggested.left) / Scale(), int(suggested.top) / Scale(),
                          FBounds.Width(), FBounds.Height()));
  InvalidateRect(FHandle, nullptr, FALSE);
}

}  // namespace

const std::vector<HWND>& FormWindows() {
  return Forms();
}

void PaintChanged() {
  for (HWND window : Forms())
    if (auto* peer = reinterpret_cast<FormPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      Guarded(peer->Form().Services(), [peer] { peer->PaintChanged(); });
}

std::unique_ptr<TFormPeer> MakeFormPeer(TForm& form) {
  return std::make_unique<FormPeer>(form);
}

std::unique_ptr<TWindowPeer> MakeButtonPeer(TButton& button, TWindowPeer& parent) {
  Window* window = WindowOf(&parent);
  if (!window || !window->Handle()) return nullptr;
  return std::make_unique<ButtonPeer>(button, *window);
}

std::unique_ptr<TWindowPeer> MakePanelPeer(TPanel& panel, TWindowPeer& parent) {
  Window* window = WindowOf(&parent);
  if (!window || !window->Handle()) return nullptr;
  return std::make_unique<PanelPeer>(panel, *window);
}

HWND Handle(const TWinControl& control) {
  Window* window = WindowOf(control.Peer());
  return window ? window->Handle() : nullptr;
}

}  // namespace vcl::win32
