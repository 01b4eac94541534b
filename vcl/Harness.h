// What tests, tools and the bench may ask of a backend beyond what the game needs (Platform.h):
// to drive the program as a person would and to keep what it shows. Optional: a backend that
// has it gives it in a library of its own, vcl::harness, which the game's executables do not
// link (they carry no PNG codec). race-sim, the bench and the window suites are built only
// where there is one; the browser's backend has none, and its page is driven by the browser.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include "Graphics.h"
#include "SysUtils.h"

namespace vcl {

class TForm;
class TPlatform;
class TWinControl;

class THarness {
 public:
  virtual ~THarness() = default;

  // Clicks the control with the mouse, through the platform's own input, as a person would:
  // it ends in the control's own Click() where the control takes clicks.
  virtual void Press(TWinControl& control) = 0;
  // The form's client area as it now stands, drawn afresh, in device pixels; empty without a
  // window.
  virtual TPicture Render(const TForm& form) = 0;

  // The picture as the bytes of a PNG file, and back; bytes that are no PNG give an empty
  // picture.
  virtual String EncodePng(const TPicture& picture) = 0;
  virtual TPicture DecodePng(const String& bytes) = 0;

  // Runs `action` from the message loop, once what is already waiting has been handled; an
  // error in it goes to stderr, never into the loop: the components it drives show their own.
  virtual void Post(std::function<void()> action) = 0;
  // Ends the message loop that the platform's Run() runs, with `exitCode`.
  virtual void Terminate(int exitCode) = 0;

  // Whether `stream` is a terminal that shows a line redrawn in place ("\r", and ESC [K to
  // clear the rest): on Windows a console, whose handling of such sequences this turns on.
  // Never a file, a pipe or the null device.
  virtual bool IsTerminal(std::FILE* stream) = 0;
};

// The harness of the platform the program runs on, made by the backend it is linked with.
std::unique_ptr<THarness> MakeHarness(TPlatform& platform);

}  // namespace vcl
