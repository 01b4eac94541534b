// Fonts and colours on Qt: the design's faces, or the free stand-ins the program carries.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <map>
#include <utility>

#include "QtInternals.h"

namespace vcl::qt {

namespace {

// The family a carried face's file holds once Qt knows it, by file; empty if it cannot be had.
QString Registered(const char* file) {
  static std::map<String, QString> registered;
  if (auto it = registered.find(file); it != registered.end()) return it->second;
  int id = QFontDatabase::addApplicationFont(QStringLiteral(":/vcl/fonts/") + file);
  return registered.emplace(file, QFontDatabase::applicationFontFamilies(id).value(0))
      .first->second;
}

// The family drawn for the font here: its own where installed, else its stand-in, carried in the
// program and made known to Qt when first needed.
QString ResolveFontFamily(const TFont& font) {
  // Asking the font database is slow, and labels ask on every paint.
  static std::map<std::pair<String, const TFaceStandIn*>, QString> resolved;
  const std::pair key{font.Name, font.StandIn};
  if (auto it = resolved.find(key); it != resolved.end()) return it->second;
  QString name = QString::fromStdString(font.Name);
  if (font.StandIn && !QFontDatabase::hasFamily(name)) {
    if (QString standIn = Registered(font.StandIn->File); !standIn.isEmpty()) name = standIn;
  }
  return resolved.emplace(key, name).first->second;
}

}  // namespace

QFont ToQFont(const TFont& font) {
  QFont face(ResolveFontFamily(font));
  face.setPixelSize(font.PixelHeight());
  face.setBold(font.Bold);
  face.setStyleStrategy(QFont::PreferAntialias);
  return face;
}

TColor ThemeColor(TColor) {
  // The one system colour that the layer names, clWindowText, is the palette's window text.
  const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
  return ColorOf(color.red(), color.green(), color.blue());
}

QColor ToQColor(TColor color) {
  const TColor rgb = IsSystemColor(color) ? ThemeColor(color) : color;
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

}  // namespace vcl::qt
