// The platform on the Win32 API: what vcl/Platform.h asks for.
#include "Win32Internals.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/Dispatch.h"

namespace vcl::win32 {

namespace {

struct Handler {
  UINT message;
  MessageHandler handler;
  void* context;
};
std::array<Handler, 4>& Handlers() {
  static std::array<Handler, 4> handlers{};
  return handlers;
}

LRESULT CALLBACK MessageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  for (const Handler& entry : Handlers())
    if (entry.handler && entry.message == message) {
      // The clock's handlers catch what the events throw; nothing may unwind into the system.
      LRESULT result = 0;
      try {
        result = entry.handler(entry.context, message, wParam, lParam);
      } catch (...) {
      }
      PaintChanged();
      return result;
    }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool IsForm(HWND window) {
  const auto& forms = FormWindows();
  return std::find(forms.begin(), forms.end(), window) != forms.end();
}

class Win32Platform : public TPlatform {
 public:
  Win32Platform() {
    // The buttons' look of common controls 6, which the manifest asks for.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    MessageWindow();
  }

  void Initialize() override { RegisterEmbeddedFonts(); }

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override { return MakeFormPeer(form); }
  std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) override {
    return MakeButtonPeer(button, parent);
  }
  std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) override {
    return MakePanelPeer(panel, parent);
  }

  TSize TextExtent(const TFont& font, const String& text) override {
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
    return {int(size.cx + scale - 1) / scale, int(metrics.tmHeight + scale - 1) / scale};
  }

  TPicture LoadPicture(const String& name) override { return DecodeBmp(Carried(name)); }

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
};

struct LoopWait {
  HANDLE handle;
  LoopWaitHandler handler;
  void* context;
};
std::vector<LoopWait>& LoopWaits() {
  static std::vector<LoopWait> waits;
  return waits;
}
std::vector<LoopMoment*>& LoopMoments() {
  static std::vector<LoopMoment*> moments;
  return moments;
}

}  // namespace

void AddLoopWait(HANDLE handle, LoopWaitHandler handler, void* context) {
  // One handle of the wait is the message queue's.
  if (LoopWaits().size() + 1 >= MAXIMUM_WAIT_OBJECTS) throw EOutOfResources("Too many clocks");
  LoopWaits().push_back({handle, handler, context});
}

void RemoveLoopWait(HANDLE handle) {
  std::erase_if(LoopWaits(), [handle](const LoopWait& wait) { return wait.handle == handle; });
}

void AddLoopMoment(LoopMoment& moment) {
  LoopMoments().push_back(&moment);
}

void RemoveLoopMoment(LoopMoment& moment) {
  std::erase(LoopMoments(), &moment);
}

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The earliest moment that is set, if any.
LoopMoment* NextMoment() {
  LoopMoment* next = nullptr;
  for (LoopMoment* moment : LoopMoments())
    if (moment->at && (!next || *moment->at < *next->at)) next = moment;
  return next;
}

// Sleeps until `at` without a word to Wine's server, to a fraction of a millisecond under Wine,
// where waiting on an address that nothing changes is a futex of the host's; on Windows, to the
// system's tick. Not NtDelayExecution: under Wine it yields first, a whole time slice on a busy
// machine.
void SleepUntil(steady_clock::time_point at) {
  using WaitOnAddress = LONG(WINAPI*)(const volatile void* address, const void* compare,
                                      SIZE_T size, const LARGE_INTEGER* timeout);
  static const auto wait = reinterpret_cast<WaitOnAddress>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlWaitOnAddress")));
  static const LONG unchanging = 0;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(at - steady_clock::now());
    if (left.count() <= 0) return;
    if (!wait) {
      Sleep(DWORD(std::chrono::ceil<milliseconds>(left).count()));
      return;
    }
    LARGE_INTEGER timeout;
    timeout.QuadPart = -LONGLONG((left.count() + 99) / 100);  // relative, in 100 ns units
    const LONG compare = unchanging;
    wait(&unchanging, &compare, sizeof compare, &timeout);
  }
}

// A clock's turn, and the paint of what its events changed.
void Serve(LoopWaitHandler handler, void* context) {
  Guarded([handler, context] { handler(context); });
  PaintChanged();
}

void SleepAndServe(const LoopMoment& moment) {
  SleepUntil(*moment.at);
  Serve(moment.handler, moment.context);
}

}  // namespace

bool ServeOne(int* exitCode) {
  // Whether the queue may hold messages. After a timer's turn it need not be asked: the wait
  // below returns at once for whatever the timer's events posted, one server call fewer.
  static bool mayHoldMessages = true;
  // When the queue was last seen empty.
  static steady_clock::time_point asked{};
  // A moment due within this is slept to, not waited for with the messages: under Wine that
  // saves a timed wait's round trip to the server and the server's own wake-up at its timeout.
  // The queue is looked at on the way if the last look is that old, so input waits that long at
  // the most, far below what a person notices.
  constexpr milliseconds kUnasked{20};
  // How much earlier than the moment the timed wait ends; the rest is slept. Wine's server ends
  // a wait up to a millisecond after its timeout, and then Wine yields the processor, which on a
  // busy machine costs a time slice (3 ms at the most on Linux).
  constexpr milliseconds kEarly{6};

  MSG message;
  if (mayHoldMessages && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      if (exitCode) *exitCode = int(message.wParam);
      return false;
    }
    // Tab, Shift+Tab, Space and Enter among a form's buttons, as in a dialog box.
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && IsForm(root) && IsDialogMessageW(root, &message)) return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
  }
  if (mayHoldMessages) asked = steady_clock::now();
  mayHoldMessages = false;
  PaintChanged();  // what changed outside any message, before the loop waits
  GameLoopWaits();

  LoopMoment* moment = NextMoment();
  if (const auto now = steady_clock::now(); moment && *moment->at - now <= kUnasked) {
    // Near: slept to, after a look at the queue if the last one is that old.
    if (now - asked >= kUnasked) {
      if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD)) {
        mayHoldMessages = true;
        return true;
      }
      asked = now;
    }
    SleepAndServe(*moment);
    return true;
  }
  DWORD timeout = INFINITE;
  if (moment) {
    const auto wait = *moment->at - kEarly - steady_clock::now();
    timeout =
        DWORD(std::clamp<long long>(std::chrono::floor<milliseconds>(wait).count(), 0, 0x7FFFFFFE));
  }
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  const DWORD count = DWORD(LoopWaits().size());
  for (DWORD i = 0; i < count; ++i) handles[i] = LoopWaits()[i].handle;
  const DWORD woken =
      MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  asked = steady_clock::now();
  if (woken == WAIT_TIMEOUT) {
    // Found again: the window procedures that X's events reach inside the wait may have moved
    // it, and one moved far is waited for anew.
    moment = NextMoment();
    if (moment && *moment->at - asked <= kEarly + milliseconds(1)) SleepAndServe(*moment);
  } else if (woken >= WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + count) {
    const LoopWait& wait = LoopWaits()[woken - WAIT_OBJECT_0];
    Serve(wait.handler, wait.context);
  } else if (woken == WAIT_FAILED) {
    if (exitCode) *exitCode = 1;
    return false;
  } else {
    mayHoldMessages = true;
  }
  return true;
}

HWND MessageWindow() {
  static HWND window = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MessageProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VirdalonMessages";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
  }();
  return window;
}

void SetMessageHandler(UINT message, MessageHandler handler, void* context) {
  for (Handler& entry : Handlers())
    if (entry.handler && entry.message == message) {
      entry = {message, handler, context};
      return;
    }
  if (!handler) return;
  for (Handler& entry : Handlers())
    if (!entry.handler) {
      entry = {message, handler, context};
      return;
    }
}

}  // namespace vcl::win32

namespace vcl {

std::unique_ptr<TPlatform> MakePlatform(int&, char**, bool offscreen) {
  win32::SetOffscreen(offscreen);
  return std::make_unique<win32::Win32Platform>();
}

}  // namespace vcl
