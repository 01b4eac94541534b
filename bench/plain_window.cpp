// The yardstick of the game's weight: its window written the plain Qt way, with no layer of
// ours, the same pictures, faces, texts, buttons and icon carried the same way and put at the
// design's places (tests/design_table.h) straight on Qt's widgets: the window at its place with
// its title bar's buttons, labels on their green sized to their text, the hidden panel, the
// first button focused. Its client area is the game's, pixel for pixel. Like the probe of the
// game, it says "painted" once its first frame is drawn.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <string_view>
#include <vector>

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
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMinimizeButtonHint);
  window.move(design::kWindow.Left, design::kWindow.Top);
  window.resize(design::kWindow.Width(), design::kWindow.Height());
  QIcon icon;
  for (const char* file : {"icon-16.png", "icon-24.png", "icon.ico", "icon-48.png", "icon-64.png",
                           "icon-128.png", "icon-256.png"})
    icon.addFile(Carried(file));
  window.setWindowIcon(icon);

  // The two running frames, held as the game's hidden images hold them.
  const QPixmap frameA(Carried("runner-a.bmp")), frameB(Carried("runner-b.bmp"));
  QPalette labelColours = window.palette();
  labelColours.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));  // the design's money green
  std::vector<QPushButton*> tabOrder;
  for (const design::Designed& d : design::kComponents) {
    const std::string_view name = d.name;
    QWidget* widget = nullptr;
    QLabel* label = nullptr;
    if (name.starts_with("Image")) {
      auto* image = new QLabel(&window);
      image->setPixmap(QPixmap(Carried(name == "Image6" ? "track.bmp" : "runner-rest.bmp")));
      widget = image;
    } else if (name.starts_with("Label")) {
      widget = label = new QLabel(QString::fromUtf8(d.caption), &window);
      label->setAutoFillBackground(true);
      label->setPalette(labelColours);
    } else if (name.starts_with("Button") || name.starts_with("BitBtn")) {
      auto* button = new QPushButton(QString::fromUtf8(d.caption), &window);
      button->setAutoDefault(true);
      tabOrder.push_back(button);
      widget = button;
    } else if (name.starts_with("Panel")) {
      auto* panel = new QFrame(&window);  // the finish line, never shown
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      widget = panel;
    } else {
      continue;  // the hidden frames above
    }
    if (d.face) {
      QFont font(QString::fromUtf8(d.face));
      font.setPixelSize(d.pixelHeight);
      font.setBold(d.bold);
      font.setStyleStrategy(QFont::PreferAntialias);
      widget->setFont(font);
    }
    widget->setGeometry(d.bounds.Left, d.bounds.Top, d.bounds.Width(), d.bounds.Height());
    if (label)  // labels fit their text's advance and line
      label->resize(label->fontMetrics().horizontalAdvance(label->text()),
                    label->fontMetrics().height());
    widget->setVisible(d.visible);
  }
  for (std::size_t i = 1; i < tabOrder.size(); ++i)
    QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
  tabOrder.front()->setFocus();
  ReportFirstPaint();
  window.show();
  return application.exec();
}
