// The yardstick of the Windows game's weight: its window written the plain Win32 way, with no
// layer of ours. The same carried pictures and faces (RCDATA resources by file name), the same
// icon and manifest, the same texts and two buttons at the design's places
// (tests/design_table.h): the pictures made into bitmaps by GDI straight from the carried BMP
// files, one WM_PAINT that draws the track, the runners and the labels, and the system's own
// buttons. Nothing races: it is the window the game shows before its first press.
#include <windows.h>

// After <windows.h>, which it needs.
#include <commctrl.h>

#include <string>
#include <string_view>

#include "tests/design_table.h"

namespace {

constexpr COLORREF kMoneyGreen = RGB(192, 220, 192);  // the labels' ground

// The view points straight into the module's resource memory: nothing is copied or freed, and it
// stays valid while the program runs. A resource that is not found gives an empty view, which both
// callers test for.
std::string_view Carried(const wchar_t* name) {
  HRSRC found = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return {static_cast<const char*>(bytes), SizeofResource(nullptr, found)};
}

// A carried .bmp file as a bitmap compatible with the screen.
HBITMAP LoadBmp(const wchar_t* name) {
  const std::string_view file = Carried(name);
  // Both headers must fit before their fields are read; an empty view stops here too. Blit skips
  // the null bitmap that results.
  if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
  const auto* header = reinterpret_cast<const BITMAPFILEHEADER*>(file.data());
  const auto* info = reinterpret_cast<const BITMAPINFO*>(file.data() + sizeof(BITMAPFILEHEADER));
  HDC screen = GetDC(nullptr);
  // bfOffBits counts from the start of the file, so it is added to file.data() and not to the info
  // header. The screen's DC decides the bitmap's colour format.
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                  file.data() + header->bfOffBits, info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// The font is registered for this process only, under the face name inside the file. It must
// happen before MakeFont asks for that name, or GDI picks a substitute.
void AddCarriedFont(const wchar_t* name) {
  const std::string_view file = Carried(name);
  DWORD faces = 0;
  if (!file.empty())
    AddFontMemResourceEx(const_cast<char*>(file.data()), DWORD(file.size()), nullptr, &faces);
}

std::wstring Widen(const char* text) {
  // With -1 the length includes the terminator: "abc" gives 4 and a string of 3, and the second
  // call writes its terminator over the string's own. Empty text gives 1 and a failure 0, both
  // returning an empty string.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(std::size_t(length > 0 ? length - 1 : 0), L'\0');
  if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  return wide;
}

HFONT MakeFont(const design::Designed& d) {
  const bool ansi = std::string_view(d.face) == "Blankenburg_UNZ1A";
  // A negative height asks for the height of the characters, without the internal leading: a
  // pixelHeight of 16 is passed as -16. d.face must not be null, since it is read as a C string.
  return CreateFontW(-d.pixelHeight, 0, 0, 0, d.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     ansi ? ANSI_CHARSET : DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                     ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(d.face).c_str());
}

struct Label {
  RECT bounds;
  std::wstring text;
  HFONT font;
};

// Filled by WinMain before the window is shown, then read by Paint and Procedure. The array sizes
// are limits on the design table: at most five runner images and ten labels, as the filling loop
// does not check.
struct Window {
  HBITMAP track = nullptr, rest = nullptr, frameA = nullptr, frameB = nullptr;
  POINT runners[5]{};
  int runnerCount = 0;
  Label labels[10]{};
  int labelCount = 0;
  HWND exit = nullptr;
};
Window window;

void Blit(HDC dc, HDC source, HBITMAP bitmap, int x, int y) {
  BITMAP size;
  if (!bitmap || !GetObjectW(bitmap, sizeof size, &size)) return;
  // The old bitmap is put back because a bitmap can be selected into only one DC at a time, and
  // the source DC is deleted after the last picture.
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
}

void Paint(HWND handle) {
  PAINTSTRUCT paint;
  // BeginPaint also marks the window as up to date; without it Windows would go on sending
  // WM_PAINT. What follows is drawn back to front: track, runners, labels.
  HDC dc = BeginPaint(handle, &paint);
  HDC source = CreateCompatibleDC(dc);
  Blit(dc, source, window.track, 0, 0);
  for (int i = 0; i < window.runnerCount; ++i)
    Blit(dc, source, window.rest, window.runners[i].x, window.runners[i].y);
  DeleteDC(source);
  SetBkColor(dc, kMoneyGreen);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (int i = 0; i < window.labelCount; ++i) {
    const Label& label = window.labels[i];
    HGDIOBJ old = SelectObject(dc, label.font);
    // ETO_OPAQUE fills the bounds with the background colour set above, so each label brings its
    // own ground and needs no separate fill.
    ExtTextOutW(dc, label.bounds.left, label.bounds.top, ETO_OPAQUE | ETO_CLIPPED, &label.bounds,
                label.text.c_str(), UINT(label.text.size()), nullptr);
    SelectObject(dc, old);
  }
  EndPaint(handle, &paint);
}

LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the track covers the client area
    case WM_PAINT:
      Paint(handle);
      return 0;
    case WM_COMMAND:
      // Both buttons are created with a null identifier, so the control's handle in lParam tells
      // them apart. A click on the other button does nothing.
      if (reinterpret_cast<HWND>(lParam) == window.exit && HIWORD(wParam) == BN_CLICKED)
        DestroyWindow(handle);
      return 0;
    case WM_DESTROY:
      // This makes GetMessageW return 0, which ends the loop in WinMain; the 0 passed here becomes
      // the exit code.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(handle, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  AddCarriedFont(L"LiberationSans-Regular.ttf");
  AddCarriedFont(L"Blankenburg_UNZ1A.ttf");

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon =
      static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  wc.lpszClassName = L"PlainVirdalon";
  RegisterClassExW(&wc);

  // WS_CLIPCHILDREN keeps the parent's drawing of the track off the buttons.
  constexpr DWORD style =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
  RECT frame{0, 0, design::kWindow.Width(), design::kWindow.Height()};
  // Grows the client size to the outer size CreateWindowExW expects. The left and top go negative,
  // hence the differences: borders of 8 pixels turn 0..600 into -8..608, a width of 616.
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND handle = CreateWindowExW(0, wc.lpszClassName, Widen(design::kCaption).c_str(), style,
                                design::kWindow.Left, design::kWindow.Top, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (!handle) return 1;

  // The two running frames, held as the game's hidden images hold them.
  window.track = LoadBmp(L"track.bmp");
  window.rest = LoadBmp(L"runner-rest.bmp");
  window.frameA = LoadBmp(L"runner-a.bmp");
  window.frameB = LoadBmp(L"runner-b.bmp");

  HWND first = nullptr;
  HDC screen = GetDC(handle);
  for (const design::Designed& d : design::kComponents) {
    const std::string_view name = d.name;
    const vcl::TRect& b = d.bounds;
    // Image6 is the track, which Paint draws at the client area's origin, so only the other images
    // give runner positions.
    if (name.starts_with("Image") && name != "Image6") {
      window.runners[window.runnerCount++] = {b.Left, b.Top};
    } else if (name.starts_with("Label")) {
      // Sized to its text, as the design's labels are.
      Label& label = window.labels[window.labelCount++];
      label.text = Widen(d.caption);
      label.font = MakeFont(d);
      // Text is measured in whichever font the DC holds, so the label's own font has to be
      // selected first.
      HGDIOBJ old = SelectObject(screen, label.font);
      SIZE size{0, 0};
      GetTextExtentPoint32W(screen, label.text.c_str(), int(label.text.size()), &size);
      TEXTMETRICW metrics{};
      GetTextMetricsW(screen, &metrics);
      SelectObject(screen, old);
      // The width comes from the text and the height from the font: at 184, 448, a text 30 wide in
      // a font 18 high ends at 214, 466. An empty caption has no width but keeps its height.
      label.bounds = {b.Left, b.Top, b.Left + size.cx, b.Top + metrics.tmHeight};
    } else if (name.starts_with("Button") || name.starts_with("BitBtn")) {
      // first is still null for the first button in the table, which therefore becomes the default
      // one and later gets the focus.
      HWND button = CreateWindowExW(
          0, L"BUTTON", Widen(d.caption).c_str(),
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | (first ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON), b.Left,
          b.Top, b.Width(), b.Height(), handle, nullptr, instance, nullptr);
      // The button uses the font without owning it, so the font has to last as long as the button
      // does.
      SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(MakeFont(d)), FALSE);
      if (!first) first = button;
      if (name.starts_with("BitBtn")) window.exit = button;
    }
  }
  ReleaseDC(handle, screen);

  ShowWindow(handle, show);
  // Sends WM_PAINT at once instead of leaving it to the loop, so everything Paint reads must be in
  // place by now.
  UpdateWindow(handle);
  // Follows ShowWindow, because activating the window gives the focus to the window itself.
  if (first) SetFocus(first);
  MSG message;
  // The test is for more than 0 because GetMessageW returns -1 on an error, which would otherwise
  // count as true.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Handles Tab, the arrows and Enter among the buttons. A message it has taken is already
    // processed and must not be dispatched again.
    if (IsDialogMessageW(handle, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return int(message.wParam);
}
