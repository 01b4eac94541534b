// The form as assistive technology sees it. Graphic controls that show text (the labels) have
// no widget of their own: the form paints them, and its interface lists them as children.
#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "QtInternals.h"

namespace vcl::qt {

namespace {

// Gives Qt's accessibility layer a view of a form and of the texts it paints itself. The installed
// factory makes a FormAccessible for a FormWindow, which lists the widget children first and the
// visible texts after them. For a text it makes a GraphicControlAccessible when one is first asked
// for, registers it with Qt and finds it again by its id. Both refer to the live form and
// controls, so text, place and visibility are read at the time of the question. AnnounceTextChange
// takes the same path to name the control in a Qt event.
class GraphicControlAccessible : public QAccessibleInterface {
 public:
  GraphicControlAccessible(TForm& form, TGraphicControl& control)
      : FForm(form), FControl(control) {}

  // Looks for the control by address alone, without reading its members, so the form must still
  // exist but the control need not.
  bool isValid() const override {
    const auto& controls = FForm.Controls();
    return std::find(controls.begin(), controls.end(), &FControl) != controls.end();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    QWidget* widget = Widget(FForm);
    return widget ? widget->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    QWidget* widget = Widget(FForm);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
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
  // Bounds are in the form's pixels, and only the corner is mapped. A label at (10, 20), 100 by
  // 15, in a window whose client area starts at (300, 200) on the screen gives (310, 220), still
  // 100 by 15.
  QRect rect() const override {
    QWidget* widget = Widget(FForm);
    if (!widget) return {};
    QRect bounds = ToQRect(FControl.BoundsRect());
    return QRect(widget->mapToGlobal(bounds.topLeft()), bounds.size());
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

// The form's widget: its windowed children, then its graphic controls that show text.
class FormAccessible : public QAccessibleWidget {
 public:
  FormAccessible(QWidget* widget, TForm& form)
      : QAccessibleWidget(widget, QAccessible::Window), FForm(form) {}
  ~FormAccessible() override {
    // Registered interfaces belong to Qt's cache; deleting by id both frees them and takes them
    // out of it.
    for (auto [control, id] : FIds) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return QAccessibleWidget::childCount() + int(Texts().size()); }
  // With three windowed children and two texts, 0 to 2 go to Qt's own lookup, 3 and 4 are the
  // texts, and 5 gives null.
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
    // Comparing pointers works because For() hands back the one interface registered for a
    // control, making it here if need be.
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
  // Built anew for each call, so a text that is hidden or emptied drops out and those behind it
  // move down one index.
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

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
    auto* window = dynamic_cast<FormWindow*>(object);
    // Null for other objects leaves them to Qt's other factories.
    return window ? new FormAccessible(window, window->Form()) : nullptr;
  });
}

void AnnounceTextChange(QWidget* window, TGraphicControl& control) {
  // With no assistive technology active, no interface is built for a mere text change.
  if (!window || !QAccessible::isActive()) return;
  auto* form = dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(window));
  if (!form) return;
  QAccessibleEvent event(form->For(control), QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

}  // namespace vcl::qt
