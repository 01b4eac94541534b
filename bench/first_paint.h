// Writes "painted" to stdout once the first top-level window has finished its first paint,
// then ends the program: how the start-up benchmark sees a first frame. Given what to do next
// (the races of a floor), it does that instead of ending.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <utility>

class FirstPaintReporter : public QObject {
 public:
  explicit FirstPaintReporter(std::function<void()> then) : FThen(std::move(then)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The window's own paint, or, where a child covers it whole, that child's: the first paint
    // of any widget is part of the window's first frame.
    if (!FDone && event->type() == QEvent::Paint && widget) {
      FDone = true;
      // Queued: runs once this paint has been drawn and flushed.
      QTimer::singleShot(0, [this] {
        std::printf("painted\n");
        std::fflush(stdout);
        if (FThen)
          FThen();
        else
          QApplication::exit(0);
      });
    }
    return false;
  }

 private:
  bool FDone = false;
  std::function<void()> FThen;
};

inline void ReportFirstPaint(std::function<void()> then = {}) {
  qApp->installEventFilter(new FirstPaintReporter(std::move(then)));
}
