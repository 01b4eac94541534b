// Ownership of components, what a tree of them runs on, the guard around every event, the
// rectangles that repaints are made of and pictures decoded when first read, on the layer's
// platform-free core.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/Types.h"

namespace {

// Records its own destruction, and which of its siblings its owner could still find then.
class Probe : public vcl::TComponent {
 public:
  Probe(vcl::TComponent* owner, std::vector<std::string>& log, const std::string& name)
      : vcl::TComponent(owner), FLog(log) {
    SetName(name);
  }
  ~Probe() override {
    std::string seen;
    for (const char* other : {"a", "b", "c"})
      if (Owner() && Owner()->FindComponent(other)) seen += other;
    FLog.push_back(Name() + " sees " + (seen.empty() ? "-" : seen));
  }

 private:
  std::vector<std::string>& FLog;
};

TEST(Components, AnOwnerDestroysWhatItOwnsLastCreatedFirst) {
  std::vector<std::string> log;
  {
    vcl::TComponent form(nullptr);
    form.Create<Probe>(log, "a");
    auto* b = form.Create<Probe>(log, "b");
    b->Create<Probe>(log, "b1");
    form.Create<Probe>(log, "c");
    EXPECT_EQ(form.FindComponent("b"), b);
    EXPECT_EQ(form.FindComponent("b1"), nullptr);  // only what it owns itself
    EXPECT_EQ(b->Owner(), &form);
  }
  // Each one, as it goes, is no longer found by its siblings; those made before it still are.
  // What a component owns goes after the component's own destructor has run.
  EXPECT_EQ(log, (std::vector<std::string>{"c sees ab", "b sees a", "b1 sees -", "a sees -"}));
}

// What a component runs on is its root's, whatever roots exist beside it: two trees, each on a
// clock and a display of its own, see only their own.
TEST(Services, EachTreeRunsOnItsRootsClockAndShowsItsErrorsOnItsDisplay) {
  struct Tree {
    vcl::VirtualClock clock;
    std::vector<vcl::String> shown;
    vcl::TComponent root{{nullptr, &clock, [this](const vcl::String& m) { shown.push_back(m); }}};
  };
  Tree a, b;
  vcl::TComponent* form = a.root.Create<vcl::TComponent>();
  auto* timer = form->Create<vcl::TTimer>();
  timer->SetInterval(50);
  timer->SetOnTimer([](vcl::TObject*) { throw vcl::Exception("from a's timer"); });
  auto* button = b.root.Create<vcl::TButton>();
  vcl::Milliseconds clicked = -1;
  button->SetOnClick([&](vcl::TObject*) {
    clicked = b.clock.Now();
    throw vcl::Exception("from b's button");
  });
  EXPECT_EQ(a.clock.LiveTimers(), 1u);
  EXPECT_EQ(b.clock.LiveTimers(), 0u);
  a.clock.RunUntil(50);
  b.clock.RunUntil(70);
  button->Click();
  EXPECT_EQ(clicked, 70);  // at b's moment, not a's
  EXPECT_EQ(a.shown, (std::vector<vcl::String>{"from a's timer"}));
  EXPECT_EQ(b.shown, (std::vector<vcl::String>{"from b's button"}));
}

TEST(Services, ATimerWithoutAClockIsAnErrorAndAButtonWithoutOneClicksAtOnce) {
  vcl::TComponent alone(nullptr);
  EXPECT_THROW(alone.Create<vcl::TTimer>(), vcl::Exception);
  bool clicked = false;
  auto* button = alone.Create<vcl::TButton>();
  button->SetOnClick([&](vcl::TObject*) { clicked = true; });
  button->Click();
  EXPECT_TRUE(clicked);
}

// The error display may run a modal loop (a message box): its tree's clock is told for as long.
TEST(Services, TheClockIsToldOfTheDisplaysModalLoop) {
  struct Clock : vcl::VirtualClock {
    int open = 0, opened = 0;
    void ModalLoopBegins() override { ++open, ++opened; }
    void ModalLoopEnds() override { --open; }
  } clock;
  int openWhileShown = -1;
  const vcl::TServices services{nullptr, &clock,
                                [&](const vcl::String&) { openWhileShown = clock.open; }};
  vcl::Guarded(services, [] { throw vcl::Exception("shown"); });
  EXPECT_EQ(openWhileShown, 1);
  EXPECT_EQ(clock.opened, 1);
  EXPECT_EQ(clock.open, 0);
}

TEST(Dispatch, AnErrorEndsItsHandlerAndGoesToTheDisplay) {
  struct Case {
    const char* what;
    void (*raise)();
    std::vector<vcl::String> shown;
  };
  const Case cases[] = {
      {"nothing", [] {}, {}},
      {"the layer's own",
       [] { throw vcl::EConvertError("'x' is not a valid integer value"); },
       {"'x' is not a valid integer value"}},
      {"the library's", [] { throw std::out_of_range("vector"); }, {"vector"}},
      {"not an exception", [] { throw 42; }, {"Unknown error"}},
  };
  for (const Case& c : cases) {
    std::vector<vcl::String> shown;
    const vcl::TServices services{nullptr, nullptr,
                                  [&shown](const vcl::String& m) { shown.push_back(m); }};
    bool after = false;
    vcl::Guarded(services, [&] {
      c.raise();
      after = true;
    });
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(after, c.shown.empty()) << c.what;
  }
}

TEST(Dispatch, ADisplayThatFailsItselfLetsNothingEscape) {
  const vcl::TServices services{nullptr, nullptr,
                                [](const vcl::String&) { throw std::bad_alloc(); }};
  // Guarded is noexcept: anything escaping it would end the program here.
  vcl::Guarded(services, [] { throw std::runtime_error("first"); });
}

// The part of a picture a repaint draws is its bounds met with the area: a wrong meeting draws
// outside the area, or reads past the picture, on a platform that does not clip for us.
TEST(Rectangles, MeetWhereBothLie) {
  using vcl::TRect;
  struct Case {
    TRect a, b, meet;
  };
  for (const Case& c : {
           Case{TRect::Bounds(0, 0, 940, 536), TRect::Bounds(72, 24, 48, 48),
                TRect::Bounds(72, 24, 48, 48)},
           Case{TRect::Bounds(72, 24, 48, 48), TRect::Bounds(100, 0, 100, 30),
                TRect{100, 24, 120, 30}},
           Case{TRect::Bounds(0, 0, 10, 10), TRect::Bounds(10, 0, 10, 10), TRect{10, 0, 10, 10}},
       }) {
    EXPECT_EQ(c.a & c.b, c.meet);
    EXPECT_EQ(c.b & c.a, c.meet);
    EXPECT_EQ(c.a.Intersects(c.b), !c.meet.Empty());
  }
  EXPECT_TRUE(vcl::Intersects({TRect::Bounds(0, 0, 5, 5), TRect::Bounds(50, 50, 5, 5)},
                              TRect::Bounds(52, 40, 10, 11)));
  EXPECT_FALSE(vcl::Intersects({TRect::Bounds(0, 0, 5, 5)}, TRect::Bounds(5, 0, 5, 5)));
}

// A picture its backend draws in place is decoded by the first reader only, once for every
// copy of it, and is then the same picture as one made of those pixels; a game that only shows
// it never pays for a decoded copy.
TEST(Pictures, ADrawnInPlacePictureIsDecodedOnceByItsFirstReader) {
  int decodes = 0;
  const auto native = std::make_shared<int>(7);
  const vcl::TPicture carried(
      2, 1,
      [&decodes] {
        ++decodes;
        return std::vector<std::uint32_t>{0xFF102030u, 0xFF405060u};
      },
      native);
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what is tested
  const vcl::TPicture copy = carried;
  EXPECT_EQ(copy.Native(), native.get());
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_EQ(decodes, 0);
  EXPECT_EQ(copy.Pixel(1, 0), 0xFF405060u);
  EXPECT_EQ(carried.Pixels(), copy.Pixels());
  EXPECT_EQ(carried, vcl::TPicture(2, 1, std::vector<std::uint32_t>{0xFF102030u, 0xFF405060u}));
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(vcl::TPicture(2, 1, std::vector<std::uint32_t>{1, 2}).Native(), nullptr);

  // A decoder whose pixels do not fill the picture raises at the read, as a wrong size given
  // at once does.
  const vcl::TPicture wrong(
      2, 2, [] { return std::vector<std::uint32_t>(3); }, nullptr);
  EXPECT_THROW(wrong.Pixels(), vcl::Exception);
  EXPECT_THROW(vcl::TPicture(2, 2, std::vector<std::uint32_t>(3)), vcl::Exception);
}

// An image that sizes itself takes each new picture's size, whichever side changed; given the
// picture it shows, or another of its size, it keeps its place and size.
TEST(Pictures, AnAutoSizedImageTakesEachPicturesSize) {
  struct Case {
    int width, height;  // of the picture given after one of 48 x 48
  };
  for (const Case& c : {Case{48, 48}, Case{48, 30}, Case{30, 48}, Case{60, 70}}) {
    vcl::TComponent root{vcl::TServices{}};
    vcl::TImage image(&root);
    image.SetBounds(72, 24, 10, 10);
    image.SetAutoSize(true);
    image.SetPicture(
        vcl::TPicture(48, 48, std::vector<std::uint32_t>(std::size_t{48} * 48, 0xFF000000u)));
    ASSERT_EQ(image.BoundsRect(), vcl::TRect::Bounds(72, 24, 48, 48));
    const vcl::TPicture next(c.width, c.height,
                             std::vector<std::uint32_t>(std::size_t(c.width * c.height), 1));
    image.SetPicture(next);
    EXPECT_EQ(image.BoundsRect(), vcl::TRect::Bounds(72, 24, c.width, c.height))
        << c.width << " x " << c.height;
    EXPECT_EQ(image.Picture(), next) << c.width << " x " << c.height;
  }
}

}  // namespace
