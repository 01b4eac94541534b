// What the Win32 backend's pieces share among themselves.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Win32Backend.h"
#include "Win32Dpi.h"
#include "vcl/Forms.h"

namespace vcl::win32 {

// UTF-8, as the layer keeps its text, as the UTF-16 of the W functions.
std::wstring Widen(std::string_view text);

// A face at its device height for the density: the design's height times ScaleOf(dpi); the
// font's stand-in where the system has no family of its name.
HFONT FontHandle(const TFont& font, UINT dpi);
COLORREF ToColorRef(TColor color);

// A resource carried in the executable (RCDATA, by file name); empty if absent.
std::string_view Carried(const String& name);
// Decodes an uncompressed BMP (1, 4, 8, 24 or 32 bits per pixel); empty if it cannot.
TPicture DecodeBmp(std::string_view file);
// The same BMP, carried for as long as the program runs, as a picture that GDI draws from where
// it is: its pixels are decoded only if something reads them. Under Wine the executable's
// resources are read into the process's own memory, so a decoded copy would be the track twice.
TPicture CarriedPicture(std::string_view file);
// A carried picture's native form: the file's header, and its rows, bottom-up, in place.
struct CarriedDib {
  BITMAPINFO info;
  const char* rows;
};

// A picture's rows, as GDI reads a top-down DIB of 32-bit pixels.
inline BITMAPINFO DibOf(int width, int rows) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -rows;  // negative: the first row is the top one
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The window that the clock's wakers post and set their timers to, never shown.
HWND MessageWindow();
// Private messages of the message window; a waker handles its own.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kPostMessage = WM_APP + 2;  // TPlatform::Post's: see Win32Platform.cpp
using MessageHandler = LRESULT (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam);
// Sets or, with a null handler, removes the message's handler. Throws when the table, which holds
// this many messages' handlers, is full.
constexpr std::size_t kMessageHandlers = 4;
void SetMessageHandler(UINT message, MessageHandler handler, void* context);

// The game's message loop (ServeOne) waits on the clocks' timers beside its messages, and serves
// each that is signalled.
using LoopWaitHandler = void (*)(void* context);
void AddLoopWait(HANDLE handle, LoopWaitHandler handler, void* context);
void RemoveLoopWait(HANDLE handle);
// A clock's turn, and the paint of what its events changed.
void ServeClock(LoopWaitHandler handler, void* context);
// What ended a wait of the loop.
enum class Woken { Message, Clock, Timeout, Failed };
// Waits at most `timeout` ms for a message or a clock's timer, and serves the timer that fired.
Woken WaitForLoop(DWORD timeout);
// A wait that stands in for the plain WaitForLoop(INFINITE) while a clock needs it: Wine's
// (Win32Wine.cpp). `queueSeenEmpty`: the queue has just been found empty.
using LoopWaiter = Woken (*)(bool queueSeenEmpty);
void SetLoopWaiter(LoopWaiter waiter);

// Which loop serves the clocks: the game's, as it is about to wait, or one of the system's modal
// loops (a message box, a menu, moving or sizing a window), as it begins inside the game's.
void GameLoopWaits();
void SystemLoopBegins();

// A windowed control's window.
class Win32WindowPeer {
 public:
  virtual ~Win32WindowPeer() = default;
  virtual HWND Handle() const = 0;
};

// The forms' windows, in the order made: the message loop hands each its keyboard.
const std::vector<HWND>& FormWindows();
// Puts on the screen what the events changed on the forms, once the message that ran them has
// been served: one paint for everything a step changed.
void PaintChanged();

// The platform's half that makes the peers, beside them; the rest of it derives from this.
class PeerFactory : public TPlatform {
 public:
  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) final;
  std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) final;
  std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) final;
};

// The clock's waker of the kind asked for, or the one that can be had.
std::unique_ptr<TWaker> MakeWaker(RealClock& clock, Waker waker);

}  // namespace vcl::win32
