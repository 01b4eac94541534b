// The yardstick for start-up and memory: a bare Qt application with one empty window of the
// track's size. Like the probe of the game, it says "painted" once its first frame is drawn.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.resize(940, 536);
  ReportFirstPaint();
  window.show();
  return application.exec();
}
