#include "Graphics.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace vcl {

QColor ToQColor(TColor color) {
  if (color == clWindowText) return QGuiApplication::palette().color(QPalette::WindowText);
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

namespace {
struct StandIn {
  const char* family;
  const char* standIn;
};
// Free faces from Debian, embedded at build time, for the design's proprietary ones.
constexpr StandIn kStandIns[] = {
    {"Old English Text MT", "Blankenburg"},
    {"MS Sans Serif", "DejaVu Sans"},
};
}  // namespace

QString ResolveFontFamily(const String& family) {
  QString name = QString::fromStdString(family);
  if (QFontDatabase::hasFamily(name)) return name;
  for (const auto& entry : kStandIns)
    if (family == entry.family) return QString::fromLatin1(entry.standIn);
  return name;
}

void RegisterEmbeddedFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  QDirIterator it(":/vcl/fonts", QDir::Files);
  while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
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
  QImage image(QString::fromStdString(path));
  if (image.isNull()) throw Exception("Cannot load the picture " + path);
  return TPicture(std::move(image));
}

}  // namespace vcl
