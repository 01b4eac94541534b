#include "Graphics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <map>

namespace vcl {

QColor ToQColor(TColor color) {
  if (color == clWindowText) return QGuiApplication::palette().color(QPalette::WindowText);
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

namespace {
struct StandIn {
  const char* family;
  const char* file;  // embedded under :/vcl/fonts
  QString registered = {};
};
// Free faces from Debian for the proprietary ones the window was drawn with, close to them in
// width: a
// blackletter, and a sans-serif with Cyrillic metric-compatible with Arial.
StandIn kStandIns[] = {
    {"Old English Text MT", "Blankenburg_UNZ1A.ttf"},
    {"MS Sans Serif", "LiberationSans-Regular.ttf"},
};
}  // namespace

QString ResolveFontFamily(const String& family) {
  // Asking the font database is slow, and labels ask on every paint.
  static std::map<String, QString> resolved;
  if (auto it = resolved.find(family); it != resolved.end()) return it->second;
  QString name = QString::fromStdString(family);
  if (!QFontDatabase::hasFamily(name)) {
    for (const auto& entry : kStandIns)
      if (family == entry.family && !entry.registered.isEmpty()) name = entry.registered;
  }
  return resolved.emplace(family, name).first->second;
}

void RegisterEmbeddedFonts() {
  // Must come before the first resolution, which is cached.
  for (auto& entry : kStandIns) {
    if (!entry.registered.isEmpty()) continue;
    int id = QFontDatabase::addApplicationFont(QStringLiteral(":/vcl/fonts/") + entry.file);
    entry.registered = QFontDatabase::applicationFontFamilies(id).value(0);
  }
}

QFont TFont::ToQFont() const {
  QFont font(ResolveFontFamily(Name));
  font.setPixelSize(Height < 0 ? -Height : (Height > 0 ? Height : 11));
  font.setBold(Bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

TPicture::TPicture(QImage image) : FImage(std::move(image)) {
  // One pixel format for every picture keeps painting on the fast path.
  if (!FImage.isNull() && FImage.format() != QImage::Format_RGB32)
    FImage = FImage.convertToFormat(QImage::Format_RGB32);
}

TPicture TPicture::FromResource(const String& path) {
  // Resources never change: decode each once, and let every holder share its pixels.
  static std::map<String, TPicture> decoded;
  auto it = decoded.find(path);
  if (it != decoded.end()) return it->second;
  QImage image(QString::fromStdString(path));
  if (image.isNull()) throw Exception("Cannot load the picture " + path);
  return decoded.emplace(path, TPicture(std::move(image))).first->second;
}

TIcon TIcon::FromResources(std::initializer_list<const char*> paths) {
  TIcon icon;
  for (const char* path : paths) icon.FIcon.addFile(QString::fromUtf8(path));
  return icon;
}

}  // namespace vcl
