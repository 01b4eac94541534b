// The yardstick for start-up and memory: a bare Qt application with one empty window of the
// track's size. Like the probe of the game, it says "painted" once its first frame is drawn.
// With --races N, the floor of waking alone: it then wakes at the moments of N of the game's
// races and does nothing more, and prints its CPU over them (floor_races.h).
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "first_paint.h"
#include "floor_races.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(940, 536);
  std::unique_ptr<bench::FloorRun> races;
  if (const int count = bench::FloorRaces(argc, argv))
    races = std::make_unique<bench::FloorRun>(count, [](const bench::RaceMoment&) {});
  ReportFirstPaint(races ? std::function<void()>([&races] { races->StartSoon(); })
                         : std::function<void()>());
  window.show();
  return application.exec();
}
