// The platform on Qt 6 Widgets: what vcl/Platform.h asks for.
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include "QtInternals.h"

namespace vcl::qt {

namespace {

// Owns the Qt application and answers the platform's calls through it, while PeerFactory makes the
// peers. The application is made before anything else here, since Qt's fonts and widgets need it,
// and Run then turns its event loop until an exit is asked for.
class QtPlatform : public PeerFactory {
 public:
  QtPlatform(int& argc, char** argv, bool offscreen)
      : FApplication(MakeApplication(argc, argv, offscreen)) {
    InstallAccessibility();
  }

  TColor SystemColor(TColor color) override { return ThemeColor(color); }

  // The faces are sized in pixels and made known before their first measure: a measure holds.
  TSize MeasureText(const TFont& font, const String& text) override {
    // The height is the font's, whatever the text, so an empty string measures 0 wide but a full
    // line high.
    QFontMetrics metrics(ToQFont(font));
    return TSize{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
  }

  TPicture LoadPicture(const String& name) override {
    return ToPicture(QImage(QStringLiteral(":/assets/") + QString::fromStdString(name)));
  }

  std::unique_ptr<TWaker> MakeWaker(RealClock& clock) override {
    return qt::MakeWaker(clock, Waker::Best);
  }

  int Run() override { return FApplication->exec(); }

  void Post(std::function<void()> action) override {
    QTimer::singleShot(0, FApplication.get(), std::move(action));
  }

  void ShowError(const String& title, const String& message, TForm* owner) override {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title),
                    QString::fromStdString(message), QMessageBox::Ok,
                    owner ? Widget(*owner) : nullptr);
    // exec() turns a loop of its own, perhaps inside a batch that defers. This one paints what
    // waits there and lets later repaints through, which would otherwise be held until the box
    // closes.
    RepaintBatch asQtDoes(false);
    box.exec();
  }

  void SetDesktopFileName(const String& id) override {
    QGuiApplication::setDesktopFileName(QString::fromStdString(id));
  }

 private:
  std::unique_ptr<QApplication> FApplication;
};

}  // namespace

}  // namespace vcl::qt

namespace vcl {

std::unique_ptr<TPlatform> MakePlatform(int& argc, char** argv, bool offscreen) {
  return std::make_unique<qt::QtPlatform>(argc, argv, offscreen);
}

}  // namespace vcl
