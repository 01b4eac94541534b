// What the browser backend's pieces share among themselves.
#pragma once

#include <memory>

#include "vcl/Forms.h"

namespace vcl::web {

// The carried face drawn for the font here, by its file name: the page has no other faces, which
// it was given before the program started. Empty for a font without one: the browser's own.
const char* FaceFile(const TFont& font);
// 0xRRGGBB; system colours as the page's light scheme has them.
std::uint32_t ToRgb(TColor color);

// The platform's half that makes the peers, beside them; the rest of it derives from this.
class PeerFactory : public TPlatform {
 public:
  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) final;
  std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) final;
  std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) final;
};

}  // namespace vcl::web
