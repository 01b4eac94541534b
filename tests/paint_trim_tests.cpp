// What the browser's form draws of a paint: the changed rectangles the trimming finds, and
// which of the paint's calls it keeps, on a tiny form with tiny pictures.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "vcl/web/PaintTrim.h"

namespace vcl {
void PrintTo(const TRect& r, std::ostream* out) {
  *out << "{" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << "}";
}
}  // namespace vcl

namespace {

using vcl::TCanvas;
using vcl::TPicture;
using vcl::TRect;
using vcl::TRegion;
using vcl::web::PaintTrimmer;
using vcl::web::Recorder;

constexpr TRect Client{0, 0, 16, 16};
constexpr vcl::TColor Yellow = vcl::ColorOf(255, 255, 0);

TPicture Solid(int width, int height, std::uint32_t rgb) {
  return TPicture(width, height,
                  std::vector<std::uint32_t>(std::size_t(width * height), 0xFF000000u | rgb));
}
const TPicture Red1 = Solid(1, 1, 0xFF0000);
const TPicture Red2 = Solid(2, 2, 0xFF0000);
const TPicture Red4 = Solid(4, 4, 0xFF0000);
const TPicture Red6x4 = Solid(6, 4, 0xFF0000);
const TPicture Blue2 = Solid(2, 2, 0x0000FF);
// Red on the left, white on the right.
const TPicture RedWhite(2, 1, {0xFFFF0000u, 0xFFFFFFFFu});
// Red over white.
const TPicture RedOverWhite(1, 2, {0xFFFF0000u, 0xFFFFFFFFu});

void Put(TCanvas& canvas, int x, int y, const TPicture& picture) {
  canvas.Draw(x, y, picture, TRect::Bounds(0, 0, picture.Width(), picture.Height()));
}
void Background(TCanvas& canvas) {
  canvas.FillRect(Client, vcl::clWhite);
}

// Text 3 pixels a byte wide and 4 high: its box reaches 2 pixels before and 3 past that.
vcl::TSize Measure(const vcl::String& text, const vcl::TFont&) {
  return {3 * int(text.size()), 4};
}

using Scene = std::function<void(TCanvas&)>;

struct Outcome {
  std::vector<TRect> changed;
  std::vector<bool> drawn;  // each recorded call's
};

// A paint as the form makes one: its calls recorded, then trimmed to the area.
Outcome Paint(PaintTrimmer& trim, const TRegion& area, const Scene& scene,
              const TRect& client = Client) {
  trim.Ops().clear();
  Recorder recorder(trim.Ops(), Measure);
  scene(recorder);
  const std::vector<int>& rects = trim.Trim(area, client);
  EXPECT_EQ(rects.size() % 4, 0u) << "rectangles are four numbers each";
  Outcome out;
  for (std::size_t i = 0; i + 3 < rects.size(); i += 4)
    out.changed.push_back({rects[i], rects[i + 1], rects[i + 2], rects[i + 3]});
  for (const vcl::web::PaintOp& op : trim.Ops()) out.drawn.push_back(op.drawn);
  return out;
}

struct Case {
  const char* name;
  Scene before;             // painted first over the whole form, if any
  bool invalidate = false;  // the canvas made anew after it
  TRegion area;
  Scene after;
  std::vector<TRect> changed;
  std::vector<bool> drawn;
  TRect client = Client;  // the form's size at the second paint
};

// By its name, in the cases' names and in what a failure prints.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class TrimTest : public ::testing::TestWithParam<Case> {};

TEST_P(TrimTest, ChangesAndDrawnCalls) {
  const Case& c = GetParam();
  PaintTrimmer trim;
  if (c.before) Paint(trim, {Client}, c.before);
  if (c.invalidate) trim.InvalidateAll();
  const Outcome out = Paint(trim, c.area, c.after, c.client);
  EXPECT_EQ(out.changed, c.changed);
  EXPECT_EQ(out.drawn, c.drawn);
}

const Scene RedOnWhite = [](TCanvas& canvas) {
  Background(canvas);
  Put(canvas, 3, 3, Red2);
};
const Scene TextOnWhite = [](TCanvas& canvas) {
  Background(canvas);
  canvas.TextOut(4, 4, "ab", vcl::TFont{});
};

INSTANTIATE_TEST_SUITE_P(
    Paints, TrimTest,
    ::testing::Values(
        Case{"FirstPaintIsWhole", nullptr, false, {Client}, RedOnWhite, {Client}, {true, true}},
        Case{"SamePaintAgainChangesAndDrawsNothing",
             RedOnWhite,
             false,
             {Client},
             RedOnWhite,
             {},
             {false, false}},
        Case{"AfterInvalidateAllSamePaintIsWhole",
             RedOnWhite,
             true,
             {Client},
             RedOnWhite,
             {Client},
             {true, true}},
        // Taller than a band: drawn whole, not in bands.
        Case{"AnotherSizeIsWhole",
             RedOnWhite,
             false,
             {{0, 0, 8, 12}},
             Background,
             {{0, 0, 8, 12}},
             {true},
             {0, 0, 8, 12}},
        // Down a row across the bands' edge: the row left in one band, the row reached in the
        // next; the still picture meets neither.
        Case{"PictureMovedChangesItsRowsInTheirBands",
             [](TCanvas& canvas) {
               Background(canvas);
               Put(canvas, 3, 6, Red2);
               Put(canvas, 10, 12, Blue2);
             },
             false,
             {Client},
             [](TCanvas& canvas) {
               Background(canvas);
               Put(canvas, 3, 7, Red2);
               Put(canvas, 10, 12, Blue2);
             },
             {{3, 6, 5, 7}, {3, 8, 5, 9}},
             {true, true, false}},
        // Its white half, on white.
        Case{"PartOfAPictureShowsThatPart",
             Background,
             false,
             {Client},
             [](TCanvas& canvas) {
               Background(canvas);
               canvas.Draw(4, 5, RedWhite, {1, 0, 2, 1});
             },
             {},
             {false, false}},
        // Each row from its own row of the picture: only the red one changes.
        Case{"EachRowShowsItsRowOfThePicture",
             Background,
             false,
             {Client},
             [](TCanvas& canvas) {
               Background(canvas);
               Put(canvas, 3, 3, RedOverWhite);
             },
             {{3, 3, 4, 4}},
             {true, true}},
        Case{"BandsAreEightRows",
             Background,
             false,
             {Client},
             [](TCanvas& canvas) {
               Background(canvas);
               Put(canvas, 0, 0, Red1);
               Put(canvas, 5, 7, Red1);
               Put(canvas, 9, 8, Red1);
             },
             {{0, 0, 6, 8}, {9, 8, 10, 9}},
             {true, true, true, true}},
        Case{"TextCountsAsChangedWhileItStands",
             TextOnWhite,
             false,
             {Client},
             TextOnWhite,
             {{2, 2, 13, 8}, {2, 8, 13, 11}},
             {true, true}},
        Case{"TextReplacedByTheSameFillIsChanged",
             TextOnWhite,
             false,
             {Client},
             Background,
             {{2, 2, 13, 8}, {2, 8, 13, 11}},
             {true}},
        // Outside the picture the second rectangle shows what it showed.
        Case{"PictureOverOneRectangleOfTwoKeepsTheOther",
             Background,
             false,
             {{0, 0, 4, 4}, {4, 0, 8, 4}},
             [](TCanvas& canvas) { Put(canvas, 0, 0, Red6x4); },
             {{0, 0, 4, 4}, {4, 0, 6, 4}},
             {true}},
        Case{"PictureInsideTheAreaKeepsTheRest",
             Background,
             false,
             {{8, 0, 16, 8}, {0, 0, 8, 8}},
             [](TCanvas& canvas) {
               canvas.FillRect({8, 0, 16, 8}, Yellow);
               Put(canvas, 3, 3, Red2);
             },
             {{8, 0, 16, 8}, {3, 3, 5, 5}},
             {true, true}},
        Case{"FillUnderAPictureThatCoversItIsNotDrawn",
             nullptr,
             false,
             {Client},
             [](TCanvas& canvas) {
               Background(canvas);
               canvas.FillRect({2, 2, 6, 6}, Yellow);
               Put(canvas, 2, 2, Red4);
             },
             {Client},
             {true, false, true}},
        // Clipped to its top half, the picture no longer covers the fill.
        Case{"ClippedPictureCoversOnlyItsPart",
             nullptr,
             false,
             {Client},
             [](TCanvas& canvas) {
               Background(canvas);
               canvas.FillRect({0, 0, 4, 4}, Yellow);
               canvas.IntersectClip({0, 0, 16, 2});
               Put(canvas, 0, 0, Red4);
               canvas.RestoreClip();
             },
             {Client},
             {true, true, true, true, true}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
