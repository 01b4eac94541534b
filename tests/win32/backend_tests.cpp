// The Win32 backend's own rules, apart from any window: the scale each density is drawn at, and
// the message window's table of handlers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "vcl/win32/Win32Internals.h"

namespace {

using vcl::win32::ScaleOf;

// Whole pixels only: 120 and 144 dpi are drawn as 96, 192 twice as large, never 1.5 times.
TEST(Dpi, EachDensityIsDrawnAtItsWholePixelScale) {
  const struct {
    UINT dpi;
    int scale;
  } kScales[] = {{0, 1},   {72, 1},  {96, 1},  {120, 1}, {144, 1}, {168, 1},
                 {191, 1}, {192, 2}, {240, 2}, {288, 3}, {384, 4}, {480, 5}};
  for (const auto& row : kScales) EXPECT_EQ(ScaleOf(row.dpi), row.scale) << row.dpi << " dpi";
}

// What a device rectangle of the screen asks to be painted again, in whole design pixels: every
// design pixel it touches, on either side of the origin.
TEST(Dpi, ADeviceRectangleAsksForEveryDesignPixelItTouches) {
  using vcl::win32::Scaled;
  using vcl::win32::Unscaled;
  const struct {
    RECT device;
    int scale;
    vcl::TRect design;
  } kRects[] = {
      {{0, 0, 940, 536}, 1, {0, 0, 940, 536}}, {{0, 0, 1880, 1072}, 2, {0, 0, 940, 536}},
      {{1, 1, 3, 3}, 2, {0, 0, 2, 2}},         {{2, 2, 4, 4}, 2, {1, 1, 2, 2}},
      {{5, 0, 7, 1}, 3, {1, 0, 3, 1}},         {{-1, -3, 1, 0}, 2, {-1, -2, 1, 0}},
  };
  for (const auto& row : kRects) {
    const vcl::TRect design = Unscaled(row.device, row.scale);
    EXPECT_EQ(design, row.design) << "scale " << row.scale << ", device " << row.device.left << ","
                                  << row.device.top << " to " << row.device.right << ","
                                  << row.device.bottom;
    // Back to the device, it covers the rectangle.
    RECT covered = Scaled(design, row.scale), both;
    UnionRect(&both, &covered, &row.device);
    EXPECT_TRUE(EqualRect(&both, &covered));
  }
}

LRESULT Answer(void* context, UINT message, WPARAM, LPARAM) {
  return LRESULT(message) + reinterpret_cast<LRESULT>(context);
}

// A handler that finds no room says so, where one silently dropped would leave its messages
// unanswered; each one taken is served, and a freed place takes a new one.
TEST(MessageWindow, RefusesAHandlerBeyondItsTableLoudly) {
  using vcl::win32::MessageWindow;
  using vcl::win32::SetMessageHandler;
  std::vector<UINT> taken;
  bool refused = false;
  for (UINT message = WM_APP + 100; !refused && taken.size() <= vcl::win32::kMessageHandlers;
       ++message) {
    try {
      SetMessageHandler(message, &Answer, nullptr);
      taken.push_back(message);
    } catch (const std::logic_error&) {
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  ASSERT_FALSE(taken.empty());
  for (UINT message : taken)
    EXPECT_EQ(SendMessageW(MessageWindow(), message, 0, 0), LRESULT(message));

  SetMessageHandler(taken.back(), nullptr, nullptr);
  EXPECT_EQ(SendMessageW(MessageWindow(), taken.back(), 0, 0), 0);  // unanswered: DefWindowProc
  const UINT another = WM_APP + 200;
  EXPECT_NO_THROW(SetMessageHandler(another, &Answer, nullptr));
  EXPECT_EQ(SendMessageW(MessageWindow(), another, 0, 0), LRESULT(another));
  SetMessageHandler(another, nullptr, nullptr);
  for (UINT message : taken) SetMessageHandler(message, nullptr, nullptr);
}

}  // namespace
