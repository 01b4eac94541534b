// What assistive technology reads from the window: the buttons and the place labels.
#include <QAccessible>

#include "window_fixture.h"

namespace {

std::map<QString, QAccessibleInterface*> ChildrenByName(QAccessibleInterface* window,
                                                        QAccessible::Role role) {
  std::map<QString, QAccessibleInterface*> found;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    if (child && child->role() == role) found[child->text(QAccessible::Name)] = child;
  }
  return found;
}

TEST_F(WindowTest, ButtonsAndLabelsExposeTheirText) {
  Show();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(W(form.get()));
  ASSERT_NE(window, nullptr);
  auto buttons = ChildrenByName(window, QAccessible::Button);
  EXPECT_TRUE(buttons.count(QString::fromUtf8("Старт/рестарт")));
  EXPECT_TRUE(buttons.count(QString::fromUtf8("Выход")));

  auto texts = ChildrenByName(window, QAccessible::StaticText);
  for (int lane = 1; lane <= 5; ++lane)
    EXPECT_TRUE(texts.count(QString::fromUtf8("%1 дорожка:").arg(lane))) << lane;
  int waiting = 0;
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* child = window->child(i);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(window->indexOfChild(child), i);
    EXPECT_EQ(child->parent(), window);
    if (child->role() == QAccessible::StaticText && child->text(QAccessible::Value) == "...")
      ++waiting;
  }
  EXPECT_EQ(waiting, 5);

  // Where a label stands on the screen, for a magnifier or a reader's cursor.
  QAccessibleInterface* third = nullptr;
  for (int i = 0; i < window->childCount(); ++i)
    if (window->child(i)->rect().topLeft() == W(form.get())->mapToGlobal(QPoint(184, 448)))
      third = window->child(i);
  ASSERT_NE(third, nullptr);

  // After a race, the place labels read the places.
  form->Button1->Click();
  RunRace();
  std::set<QString> places;
  for (int i = 0; i < window->childCount(); ++i) {
    QString value = window->child(i)->text(QAccessible::Value);
    if (value.size() == 1 && value[0].isDigit()) places.insert(value);
  }
  EXPECT_EQ(places, (std::set<QString>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(third->text(QAccessible::Name), QString::fromStdString(form->Label3->Caption()));
}

// What a screen reader is told while it lives: the text of each name that changes.
class Announcements {
 public:
  Announcements() {
    Current() = this;
    FPrevious = QAccessible::installUpdateHandler(&Heard);
  }
  ~Announcements() {
    QAccessible::installUpdateHandler(FPrevious);
    Current() = nullptr;
  }
  Announcements(const Announcements&) = delete;
  Announcements& operator=(const Announcements&) = delete;

  std::vector<QString> names;

 private:
  static Announcements*& Current() {
    static Announcements* current = nullptr;
    return current;
  }
  static void Heard(QAccessibleEvent* event) {
    if (event->type() == QAccessible::NameChanged && event->accessibleInterface())
      Current()->names.push_back(event->accessibleInterface()->text(QAccessible::Name));
  }

  QAccessible::UpdateHandler FPrevious = nullptr;
};

TEST_F(WindowTest, APlaceLabelsNewTextIsAnnouncedToAReader) {
  Show();
  // Qt tells only while a reader listens: its bridge comes up once it has found the reader's bus.
  for (int i = 0; i < 200 && !QAccessible::isActive(); ++i) QTest::qWait(50);
  ASSERT_TRUE(QAccessible::isActive()) << "no reader listens";
  Announcements heard;
  form->Button1->Click();
  RunRace();
  std::multiset<QString> places;
  for (const QString& name : heard.names)
    if (name.size() == 1 && name[0].isDigit()) places.insert(name);
  EXPECT_EQ(places, (std::multiset<QString>{"1", "2", "3", "4", "5"}));
}

}  // namespace
