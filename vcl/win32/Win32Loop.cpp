// The game's message loop and the hidden window that the clock's wakers post to. This is the
// loop that Windows runs: it waits for its messages and the clocks' timers together, and sleeps
// until one of them comes.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Win32Internals.h"

namespace vcl::win32 {

namespace {

struct Handler {
  UINT message;
  MessageHandler handler;
  void* context;
};
std::array<Handler, kMessageHandlers>& Handlers() {
  static std::array<Handler, kMessageHandlers> handlers{};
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

struct LoopWait {
  HANDLE handle;
  LoopWaitHandler handler;
  void* context;
};
std::vector<LoopWait>& LoopWaits() {
  static std::vector<LoopWait> waits;
  return waits;
}

LoopWaiter& Waiter() {
  static LoopWaiter waiter = nullptr;
  return waiter;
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

void SetLoopWaiter(LoopWaiter waiter) {
  Waiter() = waiter;
}

void ServeClock(LoopWaitHandler handler, void* context) {
  handler(context);  // a wake-up, which throws nothing
  PaintChanged();
}

Woken WaitForLoop(DWORD timeout) {
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  const DWORD count = DWORD(LoopWaits().size());
  for (DWORD i = 0; i < count; ++i) handles[i] = LoopWaits()[i].handle;
  const DWORD woken =
      MsgWaitForMultipleObjectsEx(count, handles, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (woken == WAIT_TIMEOUT) return Woken::Timeout;
  if (woken == WAIT_FAILED) return Woken::Failed;
  if (woken >= WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + count) {
    const LoopWait& wait = LoopWaits()[woken - WAIT_OBJECT_0];
    ServeClock(wait.handler, wait.context);
    return Woken::Clock;
  }
  return Woken::Message;
}

bool ServeOne(int* exitCode) {
  // Whether the queue may hold messages. After a clock's turn it need not be asked: the wait
  // returns at once for whatever the turn posted (MWMO_INPUTAVAILABLE), one system call fewer.
  static bool mayHoldMessages = true;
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
  const bool queueSeenEmpty = std::exchange(mayHoldMessages, false);
  PaintChanged();  // what changed outside any message, before the loop waits
  GameLoopWaits();
  const Woken woken = Waiter() ? Waiter()(queueSeenEmpty) : WaitForLoop(INFINITE);
  if (woken == Woken::Failed) {
    // A loop that cannot wait cannot go on; said, not ended in silence.
    const DWORD error = GetLastError();
    mayHoldMessages = true;
    throw Exception("The message loop cannot wait: Windows error " + std::to_string(error));
  }
  mayHoldMessages = woken == Woken::Message;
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
  // The backend's own messages fill it; one more is a fault of ours, not the system's.
  throw std::logic_error("The message window has no room for another handler");
}

}  // namespace vcl::win32
