// PNG files through the system's codecs, for the harness alone: the game links no codec.
#pragma once

#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace vcl::win32 {

String EncodePng(const TPicture& picture);
// Empty for bytes that are no PNG.
TPicture DecodePng(const String& bytes);

}  // namespace vcl::win32
