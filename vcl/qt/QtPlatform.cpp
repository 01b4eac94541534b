// The platform on Qt 6 Widgets: what vcl/Platform.h asks for.
#include <QFontMetrics>
#include <QMessageBox>
#include <vector>

#include "QtInternals.h"

namespace vcl::qt {

namespace {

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

  // A label measures its caption at every change, and a race sets the same few captions again
  // and again: shaping them anew was a tenth of race-sim's time. The faces are sized in pixels
  // and made known before their first measure, so a measure holds for the program's life.
  TSize TextExtent(const TFont& font, const String& text) override {
    for (const Measured& measured : FMeasured)
      if (measured.text == text && measured.font == font) return measured.size;
    QFontMetrics metrics(ToQFont(font));
    const TSize size{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
    if (FMeasured.size() == kMeasuredKept) FMeasured.erase(FMeasured.begin());
    FMeasured.push_back({font, text, size});
    return size;
  }

  TPicture LoadPicture(const String& name) override {
    return ToPicture(QImage(QStringLiteral(":/assets/") + QString::fromStdString(name)));
  }

  std::unique_ptr<RealClock> MakeClock() override { return qt::MakeClock(); }

  int Run() override { return FApplication->exec(); }

  void ShowError(const String& title, const String& message, TForm* owner) override {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title),
                    QString::fromStdString(message), QMessageBox::Ok,
                    owner ? Widget(*owner) : nullptr);
    box.exec();
  }

  void SetDesktopFileName(const String& id) override {
    QGuiApplication::setDesktopFileName(QString::fromStdString(id));
  }

 private:
  struct Measured {
    TFont font;
    String text;
    TSize size;
  };
  static constexpr std::size_t kMeasuredKept = 16;

  std::unique_ptr<QApplication> FApplication;
  std::vector<Measured> FMeasured;
};

}  // namespace

}  // namespace vcl::qt

namespace vcl {

std::unique_ptr<TPlatform> MakePlatform(int& argc, char** argv, bool offscreen) {
  return std::make_unique<qt::QtPlatform>(argc, argv, offscreen);
}

}  // namespace vcl
