// The yardstick of the game's weight: its window written the plain Qt way, with no layer of
// ours, the same pictures, faces, texts, buttons and icon carried the same way and put at the
// design's places (tests/design_table.h) straight on Qt's widgets. Like the probe of the game,
// it says "painted" once its first frame is drawn.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <string_view>

#include "first_paint.h"
#include "tests/design_table.h"

namespace {

QString Carried(const char* file) {
  return QStringLiteral(":/bench/") + QLatin1String(file);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QFontDatabase::addApplicationFont(Carried("LiberationSans-Regular.ttf"));
  QFontDatabase::addApplicationFont(Carried("Blankenburg_UNZ1A.ttf"));

  QWidget window;
  window.setWindowTitle(QString::fromUtf8(design::kCaption));
  window.resize(design::kWindow.Width(), design::kWindow.Height());
  QIcon icon;
  for (const char* file : {"icon-16.png", "icon-24.png", "icon.ico", "icon-48.png", "icon-64.png",
                           "icon-128.png", "icon-256.png"})
    icon.addFile(Carried(file));
  window.setWindowIcon(icon);

  // The two running frames, held as the game's hidden images hold them.
  const QPixmap frameA(Carried("runner-a.bmp")), frameB(Carried("runner-b.bmp"));
  for (const design::Designed& d : design::kComponents) {
    const std::string_view name = d.name;
    QWidget* widget = nullptr;
    if (name.starts_with("Image")) {
      auto* image = new QLabel(&window);
      image->setPixmap(QPixmap(Carried(name == "Image6" ? "track.bmp" : "runner-rest.bmp")));
      widget = image;
    } else if (name.starts_with("Label")) {
      widget = new QLabel(QString::fromUtf8(d.caption), &window);
    } else if (name.starts_with("Button") || name.starts_with("BitBtn")) {
      widget = new QPushButton(QString::fromUtf8(d.caption), &window);
    } else {
      continue;  // the hidden frames above, and the finish line's hidden panel
    }
    if (d.face) {
      QFont font(QString::fromUtf8(d.face));
      font.setPixelSize(d.pixelHeight);
      font.setBold(d.bold);
      widget->setFont(font);
    }
    widget->setGeometry(d.bounds.Left, d.bounds.Top, d.bounds.Width(), d.bounds.Height());
  }
  ReportFirstPaint();
  window.show();
  return application.exec();
}
