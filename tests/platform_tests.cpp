// What the core does for every backend (vcl/Platform.h), on a platform of the test's own: the
// guard around painting and around the clock's turn, and the text extents it keeps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/RealClock.h"
#include "vcl/StdCtrls.h"

namespace {

class NoPeer : public vcl::TFormPeer {
 public:
  void SetBounds(const vcl::TRect&) override {}
  void SetVisible(bool) override {}
  void SetCaption(const vcl::String&) override {}
  void SetFont(const vcl::TFont&) override {}
  void Invalidate(const vcl::TRect&) override {}
  void SetFocus() override {}
  void SetTabOrder(const std::vector<vcl::TWindowPeer*>&) override {}
  void SetBorderIcons(vcl::TBorderIcons) override {}
  void SetIcon(const vcl::TIcon&) override {}
  void Show() override {}
  void Close() override {}
  void TextChanged(vcl::TGraphicControl&) override {}
};

// Measures a text as its length by the font's height, times the resolution; keeps what it was
// asked to measure and what was posted to its loop.
class Platform : public vcl::TPlatform {
 public:
  std::unique_ptr<vcl::TFormPeer> CreateFormPeer(vcl::TForm&) override {
    return std::make_unique<NoPeer>();
  }
  std::unique_ptr<vcl::TWindowPeer> CreateButtonPeer(vcl::TButton&, vcl::TWindowPeer&) override {
    return nullptr;
  }
  std::unique_ptr<vcl::TWindowPeer> CreatePanelPeer(vcl::TPanel&, vcl::TWindowPeer&) override {
    return nullptr;
  }
  vcl::TColor SystemColor(vcl::TColor) override { return vcl::clBlack; }
  vcl::TSize MeasureText(const vcl::TFont& font, const vcl::String& text) override {
    measured.push_back(text);
    return {int(text.size()) * resolution, font.PixelHeight() * resolution};
  }
  int TextResolution() override { return resolution; }
  vcl::TPicture LoadPicture(const vcl::String&) override { return {}; }
  std::unique_ptr<vcl::TWaker> MakeWaker(vcl::RealClock&) override { return nullptr; }
  int Run() override { return 0; }
  void Post(std::function<void()> action) override { posted.push_back(std::move(action)); }
  void ShowError(const vcl::String&, const vcl::String&, vcl::TForm*) override {}
  void SetDesktopFileName(const vcl::String&) override {}

  // Runs what was posted so far, as the loop would.
  void Turn() {
    std::vector<std::function<void()>> now;
    now.swap(posted);
    for (auto& action : now) action();
  }

  int resolution = 1;
  std::vector<vcl::String> measured;
  std::vector<std::function<void()>> posted;
};

TEST(Platform, ATextIsMeasuredOncePerFontTextAndResolution) {
  vcl::TFont bold;
  bold.Bold = true;
  struct Ask {
    const char* text;
    bool bold;
    int resolution;
    bool measured;  // asked of the platform, not kept
  };
  const Ask asks[] = {
      {"1", false, 1, true}, {"1", false, 1, false}, {"2", false, 1, true},
      {"1", true, 1, true},  {"1", false, 2, true},  {"1", false, 1, false},
      {"2", false, 2, true}, {"", false, 1, true},   {"", false, 1, false},
  };
  Platform platform;
  for (const Ask& ask : asks) {
    SCOPED_TRACE(testing::Message()
                 << '"' << ask.text << "\" bold=" << ask.bold << " at " << ask.resolution);
    platform.resolution = ask.resolution;
    platform.measured.clear();
    const vcl::TFont font = ask.bold ? bold : vcl::TFont{};
    const vcl::TSize size = platform.TextExtent(font, ask.text);
    EXPECT_EQ(platform.measured.size(), ask.measured ? 1u : 0u);
    EXPECT_EQ(size.Width, int(std::string(ask.text).size()) * ask.resolution);
    EXPECT_EQ(size.Height, font.PixelHeight() * ask.resolution);
  }
}

TEST(Platform, TheLastSixteenTextsAreKept) {
  Platform platform;
  for (int i = 0; i < 17; ++i) platform.TextExtent({}, std::to_string(i));
  platform.measured.clear();
  for (int i = 16; i >= 1; --i) platform.TextExtent({}, std::to_string(i));
  EXPECT_TRUE(platform.measured.empty());
  platform.TextExtent({}, "0");
  EXPECT_EQ(platform.measured, std::vector<vcl::String>{"0"});
}

// Counts what it is asked to draw; throws on a fill of the colour it is told to refuse.
class Canvas : public vcl::TCanvas {
 public:
  void FillRect(const vcl::TRect&, vcl::TColor color) override {
    if (refuse && color == *refuse) throw std::runtime_error("Cannot fill");
    filled.push_back(color);
  }
  void Draw(int, int, const vcl::TPicture&, const vcl::TRect&) override {}
  void TextOut(int, int, const vcl::String&, const vcl::TFont&) override {}
  void IntersectClip(const vcl::TRect&) override {}
  void RestoreClip() override {}

  std::optional<vcl::TColor> refuse;
  std::vector<vcl::TColor> filled;
};

class Form : public vcl::TForm {
 public:
  using vcl::TForm::TForm;
};

// An error while painting ends that paint and is shown once the paint has returned, never
// inside it; while it waits or shows, a paint that fails again shows nothing more.
TEST(Platform, AnErrorWhilePaintingIsShownOnceThePaintHasReturned) {
  Platform platform;
  std::vector<vcl::String> shown;
  vcl::TComponent root{{&platform, nullptr, [&](const vcl::String& m) { shown.push_back(m); }}};
  auto* form = root.Create<Form>();
  form->SetBounds(0, 0, 100, 100);
  form->SetColor(vcl::clWhite);
  constexpr vcl::TColor red = 0x0000FF, blue = 0xFF0000;
  auto* first = form->Create<vcl::TLabel>();
  first->SetParent(form);
  first->SetCaption("1");
  first->SetColor(red);
  auto* second = form->Create<vcl::TLabel>();
  second->SetParent(form);
  second->SetCaption("2");
  second->SetColor(blue);
  const vcl::TRegion all{vcl::TRect::Bounds(0, 0, 100, 100)};

  Canvas canvas;
  canvas.refuse = red;
  form->PaintArea(canvas, all);  // noexcept: an error escaping it would end the program here
  EXPECT_EQ(canvas.filled, std::vector<vcl::TColor>{vcl::clWhite});  // the rest skipped
  EXPECT_TRUE(shown.empty());
  form->PaintArea(canvas, all);
  EXPECT_EQ(platform.posted.size(), 1u);
  platform.Turn();
  EXPECT_EQ(shown, std::vector<vcl::String>{"Cannot fill"});

  // Shown, the next failure is shown again; and a paint that succeeds paints it all.
  form->PaintArea(canvas, all);
  platform.Turn();
  EXPECT_EQ(shown.size(), 2u);
  canvas.refuse.reset();
  canvas.filled.clear();
  form->PaintArea(canvas, all);
  EXPECT_EQ(canvas.filled, (std::vector<vcl::TColor>{vcl::clWhite, red, blue}));
  EXPECT_TRUE(platform.posted.empty());
  EXPECT_EQ(shown.size(), 2u);
}

// Sets nothing until told to throw; counts what it is set to.
class Waker : public vcl::TWaker {
 public:
  void WakeAt(std::optional<TimePoint> at) override {
    if (fail) throw std::runtime_error("Cannot set the timer");
    set.push_back(at);
  }
  std::string Name() const override { return "test"; }
  bool fail = false;
  std::vector<std::optional<TimePoint>> set;
};

class Client : public vcl::TimerClient {
  void TimerFired() noexcept override {}
};

// A real clock on a waker of the test's own.
struct ClockOnAWaker {
  Waker* waker = nullptr;
  vcl::RealClock clock{[this](vcl::RealClock&) {
    auto made = std::make_unique<Waker>();
    waker = made.get();
    return made;
  }};
};

// A wake-up lets nothing escape into the event loop, and sets its waker again after one failed.
TEST(Platform, AWakeUpThrowsNothingAndSetsAFailedWakerAgain) {
  ClockOnAWaker on;
  auto& [waker, clock] = on;
  Client client;
  clock.Arm(client, 60000);
  ASSERT_EQ(waker->set.size(), 1u);
  waker->fail = true;
  clock.WakeUp();  // noexcept: an error escaping it would end the program here
  waker->fail = false;
  clock.WakeUp();
  ASSERT_EQ(waker->set.size(), 2u);
  EXPECT_EQ(waker->set[1], waker->set[0]);
  clock.Disarm(client);
}

// A waker that failed to be set, as a click arms the timers, is set at the queue's next change.
TEST(Platform, AWakerThatFailedToBeSetIsSetAtTheNextChance) {
  ClockOnAWaker on;
  auto& [waker, clock] = on;
  Client first, second;
  waker->fail = true;
  EXPECT_THROW(clock.Arm(first, 60000), std::runtime_error);
  waker->fail = false;
  clock.Arm(second, 120000);  // behind the first: the head, and so the waker's time, is the same
  ASSERT_EQ(waker->set.size(), 1u);
  EXPECT_TRUE(waker->set[0].has_value());
  clock.Disarm(second);
  clock.Disarm(first);
}

}  // namespace
