// Colours, fonts and pictures, as the component framework names them.
#pragma once

#include <QFont>
#include <QIcon>
#include <QImage>
#include <cstdint>

#include "SysUtils.h"

namespace vcl {

// 0x00BBGGRR, or a system colour with the top bit set.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clWindowText = 0x80000008;

QColor ToQColor(TColor color);

enum class TFontCharset { Default, Ansi };

struct TFont {
  String Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels, as a form's design gives it
  bool Bold = false;
  TFontCharset Charset = TFontCharset::Default;
  TColor Color = clWindowText;

  QFont ToQFont() const;
};

// The family that stands in for `family` here: itself where installed, else a free face
// embedded in the program.
QString ResolveFontFamily(const String& family);
// Makes the embedded stand-in faces known to Qt; needs a QGuiApplication.
void RegisterEmbeddedFonts();

// A picture, copied by value (Qt shares the pixels until one side changes).
class TPicture {
 public:
  TPicture() = default;
  explicit TPicture(QImage image);
  // Reads a picture carried inside the program (a Qt resource path); raises if it is absent.
  static TPicture FromResource(const String& path);

  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }
  bool Empty() const { return FImage.isNull(); }
  const QImage& Image() const { return FImage; }

  friend bool operator==(const TPicture& a, const TPicture& b) { return a.FImage == b.FImage; }

 private:
  QImage FImage;
};

// An icon drawn at several sizes, carried inside the program as Qt resources.
class TIcon {
 public:
  TIcon() = default;
  static TIcon FromResources(std::initializer_list<const char*> paths);
  const QIcon& Icon() const { return FIcon; }

 private:
  QIcon FIcon;
};

}  // namespace vcl
