// The yardstick of the Windows game's weight: its window written the plain Win32 way, with no
// layer of ours. The same carried pictures and faces (RCDATA resources by file name), the same
// icon and manifest, the same texts and two buttons at the design's places
// (tests/design_table.h): the pictures made into bitmaps by GDI straight from the carried BMP
// files, one WM_PAINT that draws the track, the runners and the labels, and the system's own
// buttons. Without arguments nothing races: it is the window the game shows before its first
// press. With --races N, the floor of a race's CPU: once shown it meets the moments of N of the
// game's races (race_moments.h), each in a wake-up of its own on a high-resolution waitable
// timer in its message loop, as the game's clock wakes, and repaints each runner's strip and
// each place the plain Win32 way; with --wake-only as well it wakes and does nothing more. It
// prints "pass idle begins" and "pass idle ends" around the races, where bench/wine-bench.sh
// reads its CPU, as it does the game's.
#include <windows.h>

// After <windows.h>, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "race_moments.h"
#include "tests/design_table.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION  // since Windows 10 1803; older headers lack it
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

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

struct Window {
  HBITMAP track = nullptr, rest = nullptr, frameA = nullptr, frameB = nullptr;
  POINT runners[5]{};
  HBITMAP shown[5]{};  // each runner's picture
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
  HDC dc = BeginPaint(handle, &paint);
  HDC source = CreateCompatibleDC(dc);
  // The track where it needs painting, then each runner over it.
  const RECT& area = paint.rcPaint;
  HGDIOBJ before = SelectObject(source, window.track);
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, area.left,
         area.top, SRCCOPY);
  SelectObject(source, before);
  // What meets the area, as a Win32 program paints: the runners and labels elsewhere are left.
  auto meets = [&area](const RECT& rect) {
    RECT common;
    return IntersectRect(&common, &rect, &area) != FALSE;
  };
  for (int i = 0; i < window.runnerCount; ++i) {
    const POINT at = window.runners[i];
    if (meets(RECT{at.x, at.y, at.x + 48, at.y + 48}))
      Blit(dc, source, window.shown[i], at.x, at.y);
  }
  DeleteDC(source);
  SetBkColor(dc, kMoneyGreen);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (int i = 0; i < window.labelCount; ++i) {
    const Label& label = window.labels[i];
    if (!meets(label.bounds)) continue;
    HGDIOBJ old = SelectObject(dc, label.font);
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

// A runner moved to `left` with `picture`: the strip that it leaves and covers repainted.
void MoveRunner(HWND handle, int lane, int left, HBITMAP picture) {
  POINT& at = window.runners[lane];
  RECT strip{std::min<LONG>(at.x, left), at.y, std::max<LONG>(at.x, left) + 48, at.y + 48};
  at.x = left;
  window.shown[lane] = picture;
  InvalidateRect(handle, &strip, FALSE);
}

void ShowPlace(HWND handle, int lane, const std::string& place) {
  Label& label = window.labels[lane];  // the place labels come first in the design
  InvalidateRect(handle, &label.bounds, FALSE);
  label.text.assign(place.begin(), place.end());
  HDC dc = GetDC(handle);
  HGDIOBJ old = SelectObject(dc, label.font);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, label.text.c_str(), int(label.text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(handle, dc);
  label.bounds.right = label.bounds.left + size.cx;
  InvalidateRect(handle, &label.bounds, FALSE);
}

void Mark(const char* what) {
  std::printf("pass idle %s\n", what);
  std::fflush(stdout);
}

// The races of --races: the moments met on a waitable timer in the message loop, until the
// window is closed after the last; returns the program's exit status.
int Race(HWND handle, int races, bool wakeOnly) {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  const std::vector<bench::RaceMoment> moments = bench::RaceMoments(races);
  using Clock = std::chrono::steady_clock;
  // Half a second for the start-up's last work to settle first.
  Clock::time_point start = Clock::now() + std::chrono::milliseconds(500);
  std::size_t next = 0;
  bool begun = false;
  auto arm = [&](Clock::time_point due) {
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - Clock::now());
    LARGE_INTEGER relative;
    relative.QuadPart = -std::max<LONGLONG>(0, LONGLONG(wait.count() / 100));
    SetWaitableTimer(timer, &relative, 0, nullptr, nullptr, FALSE);
  };
  arm(start);
  MSG message;
  for (;;) {
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) {
      if (!begun) {
        begun = true;
        Mark("begins");
        start = Clock::now();
      } else {
        const bench::RaceMoment& moment = moments[next++];
        if (!wakeOnly) {
          if (moment.press)
            for (int lane = 0; lane < window.runnerCount; ++lane)
              MoveRunner(handle, lane, 72, window.shown[lane]);
          for (const model::Step& step : moment.steps) {
            MoveRunner(handle, step.lane - 1, step.left,
                       step.frame == 'A' ? window.frameA : window.frameB);
            if (!step.place.empty()) ShowPlace(handle, step.lane - 1, step.place);
          }
          UpdateWindow(handle);  // painted in this wake-up, as the game paints each moment
        }
        if (next == moments.size()) {
          Mark("ends");
          DestroyWindow(handle);
        }
      }
      if (next < moments.size()) arm(start + std::chrono::milliseconds(moments[next].at));
    }
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        CloseHandle(timer);
        return int(message.wParam);
      }
      if (IsDialogMessageW(handle, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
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

  constexpr DWORD style =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
  RECT frame{0, 0, design::kWindow.Width(), design::kWindow.Height()};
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
    if (name.starts_with("Image") && name != "Image6") {
      window.shown[window.runnerCount] = window.rest;
      window.runners[window.runnerCount++] = {b.Left, b.Top};
    } else if (name.starts_with("Label")) {
      // Sized to its text, as the design's labels are.
      Label& label = window.labels[window.labelCount++];
      label.text = Widen(d.caption);
      label.font = MakeFont(d);
      HGDIOBJ old = SelectObject(screen, label.font);
      SIZE size{0, 0};
      GetTextExtentPoint32W(screen, label.text.c_str(), int(label.text.size()), &size);
      TEXTMETRICW metrics{};
      GetTextMetricsW(screen, &metrics);
      SelectObject(screen, old);
      label.bounds = {b.Left, b.Top, b.Left + size.cx, b.Top + metrics.tmHeight};
    } else if (name.starts_with("Button") || name.starts_with("BitBtn")) {
      HWND button = CreateWindowExW(
          0, L"BUTTON", Widen(d.caption).c_str(),
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | (first ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON), b.Left,
          b.Top, b.Width(), b.Height(), handle, nullptr, instance, nullptr);
      SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(MakeFont(d)), FALSE);
      if (!first) first = button;
      if (name.starts_with("BitBtn")) window.exit = button;
    }
  }
  ReleaseDC(handle, screen);

  ShowWindow(handle, show);
  UpdateWindow(handle);
  if (first) SetFocus(first);
  int races = 0;
  bool wakeOnly = false;
  for (int i = 1; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--races") == 0 && i + 1 < __argc)
      races = std::max(1, std::atoi(__argv[++i]));
    else if (std::strcmp(__argv[i], "--wake-only") == 0)
      wakeOnly = true;
  }
  if (races > 0) return Race(handle, races, wakeOnly);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(handle, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return int(message.wParam);
}
