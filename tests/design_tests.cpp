// The main window's components as the design has them, through the component layer alone: the
// same source on every backend.
#include <gtest/gtest.h>

#include <memory>

#include "design_table.h"
#include "vcl/Dispatch.h"
#include "window/Unit1.h"

namespace {

// Builds the form afresh for a test and leaves it unshown. Members are constructed in the order
// written, so the clock exists before the root that takes its address, and the form goes first on
// destruction, while root and state are still there.
class DesignTest : public ::testing::Test {
 protected:
  vcl::VirtualClock clock;
  vcl::TComponent root{{&vcl::Application->Platform(), &clock}};
  race::State state;
  std::unique_ptr<TForm1> form = std::make_unique<TForm1>(&root, state);
};

TEST_F(DesignTest, EveryComponentAsDesigned) {
  EXPECT_EQ(form->BoundsRect(), design::kWindow);
  EXPECT_EQ(form->Caption(), design::kCaption);
  EXPECT_EQ(form->Color(), vcl::clWhite);
  EXPECT_EQ(form->BorderIcons(), vcl::TBorderIcon::SystemMenu | vcl::TBorderIcon::Minimize);
  EXPECT_EQ(form->Font().Name, design::kSans);
  EXPECT_EQ(form->Font().PixelHeight(), 11);
  for (const design::Designed& d : design::kComponents) {
    SCOPED_TRACE(d.name);
    auto* control = dynamic_cast<vcl::TControl*>(form->FindComponent(d.name));
    // Fatal, since the lines below dereference the pointer: a missing name ends the whole test,
    // not just this row.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Parent(), form.get());
    EXPECT_EQ(control->Visible(), d.visible);
    auto* windowed = dynamic_cast<vcl::TWinControl*>(control);
    if (auto* label = dynamic_cast<vcl::TLabel*>(control)) {
      // A label's place is exact but its size is a range: Label6 may be 1 to 98 wide and 19 to 24
      // high.
      EXPECT_EQ(control->BoundsRect().TopLeft(), d.bounds.TopLeft());
      EXPECT_GT(control->Width(), 0);
      EXPECT_LE(control->Width(), d.bounds.Width());
      EXPECT_GE(control->Height(), d.pixelHeight);
      EXPECT_LE(control->Height(), d.bounds.Height());
      EXPECT_EQ(label->Caption(), d.caption);
      EXPECT_EQ(label->Color(), vcl::clMoneyGreen);
      EXPECT_EQ(label->Font().Name, d.font);
      EXPECT_EQ(label->Font().PixelHeight(), d.pixelHeight);
      EXPECT_EQ(label->Font().Bold, d.bold);
    } else if (!d.visible && !windowed) {
      EXPECT_EQ(control->BoundsRect().Size(), d.bounds.Size());  // a hidden holder's place is moot
    } else {
      // Panel1 is hidden too, but being windowed it lands here and is held to its full bounds.
      EXPECT_EQ(control->BoundsRect(), d.bounds);  // Panel1's Left is the finish line
    }
    if (windowed) {
      EXPECT_EQ(windowed->TabOrder(), d.tabOrder);
      EXPECT_TRUE(windowed->HandleAllocated());
    }
    if (auto* button = dynamic_cast<vcl::TButton*>(control)) {
      EXPECT_EQ(button->Caption(), d.caption);
      // Asks only whether a handler is assigned; nothing is clicked.
      EXPECT_TRUE(button->OnClick());
    }
  }
  for (vcl::TTimer* timer :
       {form->Timer1, form->Timer2, form->Timer3, form->Timer4, form->Timer5}) {
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000u);
    EXPECT_TRUE(timer->OnTimer());
  }
  // Five disabled timers, though given intervals and handlers, must hold no countdown on the
  // clock.
  EXPECT_EQ(clock.LiveTimers(), 0u);
}

}  // namespace
