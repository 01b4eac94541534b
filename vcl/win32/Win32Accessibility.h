// The form's object for screen readers, made when one first asks for it.
#pragma once

#include <functional>

#include "Win32Internals.h"

namespace vcl::win32 {

class FormAccessibility {
 public:
  FormAccessibility() = default;
  ~FormAccessibility();
  FormAccessibility(const FormAccessibility&) = delete;
  FormAccessibility& operator=(const FormAccessibility&) = delete;

  // The answer to WM_GETOBJECT for the client area; `dpi` gives the window's density.
  LRESULT Answer(HWND window, TForm& form, WPARAM wParam, std::function<UINT()> dpi);
  // Tells screen readers that a label's text changed, if any has asked for the form.
  void TextChanged(HWND window, TGraphicControl& control);

 private:
  void* FObject = nullptr;  // the COM object, which lives as long as its last client holds it
};

}  // namespace vcl::win32
