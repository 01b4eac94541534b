// The Win32 backend's own rules, apart from any window: the scale each density is drawn at, the
// message window's table of handlers, and the form that carried pictures are kept in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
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

vcl::win32::Woken FailsToWait(bool) {
  SetLastError(ERROR_INVALID_HANDLE);
  return vcl::win32::Woken::Failed;
}

// A loop whose wait fails says why, for the program to show, where it once ended as if told to
// quit; and it is whole after: the next turn finds what was posted in the meantime.
TEST(MessageLoop, AWaitThatFailsIsReportedAndTheLoopGoesOn) {
  using vcl::win32::ServeOne;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  vcl::win32::SetLoopWaiter(&FailsToWait);
  std::string error;
  try {
    ServeOne();
  } catch (const vcl::Exception& failure) {
    error = failure.what();
  }
  vcl::win32::SetLoopWaiter(nullptr);
  EXPECT_EQ(error, "The message loop cannot wait: Windows error 6");
  PostQuitMessage(3);
  int exitCode = 0;
  EXPECT_FALSE(ServeOne(&exitCode));
  EXPECT_EQ(exitCode, 3);
}

std::uint32_t Field(std::string_view file, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  std::memcpy(&value, file.data() + at, size);
  return value;
}

// A BMP of 24 bits whose rows need no padding is carried in 32, as the back buffer holds its
// pixels: GDI copies its rows, where from 24 bits it converts every pixel it draws. Any other is
// carried as it is. Either way its pixels are the file's (tests/win32/carried/, each pixel
// blue 16x + 1, green 32y + 2, red x + y + 3), and the game's track is carried in 32.
TEST(Carried, AnOpaqueBmpOf24BitsIsCarriedIn32AndEveryOtherAsItIs) {
  using vcl::win32::Carried;
  using vcl::win32::CarriedPicture;
  const struct {
    const char* name;
    int width, height, bits;
    bool bottomUp;
  } kFiles[] = {
      {"opaque.bmp", 4, 3, 32, true},
      {"padded.bmp", 3, 3, 24, true},     // 9 bytes a row, padded to 12
      {"top-down.bmp", 4, 3, 24, false},  // its height negative
  };
  for (const auto& row : kFiles) {
    SCOPED_TRACE(row.name);
    const std::string_view file = Carried(row.name);
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Field(file, 2, 4), file.size());
    EXPECT_EQ(Field(file, 10, 4), 54u);
    EXPECT_EQ(std::int32_t(Field(file, 18, 4)), row.width);
    EXPECT_EQ(std::int32_t(Field(file, 22, 4)), row.bottomUp ? row.height : -row.height);
    EXPECT_EQ(Field(file, 28, 2), std::uint32_t(row.bits));
    const std::size_t stride = (std::size_t(row.width) * std::size_t(row.bits) + 31) / 32 * 4;
    EXPECT_EQ(Field(file, 34, 4), stride * std::size_t(row.height));
    EXPECT_EQ(file.size(), 54 + stride * std::size_t(row.height));
    const vcl::TPicture picture = CarriedPicture(file);
    ASSERT_EQ(picture.Width(), row.width);
    ASSERT_EQ(picture.Height(), row.height);
    for (int y = 0; y < row.height; ++y)
      for (int x = 0; x < row.width; ++x)
        EXPECT_EQ(picture.Pixel(x, y), 0xFF000000u | std::uint32_t(x + y + 3) << 16 |
                                           std::uint32_t(32 * y + 2) << 8 |
                                           std::uint32_t(16 * x + 1))
            << x << "," << y;
  }
  const std::string_view track = Carried("track.bmp");
  ASSERT_GE(track.size(), 54u);
  EXPECT_EQ(Field(track, 28, 2), 32u);
  EXPECT_EQ(track.size(), 54 + 940u * 536u * 4u);
}

}  // namespace
