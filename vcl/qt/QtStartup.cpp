// Start-up diagnostics: Qt's messages while its application is being made.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QtInternals.h"

namespace vcl::qt {

namespace {

// Holds Qt's messages back while its application is being made. When no display can be had,
// Qt ends the program with an abort and advice to reinstall it; instead this says so in one
// line and exits with 1. Otherwise the messages go on as they would have.
class StartupMessages {
 public:
  explicit StartupMessages(const char* program) : FProgram(program ? program : "") {
    if (auto slash = FProgram.rfind('/'); slash != std::string::npos) FProgram.erase(0, slash + 1);
    Current() = this;
    FPrevious = qInstallMessageHandler(&Hold);
  }
  ~StartupMessages() {
    qInstallMessageHandler(FPrevious);
    Current() = nullptr;
    for (const Held& held : FHeld) {
      QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(),
                                 held.category.c_str());
      FPrevious(held.type, context, held.text);
    }
  }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;

 private:
  struct Held {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
  };

  static StartupMessages*& Current() {
    static StartupMessages* current = nullptr;
    return current;
  }

  static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    StartupMessages& self = *Current();
    if (type != QtFatalMsg) {
      self.FHeld.push_back({type, context.file ? context.file : "",
                            context.function ? context.function : "",
                            context.category ? context.category : "", context.line, text});
      return;
    }
    std::fprintf(stderr, "%s: cannot connect to a display (%s)\n", self.FProgram.c_str(),
                 qPrintable(self.Reason(text)));
    std::fflush(stderr);
    std::_Exit(1);
  }

  // Qt's own reason, where its platform plugin gave one.
  QString Reason(const QString& fatal) const {
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform.startsWith("xcb")) &&
        qEnvironmentVariableIsEmpty("DISPLAY"))
      return "DISPLAY is not set";
    QString plugin;
    for (const Held& held : FHeld) {
      if (held.category.rfind("qt.qpa", 0) != 0) continue;
      if (held.category != "qt.qpa.plugin") return held.text.trimmed();
      if (plugin.isEmpty()) plugin = held.text.trimmed();
    }
    plugin.remove(QStringLiteral(" in \"\"")).remove(QStringLiteral(" even though it was found."));
    return plugin.isEmpty() ? fatal.section('\n', 0, 0) : plugin;
  }

  std::string FProgram;
  QtMessageHandler FPrevious = nullptr;
  std::vector<Held> FHeld;
};

// Qt says this when the environment has no XDG_RUNTIME_DIR (cron, ssh, CI); a program that
// shows nothing never uses one, so on its stderr it would only be noise.
QtMessageHandler gOffscreenMessages = nullptr;
void QuietAboutRuntimeDir(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
  gOffscreenMessages(type, context, text);
}

// Pictures at the design's size and fonts at their designed height, whatever scale the
// environment asks of Qt, on no display at all.
void DrawForNoScreen() {
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  for (const char* name :
       {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
        "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "QT_AUTO_SCREEN_SCALE_FACTOR",
        "QT_DEVICE_PIXEL_RATIO"})
    qunsetenv(name);
  gOffscreenMessages = qInstallMessageHandler(QuietAboutRuntimeDir);
}

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv, bool offscreen) {
  if (offscreen) DrawForNoScreen();
  StartupMessages messages(argc > 0 ? argv[0] : nullptr);
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace vcl::qt
