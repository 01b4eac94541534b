#include "Input.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vcl {

void MouseClick(TWinControl& control) {
  QWidget* widget = control.Widget();
  if (!widget) return;
  const QPointF local = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(local);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }
}

}  // namespace vcl
