// The main window as a person uses it: what it shows, its buttons by mouse and key, closing,
// resizing, and errors, all offscreen on the virtual clock.
#include <QCloseEvent>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "assets/Pictures.h"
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
  const vcl::TPicture rest = vcl::TPicture::FromResource(pictures::RunnerRest);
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
  QImage track = vcl::qt::ToQImage(vcl::TPicture::FromResource(pictures::Track));
  EXPECT_EQ(shot.pixel(30, 50), track.pixel(30, 50));    // a lane number
  EXPECT_EQ(shot.pixel(860, 30), track.pixel(860, 30));  // a finish strip: Panel1 is hidden
  QImage restImage = vcl::qt::ToQImage(rest);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(shot.pixel(72 + x, 328 + y), restImage.pixel(x, y));
  // The place labels are opaque money green.
  EXPECT_EQ(shot.pixel(form->Label3->Left() + 1, form->Label3->Top() + 1), qRgb(192, 220, 192));
}

// The design's table, written from the design and not read back from the code. Labels size
// themselves to their text, and the design's sizes are its fonts'; the free stand-ins may come
// out smaller but never larger, so that nothing runs into its neighbour.
struct Designed {
  const char* name;
  QRect bounds;
  const char* caption;  // nullptr: none
  const char* face;     // the stand-in actually drawn; nullptr: no text of its own
  int pixelHeight;
  bool bold;
  bool visible;
  int tabOrder;  // -1: not a windowed control
};

// clang-format off
const Designed kDesign[] = {
  {"Image6",  {0, 0, 940, 536},     nullptr,         nullptr,           0,  false, true,  -1},
  {"Image1",  {72, 24, 48, 48},     nullptr,         nullptr,           0,  false, true,  -1},
  {"Image2",  {72, 104, 48, 48},    nullptr,         nullptr,           0,  false, true,  -1},
  {"Image3",  {72, 176, 48, 48},    nullptr,         nullptr,           0,  false, true,  -1},
  {"Image4",  {72, 248, 48, 48},    nullptr,         nullptr,           0,  false, true,  -1},
  {"Image5",  {72, 328, 48, 48},    nullptr,         nullptr,           0,  false, true,  -1},
  {"Cab1",    {0, 0, 48, 48},       nullptr,         nullptr,           0,  false, false, -1},
  {"Cab2",    {0, 0, 48, 48},       nullptr,         nullptr,           0,  false, false, -1},
  {"Label1",  {184, 400, 18, 23},   "...",           "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label2",  {184, 424, 18, 23},   "...",           "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label3",  {184, 448, 18, 23},   "...",           "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label4",  {184, 472, 18, 23},   "...",           "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label5",  {184, 496, 18, 23},   "...",           "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label6",  {80, 400, 98, 24},    "1 дорожка:",    "Liberation Sans", 19, false, true,  -1},
  {"Label7",  {80, 424, 98, 24},    "2 дорожка:",    "Liberation Sans", 19, false, true,  -1},
  {"Label8",  {80, 448, 98, 24},    "3 дорожка:",    "Liberation Sans", 19, false, true,  -1},
  {"Label9",  {80, 472, 98, 24},    "4 дорожка:",    "Liberation Sans", 19, false, true,  -1},
  {"Label10", {80, 496, 98, 24},    "5 дорожка:",    "Liberation Sans", 19, false, true,  -1},
  {"Button1", {224, 408, 137, 25},  "Старт/рестарт", "Liberation Sans", 11, false, true,  0},
  {"Panel1",  {857, 24, 8, 345},    nullptr,         nullptr,           0,  false, false, 1},
  {"BitBtn1", {224, 440, 137, 25},  "Выход",         "Liberation Sans", 11, false, true,  2},
};
// clang-format on

TEST_F(WindowTest, ComponentsStandWhereTheDesignPutsThem) {
  Show();
  EXPECT_EQ(W(form.get())->size(), QSize(940, 536));
  EXPECT_EQ(W(form.get())->pos(), QPoint(192, 124));  // the frame's place on the screen
  EXPECT_EQ(W(form.get())->windowTitle(), QString::fromUtf8("Вирдалон"));
  for (const Designed& d : kDesign) {
    SCOPED_TRACE(d.name);
    auto* control = dynamic_cast<vcl::TControl*>(form->FindComponent(d.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Visible(), d.visible);
    auto* label = dynamic_cast<vcl::TLabel*>(control);
    auto* windowed = dynamic_cast<vcl::TWinControl*>(control);
    if (label) {
      EXPECT_EQ(Q(control->BoundsRect()).topLeft(), d.bounds.topLeft());
      EXPECT_GT(control->Width(), 0);
      EXPECT_LE(control->Width(), d.bounds.width());
      EXPECT_GE(control->Height(), d.pixelHeight);
      EXPECT_LE(control->Height(), d.bounds.height());
      EXPECT_EQ(label->Caption(), d.caption);
      EXPECT_EQ(label->Color(), vcl::clMoneyGreen);
      QFontInfo font(vcl::qt::ToQFont(label->Font()));
      EXPECT_EQ(font.family().toStdString(), d.face);
      EXPECT_EQ(font.pixelSize(), d.pixelHeight);
      EXPECT_EQ(font.bold(), d.bold);
    } else if (!d.visible && !windowed) {
      EXPECT_EQ(Q(control->BoundsRect()).size(),
                d.bounds.size());  // a hidden holder's place is moot
    } else {
      EXPECT_EQ(Q(control->BoundsRect()), d.bounds);  // Panel1's Left is the finish line
    }
    if (windowed) {
      EXPECT_EQ(windowed->TabOrder(), d.tabOrder);
      EXPECT_EQ(W(windowed)->isVisible(), d.visible);
      if (d.visible) {
        EXPECT_EQ(W(windowed)->geometry(), d.bounds);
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

TEST_F(WindowTest, MinimisingDoesNotPauseARace) {
  Show();
  form->Button1->Click();
  form->Minimize();
  clock.RunUntil(1500);
  std::vector<int> moved = Lefts();
  form->Restore();
  EXPECT_EQ(Lefts(), moved);
  for (int left : moved) EXPECT_GT(left, 82);
}

TEST_F(WindowTest, ATimerFailureGoesToTheMessageBoxAndTheProgramGoesOn) {
  vcl::SetErrorDisplay([](const vcl::String& m) { vcl::Application->ShowException(m); });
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
  // And the program goes on: the three lanes that got timers run again.
  clock.SetLimit(std::nullopt);
  clock.RunUntil(clock.Now() + 200);
  EXPECT_TRUE(W(form.get())->isVisible());
}

}  // namespace
