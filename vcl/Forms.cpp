#include "Forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch.h"

namespace vcl {

TApplication* Application = nullptr;

class TForm::Window : public QWidget {
 public:
  explicit Window(TForm& form) : FForm(form) { setAttribute(Qt::WA_OpaquePaintEvent); }
  TForm& Form() const { return FForm; }

 protected:
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    // Some window managers maximise a window whatever its hints say, and Qt's own title bar on
    // Wayland always offers to. It goes straight back by asking for the normal state alone: the
    // window manager, or the compositor's next configure, brings back the place and size that
    // it had. A size of our own would race that answer: X would keep the maximised place, and
    // a Wayland compositor ends a client that commits a size other than the maximised one.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) &&
        !(FForm.FBorderIcons & unsigned(TBorderIcon::Maximize))) {
      QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); });
    }
  }

  void paintEvent(QPaintEvent* event) override {
    QPainter canvas(this);
    const QRegion& area = event->region();
    for (const QRect& rect : area) {
      FForm.FPaintedArea += std::uint64_t(rect.width()) * std::uint64_t(rect.height());
      canvas.fillRect(rect, ToQColor(FForm.FColor));
    }
    FForm.PaintControls(canvas, area);
  }

 private:
  TForm& FForm;
};

namespace {

// A graphic control that shows text, such as a label, as assistive technology sees it. It has
// no widget of its own: the form paints it, and the form's interface lists it as a child.
class GraphicControlAccessible : public QAccessibleInterface {
 public:
  GraphicControlAccessible(TForm& form, TGraphicControl& control)
      : FForm(form), FControl(control) {}

  bool isValid() const override {
    const auto& controls = FForm.Controls();
    return std::find(controls.begin(), controls.end(), &FControl) != controls.end();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return FForm.Widget() ? FForm.Widget()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    return FForm.Widget() ? QAccessible::queryAccessibleInterface(FForm.Widget()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name && t != QAccessible::Value) return {};
    return QString::fromStdString(FControl.AccessibleText());
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!FForm.Widget()) return {};
    QRect bounds = FControl.BoundsRect();
    return QRect(FForm.Widget()->mapToGlobal(bounds.topLeft()), bounds.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !FControl.Visible();
    state.readOnly = true;
    return state;
  }

 private:
  TForm& FForm;
  TGraphicControl& FControl;
};

}  // namespace

// The form's widget as assistive technology sees it: its windowed children, then its graphic
// controls that show text.
class FormAccessible : public QAccessibleWidget {
 public:
  FormAccessible(QWidget* widget, TForm& form)
      : QAccessibleWidget(widget, QAccessible::Window), FForm(form) {}
  ~FormAccessible() override {
    for (auto [control, id] : FIds) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return QAccessibleWidget::childCount() + int(Texts().size()); }
  QAccessibleInterface* child(int index) const override {
    int windowed = QAccessibleWidget::childCount();
    if (index < windowed) return QAccessibleWidget::child(index);
    std::vector<TGraphicControl*> texts = Texts();
    if (index - windowed >= int(texts.size())) return nullptr;
    return For(*texts[std::size_t(index - windowed)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    int windowed = QAccessibleWidget::childCount();
    std::vector<TGraphicControl*> texts = Texts();
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (For(*texts[i]) == child) return windowed + int(i);
    return QAccessibleWidget::indexOfChild(child);
  }
  QAccessibleInterface* For(TGraphicControl& control) const {
    auto it = FIds.find(&control);
    if (it == FIds.end()) {
      auto id =
          QAccessible::registerAccessibleInterface(new GraphicControlAccessible(FForm, control));
      it = FIds.emplace(&control, id).first;
    }
    return QAccessible::accessibleInterface(it->second);
  }

 private:
  std::vector<TGraphicControl*> Texts() const {
    std::vector<TGraphicControl*> texts;
    for (TControl* control : FForm.Controls())
      if (auto* graphic = dynamic_cast<TGraphicControl*>(control))
        if (graphic->Visible() && !graphic->AccessibleText().empty()) texts.push_back(graphic);
    return texts;
  }

  TForm& FForm;
  mutable std::map<TGraphicControl*, QAccessible::Id> FIds;
};

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  static bool factoryInstalled = false;
  if (!factoryInstalled) {
    factoryInstalled = true;
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
      auto* window = dynamic_cast<TForm::Window*>(object);
      return window ? new FormAccessible(window, window->Form()) : nullptr;
    });
  }
  SetVisible(false);  // a form shows when told to
  CreateHandle();
}

TForm::~TForm() = default;

QWidget* TForm::CreateWidget(QWidget*) {
  return new Window(*this);
}

void TForm::Changed(const QRect&, bool) {
  if (!Widget()) return;
  Widget()->move(Left(), Top());
  Widget()->resize(Width(), Height());
}

void TForm::SetCaption(const String& value) {
  FCaption = value;
  if (Widget()) Widget()->setWindowTitle(QString::fromStdString(value));
}

void TForm::SetColor(TColor value) {
  FColor = value;
  if (Widget()) Widget()->update();
}

void TForm::SetFont(const TFont& value) {
  FFont = value;
  if (Widget()) Widget()->setFont(value.ToQFont());
}

void TForm::SetBorderIcons(TBorderIcons value) {
  FBorderIcons = value;
  if (!Widget()) return;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (value & unsigned(TBorderIcon::SystemMenu))
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (value & unsigned(TBorderIcon::Minimize)) flags |= Qt::WindowMinimizeButtonHint;
  if (value & unsigned(TBorderIcon::Maximize)) flags |= Qt::WindowMaximizeButtonHint;
  Widget()->setWindowFlags(flags);
}

void TForm::TextChanged(TGraphicControl& control) {
  if (!Widget() || !QAccessible::isActive()) return;
  auto* form = dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(Widget()));
  if (!form) return;
  QAccessibleEvent event(form->For(control), QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

QImage TForm::Render() const {
  if (!Widget()) return {};
  QImage image = Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);  // compared and saved pixel for pixel
  return image;
}

void TForm::SetIcon(const TIcon& icon) {
  if (Widget()) Widget()->setWindowIcon(icon.Icon());
}

void TForm::DoCreate() {
  Guarded([this] {
    if (FOnCreate) FOnCreate(this);
  });
}

void TForm::Show() {
  SetVisible(true);
  if (!Widget()) return;
  Widget()->show();
  FocusFirstControl();
}

void TForm::FocusFirstControl() {
  TWinControl* first = nullptr;
  for (TControl* control : Controls()) {
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed || !windowed->Visible() || windowed->TabOrder() < 0 || !windowed->Widget() ||
        windowed->Widget()->focusPolicy() == Qt::NoFocus)
      continue;
    if (!first || windowed->TabOrder() < first->TabOrder()) first = windowed;
  }
  if (first) first->SetFocus();
}

void TForm::Close() {
  if (Widget()) Widget()->close();
  SetVisible(false);
}

bool TForm::Minimized() const {
  return Widget() && Widget()->isMinimized();
}

void TForm::Minimize() {
  if (Widget()) Widget()->showMinimized();
}

void TForm::Restore() {
  if (Widget()) Widget()->showNormal();
}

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

}  // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
  {
    StartupMessages messages(argc > 0 ? argv[0] : nullptr);
    KeepScaleFactorsAtLeastOne();
    FQtApplication = std::make_unique<QApplication>(argc, argv);
  }
  FTimers = std::make_unique<RealClock>();
  FPreviousTimers = SetCurrentTimerService(FTimers.get());
  Application = this;
}

TApplication::~TApplication() {
  // Forms and their timers go before the Qt application and the timer service they rely on.
  DestroyComponents();
  SetErrorDisplay(nullptr);
  SetCurrentTimerService(FPreviousTimers);
  FTimers.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  RegisterEmbeddedFonts();
  SetErrorDisplay([this](const String& message) { ShowException(message); });
}

void TApplication::SetDesktopFileName(const String& id) {
  QGuiApplication::setDesktopFileName(QString::fromStdString(id));
}

int TApplication::Run() {
  if (!FMainForm) return 0;
  FMainForm->Show();
  return FQtApplication->exec();
}

void TApplication::ShowException(const String& message) {
  QWidget* parent = FMainForm ? FMainForm->Widget() : nullptr;
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(FTitle),
                  QString::fromStdString(message), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace vcl
