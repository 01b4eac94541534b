// Colours, fonts and pictures, as the component framework names them. A backend draws them on
// its platform, through the canvas of Platform.h.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "SysUtils.h"
#include "Types.h"

namespace vcl {

// 0x00BBGGRR, or a system colour with the top bit set.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clWindowText = 0x80000008;

constexpr bool IsSystemColor(TColor color) {
  return (color & 0x80000000u) != 0;
}
constexpr int RedOf(TColor color) {
  return int(color & 0xFF);
}
constexpr int GreenOf(TColor color) {
  return int((color >> 8) & 0xFF);
}
constexpr int BlueOf(TColor color) {
  return int((color >> 16) & 0xFF);
}
constexpr TColor ColorOf(int red, int green, int blue) {
  return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}

class TPlatform;

// The colour as red, green and blue: a system colour as the desktop's theme on `platform` has
// it now.
TColor ColorToRGB(TColor color, TPlatform* platform);
// How far apart two colours of red, green and blue are in lightness, as WCAG measures contrast:
// from 1 to 21.
double ContrastRatio(TColor a, TColor b);
// What text meant to be drawn in `text` on `background` is drawn in there: `text` itself where
// it reads at 4.5:1 or better (WCAG's least for body text), else black or white, whichever
// reads better.
TColor ReadableOn(TColor text, TColor background, TPlatform* platform);

enum class TFontCharset { Default, Ansi };

// A free face carried in the program, drawn where the platform has no family of a font's name.
struct TFaceStandIn {
  const char* File;    // carried in the program under this name
  const char* Family;  // the family the file holds
};

struct TFont {
  String Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels, as a form's design gives it
  bool Bold = false;
  TFontCharset Charset = TFontCharset::Default;
  TColor Color = clWindowText;
  // Drawn where the platform has no family called Name; none: the platform's own choice.
  const TFaceStandIn* StandIn = nullptr;

  // The character height in pixels.
  int PixelHeight() const { return Height < 0 ? -Height : (Height > 0 ? Height : 11); }
  friend bool operator==(const TFont&, const TFont&) = default;
};

// A picture: pixels shared by every copy, compared by their values.
class TPicture {
 public:
  TPicture() = default;
  // `pixels` holds width x height values 0xFFRRGGBB, row by row from the top.
  TPicture(int width, int height, std::vector<std::uint32_t> pixels);
  // The same values where a backend decoded them, kept alive by `owner`: the decoded image is
  // then the picture's pixels, held once.
  TPicture(int width, int height, const std::uint32_t* pixels, std::shared_ptr<const void> owner);
  // A picture that its backend draws from where it is carried, in the backend's own `native`
  // form; `decode` makes its pixels the first time anyone reads them, which a game that only
  // shows it never does.
  TPicture(int width, int height, std::function<std::vector<std::uint32_t>()> decode,
           std::shared_ptr<const void> native);
  // A picture carried inside the program, from the platform, decoded once; raises if it is
  // absent or there is no platform.
  static TPicture FromResource(TPlatform* platform, const String& name);

  int Width() const { return FData ? FData->width : 0; }
  int Height() const { return FData ? FData->height : 0; }
  bool Empty() const { return !FData; }
  // Row by row from the top; null when empty.
  const std::uint32_t* Pixels() const;
  std::uint32_t Pixel(int x, int y) const {
    return Pixels()[std::size_t(y) * std::size_t(FData->width) + std::size_t(x)];
  }
  // The form its backend made it in, if it made one; null otherwise.
  const void* Native() const { return FData ? FData->native.get() : nullptr; }

  friend bool operator==(const TPicture& a, const TPicture& b);

 private:
  struct Data {
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;
    std::shared_ptr<const void> owner;
    std::shared_ptr<const void> native;
    std::function<std::vector<std::uint32_t>()> decode;
    std::once_flag decoded;
  };
  std::shared_ptr<Data> FData;
};

// An icon, as the pictures carried in the program that draw it at its several sizes.
class TIcon {
 public:
  TIcon() = default;
  static TIcon FromResources(std::initializer_list<const char*> names);
  const std::vector<String>& Names() const { return FNames; }

 private:
  std::vector<String> FNames;
};

}  // namespace vcl
