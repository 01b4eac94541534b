// At twice the pixel density the window doubles, the pictures by whole pixels, and text is
// drawn anew at the finer resolution rather than enlarged.
#include "assets/Pictures.h"
#include "window_fixture.h"

namespace {

// Every 2 x 2 block of device pixels has one colour: the picture was enlarged by whole pixels.
bool WholePixels(const QImage& image, QRect area) {
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) {
      QRgb c = image.pixel(x, y);
      if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
          image.pixel(x + 1, y + 1) != c)
        return false;
    }
  return true;
}

TEST_F(WindowTest, AtScaleTwoPicturesStaySharpAndTextIsRedrawn) {
  Show();
  ASSERT_EQ(W(form.get())->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2, as ctest does";
  QImage shot = W(form.get())->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(1880, 1072));

  // The cockroach: pure black and white, each of its pixels a 2 x 2 square.
  const QRect runner(2 * 72, 2 * 176, 96, 96);
  int black = 0;
  for (int y = runner.top(); y <= runner.bottom(); ++y)
    for (int x = runner.left(); x <= runner.right(); ++x) {
      QRgb c = shot.pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
      black += c == 0;
    }
  EXPECT_GT(black, 4 * 300);
  EXPECT_TRUE(WholePixels(shot, runner));
  EXPECT_TRUE(WholePixels(shot, QRect(2 * 850, 2 * 20, 40, 120)));  // a finish strip

  // A caption: drawn at the device's resolution, so its edges are finer than 2 x 2 blocks.
  const vcl::TLabel& caption = *form->Label6;
  QRect text(2 * caption.Left(), 2 * caption.Top(), 2 * caption.Width(), 2 * caption.Height());
  EXPECT_FALSE(WholePixels(shot, text));
  int dark = 0;
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x) dark += qGray(shot.pixel(x, y)) < 80;
  EXPECT_GT(dark, 200);  // and there is text there at all
}

}  // namespace
