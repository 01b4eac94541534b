// The main window as a person uses it: what it shows, its buttons by mouse and key, closing,
// resizing, and errors, all offscreen on the virtual clock.
#include <QCloseEvent>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "assets/Pictures.h"
#include "design_table.h"
#include "window_fixture.h"

namespace {

QRect Q(const vcl::TRect& r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

const std::vector<int> kAtStart(5, 72);
const std::vector<vcl::String> kWaiting(5, "...");

TEST_F(WindowTest, TheFirstViewIsTheTrackWithEveryoneWaiting) {
  // FormCreate ran once the design was in place, before the window is shown.
  EXPECT_EQ(state.FramePhase1, 1);
  EXPECT_EQ(state.FramePhase5, 1);
  Show();
  EXPECT_EQ(W(form.get())->windowTitle(), QString::fromUtf8("Вирдалон"));
  EXPECT_EQ(Lefts(), kAtStart);
  EXPECT_EQ(Labels(), kWaiting);
  const vcl::TPicture rest =
      vcl::TPicture::FromResource(&vcl::Application->Platform(), pictures::RunnerRest);
  for (auto* runner : Runners()) EXPECT_TRUE(runner->Picture() == rest);
  for (auto* timer : Timers()) EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(clock.LiveTimers(), 0u);
  EXPECT_FALSE(form->Cab1->Visible());
  EXPECT_FALSE(form->Cab2->Visible());
  EXPECT_FALSE(W(form->Panel1)->isVisible());

  // What the window paints: the track, the runners over it in their white squares.
  QImage shot = W(form.get())->grab().toImage();
  ASSERT_GE(shot.width(), 940);
  ASSERT_GE(shot.height(), 536);
  QImage track = vcl::qt::ToQImage(
      vcl::TPicture::FromResource(&vcl::Application->Platform(), pictures::Track));
  EXPECT_EQ(shot.pixel(30, 50), track.pixel(30, 50));    // a lane number
  EXPECT_EQ(shot.pixel(860, 30), track.pixel(860, 30));  // a finish strip: Panel1 is hidden
  QImage restImage = vcl::qt::ToQImage(rest);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(shot.pixel(72 + x, 328 + y), restImage.pixel(x, y));
  // The place labels are opaque money green.
  EXPECT_EQ(shot.pixel(form->Label3->Left() + 1, form->Label3->Top() + 1), qRgb(192, 220, 192));
}

// What Qt shows of the design's table (design_table.h); design_tests.cpp checks the components
// themselves on every backend.
TEST_F(WindowTest, ComponentsStandWhereTheDesignPutsThem) {
  Show();
  EXPECT_EQ(W(form.get())->size(), QSize(940, 536));
  EXPECT_EQ(W(form.get())->pos(), QPoint(192, 124));  // the frame's place on the screen
  EXPECT_EQ(W(form.get())->windowTitle(), QString::fromUtf8("Вирдалон"));
  for (const design::Designed& d : design::kComponents) {
    SCOPED_TRACE(d.name);
    auto* control = dynamic_cast<vcl::TControl*>(form->FindComponent(d.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Visible(), d.visible);
    auto* label = dynamic_cast<vcl::TLabel*>(control);
    auto* windowed = dynamic_cast<vcl::TWinControl*>(control);
    if (label) {
      QFontInfo font(vcl::qt::ToQFont(label->Font()));
      EXPECT_EQ(font.family().toStdString(), d.face);
      EXPECT_EQ(font.pixelSize(), d.pixelHeight);
      EXPECT_EQ(font.bold(), d.bold);
    }
    if (windowed) {
      EXPECT_EQ(W(windowed)->isVisible(), d.visible);
      if (d.visible) {
        EXPECT_EQ(W(windowed)->geometry(), Q(d.bounds));
      }
    }
    if (auto* button = qobject_cast<QPushButton*>(windowed ? W(windowed) : nullptr)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(d.caption));
      QFontInfo font(button->font());
      EXPECT_EQ(font.family().toStdString(), d.face);
      EXPECT_EQ(font.pixelSize(), d.pixelHeight);
      EXPECT_EQ(font.bold(), d.bold);
    }
  }
  EXPECT_EQ(form->Color(), vcl::clWhite);
  for (auto* timer : Timers()) {
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
  }
  Qt::WindowFlags flags = W(form.get())->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

// The face drawn for a font is its stand-in only where it names one: the same family with and
// without, and a stand-in that the program does not carry.
TEST(StandInFaces, DrawnWhereTheFontNamesOneAndTheFileIsCarried) {
  const vcl::TFaceStandIn carried{"Blankenburg_UNZ1A.ttf", "Blankenburg_UNZ1A"};
  const vcl::TFaceStandIn missing{"no-such-face.ttf", "No Such Face"};
  struct Case {
    const vcl::TFaceStandIn* standIn;
    bool drawnInIt;
  };
  for (const Case& c : {Case{&carried, true}, Case{nullptr, false}, Case{&missing, false}}) {
    vcl::TFont font;
    font.Name = "Old English Text MT";
    font.StandIn = c.standIn;
    const QString family = QFontInfo(vcl::qt::ToQFont(font)).family();
    EXPECT_EQ(family == QStringLiteral("Blankenburg_UNZ1A"), c.drawnInIt)
        << (c.standIn ? c.standIn->File : "none") << ": " << family.toStdString();
  }
}

struct Press {
  const char* how;
  std::function<void(TForm1&)> press;
  friend void PrintTo(const Press& p, std::ostream* os) { *os << p.how; }
};

class StartTest : public WindowTest, public ::testing::WithParamInterface<Press> {};

TEST_P(StartTest, ARaceRunsFromStartToPlaces) {
  Show();
  ASSERT_TRUE(W(form->Button1)->hasFocus());
  GetParam().press(*form);
  for (auto* timer : Timers()) EXPECT_TRUE(timer->Enabled());
  clock.RunUntil(999);
  EXPECT_EQ(Lefts(), kAtStart);
  clock.RunUntil(1000);
  EXPECT_EQ(Lefts(), std::vector<int>(5, 82));
  RunRace();
  EXPECT_EQ(Lefts(), std::vector<int>(5, 862));
  std::vector<vcl::String> places = Labels();
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<vcl::String>{"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ByMouseAndKey, StartTest,
    ::testing::Values(
        Press{"Mouse", [](TForm1& f) { QTest::mouseClick(W(f.Button1), Qt::LeftButton); }},
        Press{"Space",
              [](TForm1&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }},
        Press{"Return",
              [](TForm1&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        Press{"Enter",
              [](TForm1&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter); }}),
    [](const auto& test) { return std::string(test.param.how); });

TEST_F(WindowTest, TabMovesBetweenTheTwoButtonsOnly) {
  Show();
  EXPECT_EQ(QApplication::focusWidget(), W(form->Button1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), W(form->BitBtn1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), W(form->Button1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), W(form->BitBtn1));
  // Space on the exit button closes the window, not a race.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_FALSE(W(form.get())->isVisible());
  for (auto* timer : Timers()) EXPECT_FALSE(timer->Enabled());
}

struct Exit {
  const char* how;
  std::function<void(TForm1&)> close;
  friend void PrintTo(const Exit& e, std::ostream* os) { *os << e.how; }
};

class ExitTest : public WindowTest, public ::testing::WithParamInterface<Exit> {};

TEST_P(ExitTest, EndsTheProgramMidRace) {
  Show();
  QTest::mouseClick(W(form->Button1), Qt::LeftButton);
  clock.RunUntil(2000);
  ASSERT_EQ(clock.LiveTimers(), 5u);
  // The real message loop: closing the main window must end it, with exit code 0.
  QTimer::singleShot(0, [this] { GetParam().close(*form); });
  QTimer::singleShot(5000, [] { QApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(W(form.get())->isVisible());
  form.reset();  // the window and all it owns go; the timers stop with it
  EXPECT_EQ(clock.LiveTimers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ByButtonAndWindow, ExitTest,
    ::testing::Values(Exit{"ExitButton",
                           [](TForm1& f) { QTest::mouseClick(W(f.BitBtn1), Qt::LeftButton); }},
                      Exit{"CloseBox", [](TForm1& f) { W(&f)->windowHandle()->close(); }}),
    [](const auto& test) { return std::string(test.param.how); });

TEST_F(WindowTest, ResizingMovesNothingAndShowsNoScrollBars) {
  Show();
  auto bounds = [this] {
    std::vector<QRect> out;
    for (auto* runner : Runners()) out.push_back(Q(runner->BoundsRect()));
    for (auto* label : Places()) out.push_back(Q(label->BoundsRect()));
    out.push_back(W(form->Button1)->geometry());
    out.push_back(W(form->BitBtn1)->geometry());
    return out;
  };
  const std::vector<QRect> before = bounds();
  for (QSize size : {QSize(400, 300), QSize(1200, 800)}) {
    W(form.get())->resize(size);
    EXPECT_EQ(bounds(), before) << size.width();
    EXPECT_TRUE(W(form.get())->findChildren<QScrollBar*>().isEmpty());
  }
  QImage shot = W(form.get())->grab().toImage();
  EXPECT_EQ(shot.pixel(1100, 700), qRgb(255, 255, 255));  // beyond the track: white
  EXPECT_EQ(shot.pixel(950, 100), qRgb(255, 255, 255));
}

TEST_F(WindowTest, TheWindowIconIsTheDesignsOwnAt32Pixels) {
  const QIcon icon = W(form.get())->windowIcon();
  const QImage designed = QImage(":/assets/icon.ico").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(designed.size(), QSize(32, 32));
  EXPECT_EQ(icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
            designed);
  for (int size : {16, 24, 48, 64, 128, 256})  // the other sizes drawn for the desktop
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
}

TEST_F(WindowTest, AWindowManagerThatMaximisesAnywayIsUndone) {
  Show();
  QWidget* window = W(form.get());
  const QSize normal = window->size();
  window->setWindowState(Qt::WindowMaximized);  // what a title-bar double-click may do
  for (int i = 0; i < 10 && (window->isMaximized() || window->size() != normal); ++i)
    QCoreApplication::processEvents();
  EXPECT_FALSE(window->isMaximized());
  EXPECT_EQ(window->size(), normal);
  // Minimising is left alone.
  window->setWindowState(Qt::WindowMinimized);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isMinimized());
}

TEST_F(WindowTest, ATimerFailureGoesToTheMessageBoxAndTheProgramGoesOn) {
  display = [](const vcl::String& m) { vcl::Application->ShowException(m); };
  Show();
  form->Button1->Click();
  RunRace();
  clock.SetLimit(3);
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shown = box->text();
    box->accept();
  });
  QTest::mouseClick(W(form->Button1), Qt::LeftButton);
  EXPECT_EQ(shown, "Not enough timers available");
  // The rest of start/restart was skipped: nobody went back to the start.
  EXPECT_EQ(Lefts(), std::vector<int>(5, 862));
  EXPECT_EQ(state.FinishCount, 5);
  // And the program goes on: the three lanes that got timers run again, the others stand.
  clock.SetLimit(std::nullopt);
  clock.RunUntil(clock.Now() + 200);
  EXPECT_TRUE(W(form.get())->isVisible());
  // Each of the three steps once past the finish and takes the next place.
  EXPECT_EQ(Lefts(), (std::vector<int>{872, 872, 872, 862, 862}));
  EXPECT_EQ(state.FinishCount, 8);
}

}  // namespace
