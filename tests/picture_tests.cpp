// What a person sees, as the screen holds it: the window's backing store after the repaints
// that the moves and captions actually caused, taken at moments that show everything. Each is
// checked against a fresh full render of the same state (so that no repaint is missed or
// misplaced) and against a reference picture committed under tests/references/.
//
// VIRDALON_REDRAW_REFERENCES=1 (make references) writes the references anew instead.
#include <QBackingStore>
#include <QDir>
#include <cstdlib>

#include "moments.h"
#include "vcl/Harness.h"
#include "window_fixture.h"

namespace {

class PictureTest : public WindowTest {
 protected:
  const std::unique_ptr<vcl::THarness> harness = vcl::MakeHarness(vcl::Application->Platform());
  // What the screen holds of the window, in device pixels: the backing store that painting
  // fills and that the platform shows, which on the offscreen platform is an image.
  QImage Screen() const {
    auto* image = dynamic_cast<QImage*>(W(form.get())->backingStore()->paintDevice());
    if (!image) return {};
    QImage copy = image->convertToFormat(QImage::Format_RGB32);
    copy.setDevicePixelRatio(1);
    return copy;
  }
  // Lets the event loop paint what the last changes asked for, as it would between moments.
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // Runs the clock to `time`, painting after every moment, as the game's clock does.
  void RunTo(vcl::Milliseconds time) {
    while (auto due = clock.NextDue()) {
      if (*due > time) break;
      while (clock.NextDue() == due) clock.FireNext();
      Settle();
    }
    clock.RunUntil(time);
  }
  void Press() {
    QTest::mouseClick(W(form->Button1), Qt::LeftButton);
    Settle();
  }
  bool BothFramesShown() const {
    bool a = false, b = false;
    for (auto* runner : Runners()) {
      a |= runner->Picture() == form->Cab1->Picture();
      b |= runner->Picture() == form->Cab2->Picture();
    }
    return a && b;
  }
};

// White where the two agree, red where they differ.
QImage Difference(const QImage& a, const QImage& b) {
  QImage diff(a.size().expandedTo(b.size()), QImage::Format_RGB32);
  diff.fill(Qt::white);
  for (int y = 0; y < diff.height(); ++y)
    for (int x = 0; x < diff.width(); ++x) {
      bool inA = a.rect().contains(x, y), inB = b.rect().contains(x, y);
      if (!inA || !inB || a.pixel(x, y) != b.pixel(x, y)) diff.setPixel(x, y, qRgb(255, 0, 0));
    }
  return diff;
}

// Compares; on a mismatch writes both pictures and their difference beside the build, and
// says where.
::testing::AssertionResult SamePicture(const QImage& actual, const QImage& expected,
                                       const QString& name, const char* against) {
  if (actual == expected) return ::testing::AssertionSuccess();
  QDir out(QStringLiteral(PICTURE_OUT));
  out.mkpath(".");
  const QString stem = out.filePath(name + "-" + against);
  actual.save(stem + "-actual.png");
  expected.save(stem + "-expected.png");
  QImage diff = Difference(actual, expected);
  diff.save(stem + "-diff.png");
  int differing = 0;
  for (int y = 0; y < diff.height(); ++y)
    for (int x = 0; x < diff.width(); ++x) differing += diff.pixel(x, y) != qRgb(255, 255, 255);
  return ::testing::AssertionFailure()
         << name.toStdString() << ": the screen differs from " << against << " in " << differing
         << " pixels; see " << stem.toStdString() << "-{actual,expected,diff}.png";
}

TEST_F(PictureTest, EveryMomentAsTheScreenHoldsIt) {
  Show();
  Settle();
  const int scale = int(W(form.get())->devicePixelRatio());
  const bool redraw = std::getenv("VIRDALON_REDRAW_REFERENCES") != nullptr;
  const QDir references(QStringLiteral(REFERENCE_DIR));
  const std::vector<moments::Moment> every = moments::Every(
      clock, [this] { Press(); }, [this](vcl::Milliseconds time) { RunTo(time); },
      [this] { ASSERT_TRUE(BothFramesShown()); });
  for (const moments::Moment& moment : every) {
    moment.reach();
    if (HasFatalFailure()) return;
    if (scale != 1 && !moment.atScaleTwo) continue;
    const QString name = QString::fromUtf8(moment.name) + (scale == 1 ? "" : "@2x");
    const QImage screen = Screen();
    ASSERT_FALSE(screen.isNull()) << "the backing store is not an image on this platform";
    EXPECT_TRUE(
        SamePicture(screen, vcl::qt::ToQImage(harness->Render(*form)), name, "fresh-render"));
    const QString reference = references.filePath(name + ".png");
    if (redraw) {
      ASSERT_TRUE(screen.save(reference)) << reference.toStdString();
      continue;
    }
    QImage expected(reference);
    ASSERT_FALSE(expected.isNull())
        << "no reference " << reference.toStdString() << ": run make references, and look at it";
    EXPECT_TRUE(
        SamePicture(screen, expected.convertToFormat(QImage::Format_RGB32), name, "reference"));
  }
}

}  // namespace
