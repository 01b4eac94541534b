// The platform on Qt 6 Widgets: what vcl/Platform.h asks for.
#include <QFontMetrics>
#include <QMessageBox>

#include "QtInternals.h"
#include "vcl/TextExtents.h"

namespace vcl::qt {

namespace {

// Joins the Qt backend's pieces behind the platform interface. The application is made before
// anything else, since widgets and fonts need it, and the accessibility factory is installed
// before a form can be created. Peers, colours, pictures and the clock are then handed on to the
// backend's functions, while Run stays in Qt's event loop until it is told to exit and returns the
// exit code.
class QtPlatform : public TPlatform {
 public:
  QtPlatform(int& argc, char** argv, bool offscreen)
      : FApplication(MakeApplication(argc, argv, offscreen)) {
    InstallAccessibility();
  }

  std::unique_ptr<TFormPeer> CreateFormPeer(TForm& form) override { return MakeFormPeer(form); }
  std::unique_ptr<TWindowPeer> CreateButtonPeer(TButton& button, TWindowPeer& parent) override {
    return MakeButtonPeer(button, parent);
  }
  std::unique_ptr<TWindowPeer> CreatePanelPeer(TPanel& panel, TWindowPeer& parent) override {
    return MakePanelPeer(panel, parent);
  }

  TColor SystemColor(TColor color) override { return ThemeColor(color); }

  // The faces are sized in pixels and made known before their first measure: a measure holds.
  TSize TextExtent(const TFont& font, const String& text) override {
    return FExtents.Get(font, text, 0, [&] {
      QFontMetrics metrics(ToQFont(font));
      // The width is the advance and the height the font's own, whatever the text: an empty string
      // is 0 wide but a full line high.
      return TSize{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
    });
  }

  // A name that cannot be loaded gives a null image and so an empty picture.
  TPicture LoadPicture(const String& name) override {
    return ToPicture(QImage(QStringLiteral(":/assets/") + QString::fromStdString(name)));
  }

  // Without the qualifier this would find the member itself and recurse.
  std::unique_ptr<RealClock> MakeClock() override { return qt::MakeClock(); }

  int Run() override { return FApplication->exec(); }

  void ShowError(const String& title, const String& message, TForm* owner) override {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title),
                    QString::fromStdString(message), QMessageBox::Ok,
                    owner ? Widget(*owner) : nullptr);
    // The box runs a loop of its own inside this call. Repaints gathered by an outer batch would
    // otherwise wait until the box is closed; this paints them first and lets later ones go to Qt
    // directly.
    RepaintBatch asQtDoes(false);
    box.exec();
  }

  void SetDesktopFileName(const String& id) override {
    QGuiApplication::setDesktopFileName(QString::fromStdString(id));
  }

 private:
  std::unique_ptr<QApplication> FApplication;
  TTextExtents FExtents;
};

}  // namespace

}  // namespace vcl::qt

namespace vcl {

std::unique_ptr<TPlatform> MakePlatform(int& argc, char** argv, bool offscreen) {
  return std::make_unique<qt::QtPlatform>(argc, argv, offscreen);
}

}  // namespace vcl
