// Start-up diagnostics: Qt's messages while its application is being made.
#include <cstdio>
#include <cstdlib>
#include <optional>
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
    // A message without a category, file or function goes on without one: Qt prints an empty
    // category as ": " before the text.
    auto str = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
    for (const Held& held : FHeld) {
      QMessageLogContext context(str(held.file), held.line, str(held.function), str(held.category));
      FPrevious(held.type, context, held.text);
    }
  }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;

 private:
  struct Held {
    QtMsgType type;
    std::optional<std::string> file, function, category;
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
      auto copy = [](const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; };
      self.FHeld.push_back({type, copy(context.file), copy(context.function),
                            copy(context.category), context.line, text});
      return;
    }
    std::fprintf(stderr, "%s: cannot connect to a display (%s)\n", self.FProgram.c_str(),
                 qPrintable(self.Reason(text)));
    std::fflush(stderr);
    std::_Exit(1);
  }

  // For each platform that Qt tried, in its order: what it looked for, and Qt's reason. Qt
  // tells of a platform that failed in a line of its own, after the platform's own words.
  QString Reason(const QString& fatal) const {
    QStringList reasons;
    QString cause;
    for (const Held& held : FHeld) {
      if (held.category != "qt.qpa.plugin") {
        // Platforms speak under qt.qpa.*, or (Wayland's) with no category at all.
        if (!held.category || held.category->starts_with("qt.qpa")) cause = held.text.trimmed();
        continue;
      }
      if (!held.text.startsWith(QStringLiteral("Could not"))) continue;
      reasons << Failure(held.text.section('"', 1, 1), cause, held.text.section(" in \"", 0, 0));
      cause.clear();
    }
    // Qt looks for Wayland first where WAYLAND_DISPLAY is set, else for X alone.
    if (reasons == QStringList{"DISPLAY is not set"} &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      return "neither WAYLAND_DISPLAY nor DISPLAY is set";
    return reasons.isEmpty() ? fatal.section('\n', 0, 0) : reasons.join("; ");
  }

  // One platform's failure: `cause` is what the platform said, `failed` Qt's line about it.
  static QString Failure(const QString& platform, const QString& cause, const QString& failed) {
    const bool missing = failed.startsWith(QStringLiteral("Could not find"));
    QString why = missing || cause.isEmpty() ? failed : cause;
    if (platform == "wayland" || platform.startsWith(QStringLiteral("wayland-"))) {
      if (missing) why += " (it comes with qt6-wayland)";
      const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
      return (display.isEmpty() ? "WAYLAND_DISPLAY is not set" : "WAYLAND_DISPLAY=" + display) +
             ": " + why;
    }
    if (platform == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) return "DISPLAY is not set";
    return why;  // X's names the display it could not reach
  }

  std::string FProgram;
  QtMessageHandler FPrevious = nullptr;
  std::vector<Held> FHeld;
};

// Qt's painter never draws smaller than one device pixel per pixel, while the window, the
// places of its widgets and the areas it repaints all shrink with a scale factor below 1:
// buttons fall outside the window, and moved pictures leave fragments behind. Qt keeps the
// factors that it takes from the screen at 1 or more for that reason; so are those set by hand.
void KeepScaleFactorsAtLeastOne() {
  auto atLeastOne = [](const QByteArray& factor) {
    bool ok = false;
    const double value = factor.toDouble(&ok);
    return ok && value > 0 && value < 1 ? QByteArray("1") : factor;
  };
  if (QByteArray global = qgetenv("QT_SCALE_FACTOR"); atLeastOne(global) != global)
    qputenv("QT_SCALE_FACTOR", "1");
  if (!qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")) return;
  QList<QByteArray> screens = qgetenv("QT_SCREEN_SCALE_FACTORS").split(';');
  for (QByteArray& screen : screens) {  // "factor" or "name=factor"
    const qsizetype value = screen.lastIndexOf('=') + 1;
    screen = screen.left(value) + atLeastOne(screen.mid(value));
  }
  qputenv("QT_SCREEN_SCALE_FACTORS", screens.join(';'));
}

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
  KeepScaleFactorsAtLeastOne();
  // NOLINTNEXTLINE(clang-analyzer-core.StackAddressEscape): ~StartupMessages clears Current()
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace vcl::qt
