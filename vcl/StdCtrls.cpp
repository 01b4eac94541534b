#include "StdCtrls.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>

#include "Dispatch.h"
#include "TimerService.h"

namespace vcl {

void TLabel::SetCaption(const String& value) {
  if (value == FCaption) return;
  FCaption = value;
  AdjustBounds();
  Invalidate();
  if (Parent()) Parent()->TextChanged(*this);
}

void TLabel::SetFont(const TFont& value) {
  FFont = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetColor(TColor value) {
  FColor = value;
  Invalidate();
}

void TLabel::SetParent(TWinControl* parent) {
  TGraphicControl::SetParent(parent);
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  // Measuring needs Qt's font database, which exists only on a form; a label that stands
  // alone keeps the size it was given.
  if (!Parent() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QFontMetrics metrics(FFont.ToQFont());
  SetBounds(Left(), Top(), metrics.horizontalAdvance(QString::fromStdString(FCaption)),
            metrics.height());
}

void TLabel::Paint(QPainter& canvas, const QRegion&) const {
  QRect rect = BoundsRect();
  canvas.save();
  // Ink past the text's advance (an emboldened face has some) would outlive the label's
  // repaints, which cover only its bounds.
  canvas.setClipRect(rect, Qt::IntersectClip);
  canvas.fillRect(rect, ToQColor(FColor));
  QFont font = FFont.ToQFont();
  canvas.setFont(font);
  canvas.setPen(ToQColor(FFont.Color));
  canvas.drawText(rect.left(), rect.top() + QFontMetrics(font).ascent(),
                  QString::fromStdString(FCaption));
  canvas.restore();
}

void TButton::SetCaption(const String& value) {
  FCaption = value;
  if (auto* button = qobject_cast<QPushButton*>(Widget()))
    button->setText(QString::fromStdString(value));
}

void TButton::Click() {
  Guarded([this] {
    auto press = [this] {
      if (FOnClick) FOnClick(this);
    };
    // A press happens at a moment of the clock's own, after whatever was due before it.
    if (TimerService* clock = CurrentTimerServiceOrNull()) {
      clock->Input(press);
    } else {
      press();
    }
  });
}

QWidget* TButton::CreateWidget(QWidget* parent) {
  auto* button = new QPushButton(QString::fromStdString(FCaption), parent);
  button->setObjectName(QString::fromStdString(Name()));
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(true);  // Enter presses the focused button, as Space does
  QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
  return button;
}

}  // namespace vcl
