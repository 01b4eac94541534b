// The platform on the Win32 API: what vcl/Platform.h asks for.
#include "Win32Internals.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace vcl::win32 {

namespace {

class Win32Platform : public PeerFactory {
 public:
  Win32Platform() {
    // The buttons' look of common controls 6, which the manifest asks for.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    MessageWindow();
    SetMessageHandler(kPostMessage, &RunPosted, nullptr);
  }

  // COLORREF is 0x00BBGGRR, as TColor's own colours are.
  TColor SystemColor(TColor color) override { return TColor(ToColorRef(color)); }

  TSize MeasureText(const TFont& font, const String& text) override {
    const UINT dpi = TextDpi();
    const int scale = ScaleOf(dpi);
    const std::wstring wide = Widen(text);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontHandle(font, dpi));
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    // In design pixels: what the text covers at the scale it is drawn at.
    return TSize{int(size.cx + scale - 1) / scale, int(metrics.tmHeight + scale - 1) / scale};
  }
  // Text is drawn at the main form's density, which a move to another screen changes.
  int TextResolution() override { return int(TextDpi()); }

  TPicture LoadPicture(const String& name) override { return CarriedPicture(Carried(name)); }

  std::unique_ptr<TWaker> MakeWaker(RealClock& clock) override {
    return win32::MakeWaker(clock, Waker::Best);
  }

  int Run() override {
    int exitCode = 0;
    while (ServeOne(&exitCode)) {
    }
    return exitCode;
  }

  void Post(std::function<void()> action) override {
    auto* posted = new std::function<void()>(std::move(action));
    if (!PostMessageW(MessageWindow(), kPostMessage, 0, reinterpret_cast<LPARAM>(posted))) {
      delete posted;
      throw Exception("Cannot post to the message loop");
    }
  }

  void ShowError(const String& title, const String& message, TForm* owner) override {
    HWND window = owner ? Handle(*owner) : nullptr;
    if (window && !IsWindow(window)) window = nullptr;
    SystemLoopBegins();
    if (!MessageBoxW(window, Widen(message).c_str(), Widen(title).c_str(), MB_ICONERROR | MB_OK))
      // No box could be shown (no desktop to show it on): the words are not lost.
      std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  }

  // Windows matches windows to their program by the executable itself.
  void SetDesktopFileName(const String&) override {}

 private:
  // Runs what Post() queued, its lParam a std::function<void()>* to run and delete.
  static LRESULT RunPosted(void*, UINT, WPARAM, LPARAM lParam) {
    std::unique_ptr<std::function<void()>> posted(reinterpret_cast<std::function<void()>*>(lParam));
    (*posted)();
    return 0;
  }
};

}  // namespace

}  // namespace vcl::win32

namespace vcl {

std::unique_ptr<TPlatform> MakePlatform(int&, char**, bool offscreen) {
  win32::SetOffscreen(offscreen);
  return std::make_unique<win32::Win32Platform>();
}

}  // namespace vcl
