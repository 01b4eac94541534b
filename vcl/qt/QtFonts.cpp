// Fonts and colours on Qt: the design's faces, or the free stand-ins the program carries.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <map>

#include "QtInternals.h"

namespace vcl::qt {

namespace {
struct StandIn {
  const char* family;
  const char* file;  // embedded under :/vcl/fonts
  QString registered = {};
};
// Free faces from Debian for the proprietary ones the window was drawn with, close to them in
// width: a blackletter, and a sans-serif with Cyrillic metric-compatible with Arial.
StandIn kStandIns[] = {
    {"Old English Text MT", "Blankenburg_UNZ1A.ttf"},
    {"MS Sans Serif", "LiberationSans-Regular.ttf"},
};

// The family that stands in for `family` here: itself where installed, else a free face
// embedded in the program.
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
}  // namespace

void RegisterEmbeddedFonts() {
  // Must come before the first resolution, which is cached.
  for (auto& entry : kStandIns) {
    if (!entry.registered.isEmpty()) continue;
    int id = QFontDatabase::addApplicationFont(QStringLiteral(":/vcl/fonts/") + entry.file);
    entry.registered = QFontDatabase::applicationFontFamilies(id).value(0);
  }
}

QFont ToQFont(const TFont& font) {
  QFont face(ResolveFontFamily(font.Name));
  face.setPixelSize(font.PixelHeight());
  face.setBold(font.Bold);
  face.setStyleStrategy(QFont::PreferAntialias);
  return face;
}

QColor ToQColor(TColor color) {
  if (color == clWindowText) return QGuiApplication::palette().color(QPalette::WindowText);
  return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

}  // namespace vcl::qt
