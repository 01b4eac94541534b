// The yardstick of the game's weight: its window written the plain Qt way, with no layer of
// ours, the same pictures, faces, texts, buttons and icon carried the same way and put at the
// design's places (tests/design_table.h) straight on Qt's widgets: the window at its place with
// its title bar's buttons, labels on their green sized to their text, the hidden panel, the
// first button focused. Its client area is the game's, pixel for pixel. Like the probe of the
// game, it says "painted" once its first frame is drawn. With --races N, the floor of a race's
// painting: it then meets the moments of N of the game's races, each runner moved and given its
// next frame and each place shown the plain Qt way, and prints its CPU over them
// (floor_races.h).
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string_view>
#include <vector>

#include "first_paint.h"
#include "floor_races.h"
#include "tests/design_table.h"

namespace {

QString Carried(const char* file) {
  return QStringLiteral(":/bench/") + QLatin1String(file);
}

// The floor's track: the picture and the five runners painted by one widget, each step asking
// for the strip that its runner leaves and covers, painted as any Qt widget paints.
class Track : public QWidget {
 public:
  Track(QWidget* parent, const QPixmap& frameA, const QPixmap& frameB)
      : QWidget(parent), FPicture(Carried("track.bmp")), FFrameA(frameA), FFrameB(frameB) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // it paints every pixel it is asked for
  }
  // A runner's label hands over its place and picture, and is hidden.
  void Add(QLabel* runner) {
    FRunners.push_back({runner->geometry(), runner->pixmap()});
    runner->hide();
  }
  void Press() {
    for (Runner& runner : FRunners) Move(runner, 72);
  }
  void Step(int lane, int left, char frame) {
    Runner& runner = FRunners[std::size_t(lane)];
    runner.picture = frame == 'A' ? FFrameA : FFrameB;
    Move(runner, left);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    for (const QRect& area : event->region()) {
      painter.drawPixmap(area, FPicture, area);
      for (const Runner& runner : FRunners)
        if (runner.place.intersects(area))
          painter.drawPixmap(area & runner.place, runner.picture,
                             (area & runner.place).translated(-runner.place.topLeft()));
    }
  }

 private:
  struct Runner {
    QRect place;
    QPixmap picture;
  };
  void Move(Runner& runner, int left) {
    update(runner.place);
    runner.place.moveLeft(left);
    update(runner.place);
  }

  QPixmap FPicture, FFrameA, FFrameB;
  std::vector<Runner> FRunners;
};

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
  QLabel* runners[5] = {};
  QLabel* places[5] = {};
  for (const design::Designed& d : design::kComponents) {
    const std::string_view name = d.name;
    QWidget* widget = nullptr;
    QLabel* label = nullptr;
    if (name.starts_with("Image")) {
      auto* image = new QLabel(&window);
      image->setPixmap(QPixmap(Carried(name == "Image6" ? "track.bmp" : "runner-rest.bmp")));
      if (name != "Image6") runners[name[5] - '1'] = image;
      widget = image;
    } else if (name.starts_with("Label")) {
      widget = label = new QLabel(QString::fromUtf8(d.caption), &window);
      if (name.size() == 6 && name[5] >= '1' && name[5] <= '5') places[name[5] - '1'] = label;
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
  std::unique_ptr<bench::FloorRun> races;
  std::unique_ptr<Track> track;
  if (const int count = bench::FloorRaces(argc, argv)) {
    // The track and its runners in one widget that paints what each moment asks for, beneath
    // the labels and buttons, as the game's window paints them.
    track = std::make_unique<Track>(&window, frameA, frameB);
    track->setGeometry(0, 0, design::kWindow.Width(), design::kWindow.Height());
    track->lower();
    for (QLabel* runner : runners) track->Add(runner);
    races = std::make_unique<bench::FloorRun>(count, [&](const bench::RaceMoment& moment) {
      if (moment.press) track->Press();
      for (const model::Step& step : moment.steps) {
        track->Step(step.lane - 1, step.left, step.frame);
        if (step.place.empty()) continue;
        QLabel* place = places[step.lane - 1];
        place->setText(QString::fromStdString(step.place));
        place->resize(place->fontMetrics().horizontalAdvance(place->text()),
                      place->fontMetrics().height());
      }
    });
  }
  ReportFirstPaint(races ? std::function<void()>([&races] { races->StartSoon(); })
                         : std::function<void()>());
  window.show();
  return application.exec();
}
