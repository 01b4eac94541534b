// The real main window, shown offscreen on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <map>
#include <memory>
#include <set>

#include "vcl/qt/QtBackend.h"
#include "window/Unit1.h"

// The widget behind a windowed control.
inline QWidget* W(const vcl::TWinControl* control) {
  return vcl::qt::Widget(*control);
}

class WindowTest : public ::testing::Test {
 protected:
  // Shows the window and makes it the active one, as a person starting the game sees it.
  void Show() {
    form->Show();
    QWidget* window = W(form.get());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  std::array<vcl::TImage*, 5> Runners() const {
    return {form->Image1, form->Image2, form->Image3, form->Image4, form->Image5};
  }
  std::array<vcl::TLabel*, 5> Places() const {
    return {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5};
  }
  std::array<vcl::TTimer*, 5> Timers() const {
    return {form->Timer1, form->Timer2, form->Timer3, form->Timer4, form->Timer5};
  }
  std::vector<int> Lefts() const {
    std::vector<int> out;
    for (auto* image : Runners()) out.push_back(image->Left());
    return out;
  }
  std::vector<vcl::String> Labels() const {
    std::vector<vcl::String> out;
    for (auto* label : Places()) out.push_back(label->Caption());
    return out;
  }
  // Runs the virtual clock until every runner is in, or the time runs out.
  void RunRace(vcl::Milliseconds limit = 1000000) {
    while (state.FinishCount < 5 && clock.NextDue() && clock.Now() < limit) clock.FireNext();
  }

  vcl::VirtualClock clock;
  std::vector<vcl::String> errors;
  // Where the window's errors go: recorded, unless a test shows them as the program does.
  vcl::ErrorDisplay display = [this](const vcl::String& m) { errors.push_back(m); };
  // What the window runs on: the application's platform, the virtual clock, the display above.
  vcl::TComponent root{
      {&vcl::Application->Platform(), &clock, [this](const vcl::String& m) { display(m); }}};
  race::State state;
  std::unique_ptr<TForm1> form = std::make_unique<TForm1>(&root, state);
};
