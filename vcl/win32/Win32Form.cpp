// The form: a top-level window of its own class, its window procedure, and its painting, from
// its back buffer, of what the events changed.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Win32Accessibility.h"
#include "Win32BackBuffer.h"
#include "Win32Canvas.h"
#include "Win32Controls.h"
#include "vcl/Dispatch.h"

namespace vcl::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"VirdalonForm";

std::vector<HWND>& Forms() {
  static std::vector<HWND> forms;
  return forms;
}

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
    if (FChanged) DeleteObject(FChanged);
  }

  UINT Dpi() const override { return FDpi; }
  HFONT ChildFont() const override { return FontHandle(FFont, FDpi); }

  void SetBounds(const TRect& bounds) override {
    FBounds = bounds;
    if (!FHandle) return;
    const int scale = Scale();
    RECT frame{0, 0, bounds.Width() * scale, bounds.Height() * scale};
    // The frame is the system's, at the window's own density, even offscreen where the client
    // area is drawn at the design's.
    const UINT frameDpi = GetDpiForWindow(FHandle);
    AdjustWindowRectExForDpi(&frame, Style(), FALSE, 0, frameDpi ? frameDpi : FDpi);
    SetWindowPos(FHandle, nullptr, bounds.Left * scale, bounds.Top * scale,
                 frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Moves the window where need be to lie whole in its monitor's work area.
  void MoveOnScreen() {
    RECT frame;
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    if (!GetWindowRect(FHandle, &frame) ||
        !GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor))
      return;
    auto rect = [](const RECT& r) {
      return TRect{int(r.left), int(r.top), int(r.right), int(r.bottom)};
    };
    const TRect at = rect(frame), fitted = MovedInto(at, rect(monitor.rcWork));
    if (fitted.TopLeft() != at.TopLeft())
      SetWindowPos(FHandle, nullptr, fitted.Left, fitted.Top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetVisible(bool) override {}
  void SetCaption(const String& caption) override {
    if (FHandle) SetWindowTextW(FHandle, Widen(caption).c_str());
  }
  void SetFont(const TFont& font) override {
    FFont = font;
    for (ChildPeer* child : Children()) child->Rescale();
  }

  // The form gives its peer every setting as the peer is made and again as its design is
  // loaded: under Wine each change of a window's style, place or icons is several calls to its
  // server and to X, a tenth of the time to the window's first paint.
  void SetBorderIcons(TBorderIcons icons) override {
    if (icons == FIcons) return;  // the style the window was made with
    FIcons = icons;
    if (!FHandle) return;
    SetWindowLongPtrW(FHandle, GWL_STYLE,
                      LONG_PTR(Style() | (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_VISIBLE)));
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetBounds(FBounds);
  }
  // The icon is the executable's own, whatever its files' names, and its window class has it
  // at the system's density: a window there shows it with no icon of its own, as a form without
  // an icon shows the application's.
  void SetIcon(const TIcon& icon) override {
    const bool hasIcon = !icon.Names().empty();
    if (hasIcon == FHasIcon && hasIcon == FIconsSet) return;
    FHasIcon = hasIcon;
    if (hasIcon && !FIconsSet && FDpi == GetDpiForSystem()) return;
    LoadIcons();
  }
  void Show() override {
    if (!FHandle) return;
    if (!IsWindowVisible(FHandle)) MoveOnScreen();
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
    // A DC of its own, painted into at every step: it keeps what the canvas selects into it, so
    // that a step's paint takes no DC from the system's cache and selects no font anew. One
    // window: the memory it holds is one DC's.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = &FormPeer::Procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    for (auto [icon, metric] :
         {std::pair{&wc.hIcon, SM_CXICON}, std::pair{&wc.hIconSm, SM_CXSMICON}})
      *icon = static_cast<HICON>(LoadImageW(wc.hInstance, L"MAINICON", IMAGE_ICON,
                                            GetSystemMetrics(metric), GetSystemMetrics(metric),
                                            LR_DEFAULTCOLOR));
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
    FIconsSet = FHasIcon;
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  // Paints the area, in device pixels, of the client area into `dc`.
  void PaintInto(HDC dc, const std::vector<RECT>& area) const;
  // Makes the back buffer; false if it cannot be made.
  bool EnsureBuffer();
  // Paints the area through the back buffer, tile by tile, onto `dc`.
  void PaintThroughBuffer(HDC dc, std::vector<RECT> area);
  void DpiChanged(UINT dpi, const RECT& suggested);

  TForm& FForm;
  TRect FBounds;
  TFont FFont;
  TBorderIcons FIcons = TBorderIcon::SystemMenu | TBorderIcon::Minimize;
  bool FHasIcon = false;
  bool FIconsSet = false;  // the window holds the icon loaded for it
  UINT FDpi = kDesignDpi;
  HWND FFocus = nullptr;  // the child focused when the window was last deactivated
  BackBuffer FBuffer;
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
  // visible, children left out, with no second call for the update region itself.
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
  if (EnsureBuffer())
    PaintThroughBuffer(dc, std::move(area));
  else
    PaintInto(dc, area);
  EndPaint(FHandle, &paint);
}

bool FormPeer::EnsureBuffer() {
  // A runner's step or a label in one tile; the whole window takes some seventy.
  constexpr int kTileColumns = 128, kTileRows = 64;
  return FBuffer.Ensure(kTileColumns * Scale(), kTileRows * Scale());
}

// Calls `each(at, pieces)` for each stretch [at, at + length) of one axis, between the
// rectangles' edges `low` and `high`, that some rectangle of `area` reaches, with the pieces of
// the rectangles inside it. Each stretch begins at the first coordinate still to be painted, so
// that what nothing needs, as between two lanes, is skipped.
template <typename Each>
void Stretches(const std::vector<RECT>& area, LONG RECT::*low, LONG RECT::*high, LONG length,
               Each each) {
  LONG at = LONG_MAX, end = LONG_MIN;
  for (const RECT& rect : area) {
    at = std::min(at, rect.*low);
    end = std::max(end, rect.*high);
  }
  std::vector<RECT> pieces;
  while (at < end) {
    const LONG stop = at + length;
    pieces.clear();
    LONG next = LONG_MAX;
    for (RECT rect : area) {
      if (rect.*high > stop) next = std::min(next, std::max(rect.*low, stop));
      rect.*low = std::max(rect.*low, at);
      rect.*high = std::min(rect.*high, stop);
      if (rect.top < rect.bottom && rect.left < rect.right) pieces.push_back(rect);
    }
    if (!pieces.empty()) each(at, pieces);
    at = next;
  }
}

void FormPeer::PaintThroughBuffer(HDC dc, std::vector<RECT> area) {
  // Whole design pixels, so that a picture enlarged by the scale is painted whole; the tiles
  // are whole design pixels wide and high.
  const int scale = Scale();
  for (RECT& rect : area) rect = Scaled(Unscaled(rect, scale), scale);
  const LONG rows = FBuffer.Rows() / scale * scale, columns = FBuffer.Columns() / scale * scale;
  if (rows <= 0 || columns <= 0) return;
  HDC buffer = FBuffer.Dc();
  Stretches(area, &RECT::top, &RECT::bottom, rows, [&](LONG top, const std::vector<RECT>& band) {
    Stretches(band, &RECT::left, &RECT::right, columns,
              [&](LONG left, const std::vector<RECT>& tile) {
                // The tile's corner is the buffer's: the form paints at its own coordinates.
                SetViewportOrgEx(buffer, -int(left), -int(top), nullptr);
                PaintInto(buffer, tile);
                SetViewportOrgEx(buffer, 0, 0, nullptr);
                FBuffer.CopyTo(dc, tile, {left, top});
              });
  });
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
  if (!EnsureBuffer()) {
    for (const RECT& rect : area) InvalidateRect(FHandle, &rect, FALSE);
    return;
  }
  // Straight onto the screen, clipped to what is visible of the form outside its buttons. WM_PAINT
  // would come only once the queue is empty, so that under a stream of input a step would show
  // late, or merged with the next: painted here, each step is on the screen at its own moment.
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

std::unique_ptr<TFormPeer> PeerFactory::CreateFormPeer(TForm& form) {
  return std::make_unique<FormPeer>(form);
}

}  // namespace vcl::win32
