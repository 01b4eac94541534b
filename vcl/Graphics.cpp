#include "Graphics.h"

#include <algorithm>
#include <map>

#include "Platform.h"

namespace vcl {

TPicture::TPicture(int width, int height, std::vector<std::uint32_t> pixels) {
  if (width <= 0 || height <= 0) return;
  if (pixels.size() != std::size_t(width) * std::size_t(height))
    throw Exception("A picture's pixels do not fill its size");
  FData = std::make_shared<const Data>(Data{width, height, std::move(pixels)});
}

bool operator==(const TPicture& a, const TPicture& b) {
  if (a.FData == b.FData) return true;
  if (!a.FData || !b.FData) return false;
  return a.FData->width == b.FData->width && a.FData->height == b.FData->height &&
         a.FData->pixels == b.FData->pixels;
}

TPicture TPicture::FromResource(TPlatform* platform, const String& name) {
  // Resources never change: decode each once, and let every holder share its pixels.
  static std::map<String, TPicture> decoded;
  if (auto it = decoded.find(name); it != decoded.end()) return it->second;
  if (!platform) throw Exception("Cannot load the picture " + name + " without a platform");
  TPicture picture = platform->LoadPicture(name);
  if (picture.Empty()) throw Exception("Cannot load the picture " + name);
  return decoded.emplace(name, std::move(picture)).first->second;
}

TIcon TIcon::FromResources(std::initializer_list<const char*> names) {
  TIcon icon;
  for (const char* name : names) icon.FNames.emplace_back(name);
  return icon;
}

}  // namespace vcl
