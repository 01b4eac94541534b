// The platform on the Win32 API: what vcl/Platform.h asks for.
#include "Win32Internals.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

#include <functional>
#include <memory>
#include <utility>

#include "vcl/Dispatch.h"
#include "vcl/TextExtents.h"

namespace vcl::win32 {

namespace {

class Win32Platform : public TPlatform {
 public:
  Win32Platform() {
    // The buttons' look of common controls 6, which the manifest asks for.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    MessageWindow();
  }

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override { return MakeFormPeer(form); }
  std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) override {
    return MakeButtonPeer(button, parent);
  }
  std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) override {
    return MakePanelPeer(panel, parent);
  }

  // COLORREF is 0x00BBGGRR, as TColor's own colours are.
  TColor SystemColor(TColor color) override { return TColor(ToColorRef(color)); }

  // A measure is a memory DC, a font selected and two queries: under Wine calls to its server.
  TSize TextExtent(const TFont& font, const String& text) override {
    const UINT dpi = TextDpi();
    return FExtents.Get(font, text, int(dpi), [&] {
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
    });
  }

  TPicture LoadPicture(const String& name) override { return CarriedPicture(Carried(name)); }

  std::unique_ptr<RealClock> MakeClock() override { return win32::MakeClock(); }

  int Run() override {
    int exitCode = 0;
    while (ServeOne(&exitCode)) {
    }
    return exitCode;
  }

  void ShowError(const String& title, const String& message, TForm* owner) override {
    HWND window = owner ? Handle(*owner) : nullptr;
    if (window && !IsWindow(window)) window = nullptr;
    SystemLoopBegins();
    MessageBoxW(window, Widen(message).c_str(), Widen(title).c_str(), MB_ICONERROR | MB_OK);
  }

  // Windows matches windows to their program by the executable itself.
  void SetDesktopFileName(const String&) override {}

 private:
  TTextExtents FExtents;
};

}  // namespace

}  // namespace vcl::win32

namespace vcl {

std::unique_ptr<TPlatform> MakePlatform(int&, char**, bool offscreen) {
  win32::SetOffscreen(offscreen);
  return std::make_unique<win32::Win32Platform>();
}

}  // namespace vcl
