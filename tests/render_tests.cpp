// What the window draws at the moments that show everything, through the component layer alone:
// the same source on every backend. Each backend has references of its own under
// references/<backend>/ (the Qt backend's are references/ itself) for what text and native
// buttons look like there; everywhere else, every backend draws the very pixels of the Qt
// references: the track, the runners, the labels' ground.
//
// VIRDALON_REDRAW_REFERENCES=1 writes this backend's references anew instead; look at each.
// Beside them, what becomes of an error raised while the platform paints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design_table.h"
#include "moments.h"
#include "vcl/Forms.h"
#include "vcl/Harness.h"
#include "vcl/TimerService.h"
#include "window/Unit1.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out.flush());
}

// Where the two differ, outside the rectangles left out; at most `most` of them, for the message.
std::vector<vcl::TPoint> Differences(const vcl::TPicture& a, const vcl::TPicture& b,
                                     const std::vector<vcl::TRect>& leftOut, std::size_t most) {
  std::vector<vcl::TPoint> found;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      bool skipped = false;
      for (const vcl::TRect& r : leftOut)
        skipped |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      if (skipped || a.Pixel(x, y) == b.Pixel(x, y)) continue;
      found.push_back({x, y});
      if (found.size() >= most) return found;
    }
  return found;
}

::testing::AssertionResult Same(vcl::THarness& harness, const vcl::TPicture& actual,
                                const vcl::TPicture& expected, const std::string& name,
                                const std::vector<vcl::TRect>& leftOut) {
  if (expected.Empty())
    return ::testing::AssertionFailure() << "no reference " << name << ": run make references";
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
    return ::testing::AssertionFailure()
           << name << ": " << actual.Width() << " x " << actual.Height() << " against "
           << expected.Width() << " x " << expected.Height();
  std::vector<vcl::TPoint> differ = Differences(actual, expected, leftOut, 10);
  if (differ.empty()) return ::testing::AssertionSuccess();
  const std::string out = std::string(PICTURE_OUT) + "/" + name + "-actual.png";
  Write(out, harness.EncodePng(actual));
  auto failure = ::testing::AssertionFailure() << name << " differs at";
  for (const vcl::TPoint& p : differ) failure << " (" << p.X << "," << p.Y << ")";
  return failure << "; what was drawn is in " << out;
}

class RenderTest : public ::testing::Test {
 protected:
  void Press() { form->Button1->Click(); }
  // Runs the clock to `time`.
  void RunTo(vcl::Milliseconds time) {
    while (clock.NextDue() && *clock.NextDue() <= time) clock.FireNext();
    clock.RunUntil(time);
  }

  std::unique_ptr<vcl::THarness> harness = vcl::MakeHarness(vcl::Application->Platform());
  vcl::VirtualClock clock;
  vcl::TComponent root{{&vcl::Application->Platform(), &clock}};
  race::State state;
  std::unique_ptr<TForm1> form = std::make_unique<TForm1>(&root, state);
};

TEST_F(RenderTest, EveryMomentAsDrawnAfresh) {
  // Shown and given the focus, as a person starting the game sees it: the loop runs once for
  // the platform to make it the active window.
  form->Show();
  harness->Post([this] { harness->Terminate(0); });
  vcl::Application->Platform().Run();
  const std::string own = std::string(REFERENCE_DIR) + "/" + VIRDALON_BACKEND_REFERENCES;
  const std::string qt = REFERENCE_DIR;
  const bool redraw = std::getenv("VIRDALON_REDRAW_REFERENCES") != nullptr;
  // What only this backend's references hold: text and native buttons, in whatever size they
  // take here or in the design.
  std::vector<vcl::TRect> ownDrawing;
  for (const design::Designed& d : design::kComponents) {
    if (!d.caption) continue;
    auto* control = dynamic_cast<vcl::TControl*>(form->FindComponent(d.name));
    ASSERT_NE(control, nullptr) << d.name;
    ownDrawing.push_back(d.bounds);
    ownDrawing.push_back(control->BoundsRect());
  }
  const std::vector<moments::Moment> every = moments::Every(
      clock, [this] { Press(); }, [this](vcl::Milliseconds time) { RunTo(time); });
  for (const moments::Moment& moment : every) {
    moment.reach();
    const vcl::TPicture drawn = harness->Render(*form);
    ASSERT_FALSE(drawn.Empty()) << moment.name;
    const std::string file = std::string("/") + moment.name + ".png";
    if (redraw) {
      ASSERT_TRUE(Write(own + file, harness->EncodePng(drawn))) << own + file;
      continue;
    }
    EXPECT_TRUE(Same(*harness, drawn, harness->DecodePng(Read(own + file)), moment.name, {}));
    EXPECT_TRUE(Same(*harness, drawn, harness->DecodePng(Read(qt + file)),
                     std::string(moment.name) + "-beside-qt", ownDrawing));
  }
}

// A control that fails to paint while told to; otherwise it fills its bounds in red.
class Refusing : public vcl::TGraphicControl {
 public:
  using vcl::TGraphicControl::TGraphicControl;
  void Paint(vcl::TCanvas& canvas, const vcl::TRegion&) const override {
    if (refuse) throw vcl::Exception("Cannot paint");
    canvas.FillRect(BoundsRect(), kRed);
  }
  static constexpr vcl::TColor kRed = 0x0000FF;
  bool refuse = false;
};

// An error raised while the platform paints goes to the error display once the paint has
// returned, and the window goes on painting.
TEST(PaintErrorTest, ReachesTheErrorDisplayAfterThePaintAndTheWindowGoesOn) {
  const std::unique_ptr<vcl::THarness> harness = vcl::MakeHarness(vcl::Application->Platform());
  vcl::VirtualClock clock;
  std::vector<vcl::String> shown;
  vcl::TComponent root{{&vcl::Application->Platform(), &clock,
                        [&shown](const vcl::String& m) { shown.push_back(m); }}};
  auto* form = root.Create<vcl::TForm>();
  form->SetBounds(0, 0, 80, 60);
  form->SetColor(vcl::clWhite);
  auto* refusing = form->Create<Refusing>();
  refusing->SetParent(form);
  refusing->SetBounds(10, 10, 20, 20);
  const auto turn = [&harness] {
    harness->Post([&harness] { harness->Terminate(0); });
    vcl::Application->Platform().Run();
  };
  form->Show();
  turn();
  ASSERT_TRUE(shown.empty());

  refusing->refuse = true;
  const vcl::TPicture failed = harness->Render(*form);
  EXPECT_TRUE(shown.empty()) << "shown inside the paint";
  ASSERT_FALSE(failed.Empty());
  EXPECT_EQ(failed.Pixel(15, 15), 0xFFFFFFFFu);  // the form's ground; the rest skipped
  turn();
  EXPECT_EQ(shown, std::vector<vcl::String>{"Cannot paint"});

  refusing->refuse = false;
  const vcl::TPicture painted = harness->Render(*form);
  ASSERT_FALSE(painted.Empty());
  EXPECT_EQ(painted.Pixel(15, 15), 0xFFFF0000u);
  turn();
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
