// Windowed controls on Qt widgets, and the canvas that graphic controls paint on.
#include <QFontMetrics>
#include <QFrame>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "QtInternals.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace vcl::qt {

TRegion ToTRegion(const QRegion& region) {
  TRegion rects;
  for (const QRect& rect : region) rects.push_back(ToTRect(rect));
  return rects;
}

namespace {

// The picture's own pixels seen as a Qt image, without a copy: only while painting it.
QImage View(const TPicture& picture) {
  return QImage(reinterpret_cast<const uchar*>(picture.Pixels()), picture.Width(), picture.Height(),
                qsizetype(picture.Width()) * 4, QImage::Format_RGB32);
}

class Canvas : public TCanvas {
 public:
  explicit Canvas(QPainter& painter) : FPainter(painter) {}
  void FillRect(const TRect& rect, TColor color) override {
    FPainter.fillRect(ToQRect(rect), ToQColor(color));
  }
  void Draw(int x, int y, const TPicture& picture, const TRect& source) override {
    if (picture.Empty()) return;
    FPainter.drawImage(QPoint(x, y), View(picture), ToQRect(source));
  }
  void TextOut(int x, int y, const String& text, const TFont& font) override {
    QFont face = ToQFont(font);
    FPainter.setFont(face);
    FPainter.setPen(ToQColor(font.Color));
    FPainter.drawText(x, y + QFontMetrics(face).ascent(), QString::fromStdString(text));
  }
  void IntersectClip(const TRect& rect) override {
    FPainter.save();
    FPainter.setClipRect(ToQRect(rect), Qt::IntersectClip);
  }
  void RestoreClip() override { FPainter.restore(); }

 private:
  QPainter& FPainter;
};

QWidget* WidgetOf(const TWindowPeer* peer) {
  auto* qt = dynamic_cast<const QtWindowPeer*>(peer);
  return qt ? qt->Widget() : nullptr;
}

// What every windowed control's peer does the same way, on a widget of type W that the peer
// owns. The widget may go before the peer when its Qt parent is deleted first.
template <class Base, class W>
class WidgetPeer : public Base, public QtWindowPeer {
 public:
  explicit WidgetPeer(W* widget) : FWidget(widget) {}
  ~WidgetPeer() override { delete FWidget.data(); }

  QWidget* Widget() const override { return FWidget.data(); }
  W* Typed() const { return FWidget.data(); }

  void SetBounds(const TRect& bounds) override {
    if (FWidget) FWidget->setGeometry(ToQRect(bounds));
  }
  void SetVisible(bool visible) override {
    if (FWidget) FWidget->setVisible(visible);
  }
  void SetCaption(const String&) override {}
  void SetFont(const TFont& font) override {
    if (FWidget) FWidget->setFont(ToQFont(font));
  }
  void Invalidate(const TRect& rect) override {
    if (FWidget) RepaintBatch::Repaint(*FWidget, ToQRect(rect));
  }
  void SetFocus() override {
    if (FWidget) FWidget->setFocus(Qt::OtherFocusReason);
  }
  void SetTabOrder(const std::vector<TWindowPeer*>& chain) override {
    for (std::size_t i = 1; i < chain.size(); ++i) {
      QWidget *before = WidgetOf(chain[i - 1]), *after = WidgetOf(chain[i]);
      if (before && after) QWidget::setTabOrder(before, after);
    }
  }

 private:
  QPointer<W> FWidget;
};

class ButtonPeer : public WidgetPeer<TWindowPeer, QPushButton> {
 public:
  ButtonPeer(TButton& button, QWidget* parent) : WidgetPeer(new QPushButton(parent)) {
    QPushButton* widget = Typed();
    widget->setObjectName(QString::fromStdString(button.Name()));
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setAutoDefault(true);  // Enter presses the focused button, as Space does
    QObject::connect(widget, &QPushButton::clicked, [&button] { button.Click(); });
  }
  void SetCaption(const String& caption) override {
    if (Typed()) Typed()->setText(QString::fromStdString(caption));
  }
};

class PanelPeer : public WidgetPeer<TWindowPeer, QFrame> {
 public:
  PanelPeer(TPanel& panel, QWidget* parent) : WidgetPeer(new QFrame(parent)) {
    Typed()->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Typed()->setObjectName(QString::fromStdString(panel.Name()));
  }
};

class FormPeer : public WidgetPeer<TFormPeer, FormWindow> {
 public:
  explicit FormPeer(TForm& form) : WidgetPeer(new FormWindow(form)) {}

  void SetBounds(const TRect& bounds) override {
    if (!Typed()) return;
    Typed()->move(bounds.Left, bounds.Top);
    Typed()->resize(bounds.Width(), bounds.Height());
  }
  void SetCaption(const String& caption) override {
    if (Typed()) Typed()->setWindowTitle(QString::fromStdString(caption));
  }
  void SetBorderIcons(TBorderIcons icons) override {
    if (!Typed()) return;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (Has(icons, TBorderIcon::SystemMenu))
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Has(icons, TBorderIcon::Minimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (Has(icons, TBorderIcon::Maximize)) flags |= Qt::WindowMaximizeButtonHint;
    Typed()->setWindowFlags(flags);
  }
  void SetIcon(const TIcon& icon) override {
    if (!Typed()) return;
    QIcon drawn;
    for (const String& name : icon.Names())
      drawn.addFile(QStringLiteral(":/assets/") + QString::fromStdString(name));
    Typed()->setWindowIcon(drawn);
  }
  void Show() override {
    if (Typed()) Typed()->ShowOnScreen();
  }
  void Close() override {
    if (Typed()) Typed()->close();
  }
  void TextChanged(TGraphicControl& control) override { AnnounceTextChange(Typed(), control); }
};

}  // namespace

RepaintBatch* RepaintBatch::FCurrent = nullptr;

RepaintBatch::RepaintBatch(bool defer) : FDefer(defer), FOuter(FCurrent) {
  if (FOuter) FOuter->Paint();
  FCurrent = this;
}

RepaintBatch::~RepaintBatch() {
  FCurrent = FOuter;
  Paint();
}

void RepaintBatch::Repaint(QWidget& widget, const QRect& rect) {
  const QRect clipped = rect & widget.rect();
  if (clipped.isEmpty()) return;
  if (!FCurrent || !FCurrent->FDefer) {
    widget.update(clipped);
    return;
  }
  for (Pending& pending : FCurrent->FPending)
    if (pending.widget == &widget) {
      pending.region += clipped;
      return;
    }
  FCurrent->FPending.push_back({&widget, clipped});
}

void RepaintBatch::Paint() {
  std::vector<Pending> pending;
  pending.swap(FPending);
  for (const Pending& each : pending)
    if (each.widget) each.widget->repaint(each.region);
}

FormWindow::FormWindow(TForm& form) : FForm(form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Some window managers maximise a window whatever its hints say, and Qt's own title bar on
  // Wayland always offers to. It goes straight back by asking for the normal state alone: the
  // window manager, or the compositor's next configure, brings back the place and size that
  // it had. A size of our own would race that answer: X would keep the maximised place, and
  // a Wayland compositor ends a client that commits a size other than the maximised one.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) &&
      !Has(FForm.BorderIcons(), TBorderIcon::Maximize)) {
    QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); });
  }
}

void FormWindow::ShowOnScreen() {
  show();
  // Offscreen, the screen is nobody's; on Wayland the compositor alone places windows.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform.startsWith(QLatin1String("wayland")))
    return;
  MoveOnScreen();
  // A window manager's frame is known only once it has framed the window: then again.
  FFramePending = true;
}

void FormWindow::FrameKnown() {
  if (!FFramePending || frameGeometry() == geometry()) return;
  FFramePending = false;
  // Not from inside the event: a move while painting is not served.
  QTimer::singleShot(0, this, [this] { MoveOnScreen(); });
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FrameKnown();
}

void FormWindow::MoveOnScreen() {
  const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
  if (!screen) screen = this->screen();
  if (!screen) return;
  const TRect frame = ToTRect(frameGeometry());
  const TRect fitted = MovedInto(frame, ToTRect(screen->availableGeometry()));
  if (fitted.TopLeft() != frame.TopLeft()) move(fitted.Left, fitted.Top);
}

void FormWindow::paintEvent(QPaintEvent* event) {
  // The window manager may frame the window without moving its client area.
  FrameKnown();
  QPainter painter(this);
  Canvas canvas(painter);
  FForm.PaintArea(canvas, ToTRegion(event->region()));
}

QWidget* Widget(const TWinControl& control) {
  return WidgetOf(control.Peer());
}

QImage ToQImage(const TPicture& picture) {
  if (picture.Empty()) return {};
  return View(picture).copy();
}

TPicture ToPicture(const QImage& image) {
  if (image.isNull()) return {};
  // The decoded image itself becomes the picture's pixels: rows of RGB32 are whole 32-bit
  // values, with no padding between them, and an image that is RGB32 already is not copied.
  auto rgb = std::make_shared<const QImage>(image.convertToFormat(QImage::Format_RGB32));
  if (rgb->bytesPerLine() != qsizetype(rgb->width()) * 4) return {};
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(rgb->constBits());
  return TPicture(rgb->width(), rgb->height(), pixels, rgb);
}

std::unique_ptr<TFormPeer> PeerFactory::CreateFormPeer(TForm& form) {
  return std::make_unique<FormPeer>(form);
}

std::unique_ptr<TWindowPeer> PeerFactory::CreateButtonPeer(TButton& button, TWindowPeer& parent) {
  return std::make_unique<ButtonPeer>(button, WidgetOf(&parent));
}

std::unique_ptr<TWindowPeer> PeerFactory::CreatePanelPeer(TPanel& panel, TWindowPeer& parent) {
  return std::make_unique<PanelPeer>(panel, WidgetOf(&parent));
}

}  // namespace vcl::qt
