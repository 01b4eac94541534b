// Writes "painted" to stdout once the first top-level window has finished its first paint,
// then ends the program: how the start-up benchmark sees a first frame.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class FirstPaintReporter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!FDone && event->type() == QEvent::Paint && widget && widget->isWindow()) {
      FDone = true;
      // Queued: runs once this paint has been drawn and flushed.
      QTimer::singleShot(0, [] {
        std::printf("painted\n");
        std::fflush(stdout);
        QApplication::exit(0);
      });
    }
    return false;
  }

 private:
  bool FDone = false;
};

inline void ReportFirstPaint() {
  qApp->installEventFilter(new FirstPaintReporter);
}
