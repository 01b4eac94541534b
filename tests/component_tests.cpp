// Ownership of components, the guard around every event, and the rectangles that repaints are
// made of, on the layer's platform-free core.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Dispatch.h"
#include "vcl/Types.h"

namespace {

// Records its own destruction, and which of its siblings its owner could still find then.
class Probe : public vcl::TComponent {
 public:
  Probe(vcl::TComponent* owner, std::vector<std::string>& log, std::string name)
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

struct ErrorRecorder {
  ErrorRecorder() {
    previous = vcl::SetErrorDisplay([this](const vcl::String& m) { shown.push_back(m); });
  }
  ~ErrorRecorder() { vcl::SetErrorDisplay(previous); }
  std::vector<vcl::String> shown;
  vcl::ErrorDisplay previous;
};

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
    ErrorRecorder errors;
    bool after = false;
    vcl::Guarded([&] {
      c.raise();
      after = true;
    });
    EXPECT_EQ(errors.shown, c.shown) << c.what;
    EXPECT_EQ(after, c.shown.empty()) << c.what;
  }
}

TEST(Dispatch, ADisplayThatFailsItselfLetsNothingEscape) {
  vcl::ErrorDisplay previous =
      vcl::SetErrorDisplay([](const vcl::String&) { throw std::bad_alloc(); });
  // Guarded is noexcept: anything escaping it would end the program here.
  vcl::Guarded([] { throw std::runtime_error("first"); });
  vcl::SetErrorDisplay(previous);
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

}  // namespace
