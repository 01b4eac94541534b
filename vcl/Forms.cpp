#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "Dispatch.h"

namespace vcl {

TApplication* Application = nullptr;

class TForm::Window : public QWidget {
 public:
  explicit Window(TForm& form) : FForm(form) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter canvas(this);
    const QRect area = event->rect();
    for (const QRect& rect : event->region())
      FForm.FPaintedArea += std::uint64_t(rect.width()) * std::uint64_t(rect.height());
    canvas.fillRect(area, ToQColor(FForm.FColor));
    FForm.PaintControls(canvas, area);
  }

 private:
  TForm& FForm;
};

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);  // a form shows when told to
  CreateHandle();
}

TForm::~TForm() = default;

QWidget* TForm::CreateWidget(QWidget*) {
  auto* window = new Window(*this);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->setAutoFillBackground(false);
  return window;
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

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
  FQtApplication = std::make_unique<QApplication>(argc, argv);
  FTimers = std::make_unique<QtTimerService>();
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
