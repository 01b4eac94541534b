// The harness on Qt: input through Qt's events, the window grabbed, PNG through QImage.
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "QtBackend.h"
#include "vcl/Dispatch.h"
#include "vcl/Forms.h"
#include "vcl/Harness.h"

namespace vcl::qt {

namespace {

// Presses and captures go through the control's widget: while it has none, Press does nothing and
// Render gives an empty picture. PNG bytes pass through QImage by way of ToQImage and ToPicture,
// and Post and Terminate act on the application's event loop.
class QtHarness : public THarness {
 public:
  // Presses and releases the left mouse button at the widget's centre.
  void Press(TWinControl& control) override {
    QWidget* widget = Widget(control);
    if (!widget) return;
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The buttons still down after the event: left for the press, none for the release.
      Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
      // sendEvent delivers at once, so the widget's handlers have run when Press returns.
      QCoreApplication::sendEvent(widget, &event);
    }
  }
  TPicture Render(const TForm& form) override {
    QWidget* window = Widget(form);
    return window ? ToPicture(window->grab().toImage()) : TPicture();
  }

  String EncodePng(const TPicture& picture) override {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty picture becomes a null image, which Qt does not save, so it ends in this exception
    // too.
    if (!ToQImage(picture).save(&buffer, "png")) throw Exception("Cannot encode the picture");
    return bytes.toStdString();
  }
  TPicture DecodePng(const String& bytes) override {
    // Bytes that do not decode as PNG give a null image, and so an empty picture, not an
    // exception.
    return ToPicture(
        QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "png"));
  }

  void Post(std::function<void()> action) override {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [action = std::move(action)] { Guarded({}, action); });
  }
  void Terminate(int exitCode) override { QCoreApplication::exit(exitCode); }
  bool IsTerminal(std::FILE* stream) override { return isatty(fileno(stream)) == 1; }
};

}  // namespace

}  // namespace vcl::qt

namespace vcl {

std::unique_ptr<THarness> MakeHarness(TPlatform&) {
  return std::make_unique<qt::QtHarness>();
}

}  // namespace vcl
