// The harness on Win32: input through the controls' own messages, the window printed into a
// bitmap, PNG through the system's codecs.
#include "Win32Internals.h"

#include <io.h>

#include <functional>
#include <memory>
#include <vector>

#include "Win32Codec.h"
#include "vcl/Dispatch.h"
#include "vcl/Harness.h"
#include "vcl/StdCtrls.h"

namespace vcl::win32 {

namespace {

class Win32Harness : public THarness {
 public:
  explicit Win32Harness(TPlatform& platform) : FPlatform(platform) {}

  // Through the button's own mouse handling, which ends in BN_CLICKED; nothing else here
  // takes clicks.
  void Press(TWinControl& control) override {
    if (HWND window = Handle(control); window && dynamic_cast<TButton*>(&control))
      SendMessageW(window, BM_CLICK, 0, 0);
  }
  TPicture Render(const TForm& form) override;

  String EncodePng(const TPicture& picture) override { return win32::EncodePng(picture); }
  TPicture DecodePng(const String& bytes) override { return win32::DecodePng(bytes); }

  // An error in it goes to stderr, never into the loop.
  void Post(std::function<void()> action) override {
    FPlatform.Post([action = std::move(action)] { Guarded({}, action); });
  }
  void Terminate(int exitCode) override { PostQuitMessage(exitCode); }
  // Not isatty(), which in msvcrt says 64 of every character device, NUL included: a console
  // is what has a console mode.
  bool IsTerminal(std::FILE* stream) override {
    const intptr_t os = _get_osfhandle(_fileno(stream));
    if (os == -1) return false;
    HANDLE handle = reinterpret_cast<HANDLE>(os);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }

 private:
  TPlatform& FPlatform;
};

TPicture Win32Harness::Render(const TForm& form) {
  HWND window = Handle(form);
  if (!window) return {};
  RECT client;
  GetClientRect(window, &client);
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return {};
  const BITMAPINFO info = DibOf(width, height);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return {};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  // The form paints its whole client area, as the bitmap's extent is its clip box; then the
  // children, bottom first, each drawn by itself at its place.
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    HWND child = *it;
    // A child shown on a form that is not, as offscreen, is drawn as it would be seen.
    if (!(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE)) continue;
    RECT place;
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    const int saved = SaveDC(dc);
    SetViewportOrgEx(dc, place.left, place.top, nullptr);
    IntersectClipRect(dc, 0, 0, place.right - place.left, place.bottom - place.top);
    SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    RestoreDC(dc, saved);
  }
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> copy(pixels, pixels + std::size_t(width) * std::size_t(height));
  for (std::uint32_t& pixel : copy) pixel |= 0xFF000000u;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  return TPicture(width, height, std::move(copy));
}

}  // namespace

}  // namespace vcl::win32

namespace vcl {

std::unique_ptr<THarness> MakeHarness(TPlatform& platform) {
  return std::make_unique<win32::Win32Harness>(platform);
}

}  // namespace vcl
