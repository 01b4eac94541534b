/*
 * Resolves colours, measures their contrast and holds pictures whose pixels are shared between
 * copies. A non-empty TPicture points to a Data block that is filled at construction or, for the
 * decoding form, on the first call of Pixels; comparing two separate blocks of equal size can
 * trigger that too. FromResource keeps what the platform loaded in a map for later calls.
 */
#include "Graphics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Platform.h"

namespace vcl {

TColor ColorToRGB(TColor color, TPlatform* platform) {
  if (!IsSystemColor(color)) return color;
  // Without a platform, the system's colours of the design's own days: window text is black.
  return platform ? platform->SystemColor(color) : clBlack;
}

namespace {
double Luminance(TColor color) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB curve: channel 10 gives 0.039 and takes the straight part, 11 gives 0.043
    // and takes the power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(RedOf(color)) + 0.7152 * linear(GreenOf(color)) +
         0.0722 * linear(BlueOf(color));
}
}  // namespace

double ContrastRatio(TColor a, TColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor ReadableOn(TColor text, TColor background, TPlatform* platform) {
  const TColor ground = ColorToRGB(background, platform);
  // White on pure green gives 1.05 / 0.7652, about 1.37, and fails; black gives about 15.3 and is
  // chosen. Text that passes is returned as given, a system colour still unresolved.
  if (ContrastRatio(ColorToRGB(text, platform), ground) >= 4.5) return text;
  return ContrastRatio(clBlack, ground) >= ContrastRatio(clWhite, ground) ? clBlack : clWhite;
}

namespace {
void CheckFills(const std::vector<std::uint32_t>& pixels, int width, int height) {
  if (pixels.size() != std::size_t(width) * std::size_t(height))
    throw Exception("A picture's pixels do not fill its size");
}
}  // namespace

TPicture::TPicture(int width, int height, std::vector<std::uint32_t> pixels) {
  if (width <= 0 || height <= 0) return;
  CheckFills(pixels, width, height);
  auto owner = std::make_shared<const std::vector<std::uint32_t>>(std::move(pixels));
  FData = std::make_shared<Data>();
  FData->width = width;
  FData->height = height;
  // Taken from the shared vector, after the move, so the address stays valid as long as the owner
  // lives.
  FData->pixels = owner->data();
  FData->owner = std::move(owner);
}

TPicture::TPicture(int width, int height, const std::uint32_t* pixels,
                   std::shared_ptr<const void> owner) {
  if (width <= 0 || height <= 0) return;
  if (!pixels) throw Exception("A picture's pixels do not fill its size");
  FData = std::make_shared<Data>();
  FData->width = width;
  FData->height = height;
  FData->pixels = pixels;
  FData->owner = std::move(owner);
}

TPicture::TPicture(int width, int height, std::function<std::vector<std::uint32_t>()> decode,
                   std::shared_ptr<const void> native) {
  if (width <= 0 || height <= 0) return;
  FData = std::make_shared<Data>();
  FData->width = width;
  FData->height = height;
  FData->native = std::move(native);
  FData->decode = std::move(decode);
}

const std::uint32_t* TPicture::Pixels() const {
  if (!FData) return nullptr;
  Data& data = *FData;
  if (data.decode)
    std::call_once(data.decoded, [&data] {
      auto pixels = std::make_shared<const std::vector<std::uint32_t>>(data.decode());
      CheckFills(*pixels, data.width, data.height);
      data.pixels = pixels->data();
      data.owner = std::move(pixels);
    });
  return data.pixels;
}

bool operator==(const TPicture& a, const TPicture& b) {
  if (a.FData == b.FData) return true;
  if (!a.FData || !b.FData) return false;
  // Comes before the pixels: a size mismatch needs no decoding, and std::equal is given no end for
  // b.
  if (a.FData->width != b.FData->width || a.FData->height != b.FData->height) return false;
  const std::size_t count = std::size_t(a.FData->width) * std::size_t(a.FData->height);
  return std::equal(a.Pixels(), a.Pixels() + count, b.Pixels());
}

TPicture TPicture::FromResource(TPlatform* platform, const String& name) {
  // Resources never change: decode each once, and let every holder share its pixels.
  static std::map<String, TPicture> decoded;
  // Looked up before the platform is checked, so a picture already loaded is returned even with a
  // null platform. Failures throw before emplace, so they are not remembered.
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
