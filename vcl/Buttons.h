// A push button that may carry a glyph beside its caption.
#pragma once

#include "StdCtrls.h"

namespace vcl {

// Without a glyph, which is all this program uses, it behaves as a TButton.
class TBitBtn : public TButton {
 public:
  using TButton::TButton;
};

}  // namespace vcl
