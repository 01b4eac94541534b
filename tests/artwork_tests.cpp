// The committed pictures: their file formats, the geometry the window and the race rely on,
// and that the generator still makes them byte for byte.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include "assets/Artwork.h"

namespace {

// A file that fails to open is reported here without ending the test, and the caller then gets
// empty bytes. Tests that read at fixed offsets therefore assert the size first.
QByteArray Committed(const QString& name) {
  QFile file(QStringLiteral(VIRDALON_ASSETS_DIR) + "/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// Reads four bytes at any offset, aligned or not, and gives the same value whatever the byte order
// of the host. Nothing checks `at` against the length, so the caller must.
quint32 U32(const QByteArray& b, int at) {
  return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 U16(const QByteArray& b, int at) {
  return qFromLittleEndian<quint16>(b.constData() + at);
}
qint32 I32(const QByteArray& b, int at) {
  return qFromLittleEndian<qint32>(b.constData() + at);
}

// What the header of one bitmap must say; `size` is the whole file in bytes, `dataOffset` where
// its pixels begin.
struct BmpCase {
  const char* name;
  int width, height, bits;
  qsizetype size;
  quint32 dataOffset;
};

// The sizes follow from rows padded to four bytes. The track needs no padding: 940 * 3 = 2820, and
// 2820 * 536 + 54 = 1511574. A runner's row of 48 bits is 6 bytes, padded to 8: 8 * 48 + 62 = 446.
TEST(ArtworkFiles, AreUncompressedBottomUpBitmaps) {
  for (const BmpCase& c :
       {BmpCase{"track.bmp", 940, 536, 24, 1511574, 54},
        BmpCase{"runner-rest.bmp", 48, 48, 1, 446, 62}, BmpCase{"runner-a.bmp", 48, 48, 1, 446, 62},
        BmpCase{"runner-b.bmp", 48, 48, 1, 446, 62}}) {
    SCOPED_TRACE(c.name);
    QByteArray b = Committed(c.name);
    // Fatal, unlike the checks below it, because they read at fixed offsets and must not run on a
    // short file.
    ASSERT_EQ(b.size(), c.size);
    EXPECT_EQ(b.left(2), "BM");
    EXPECT_EQ(U32(b, 2), quint32(c.size));
    EXPECT_EQ(U32(b, 10), c.dataOffset);  // 14 + 40 + palette
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(I32(b, 18), c.width);
    EXPECT_EQ(I32(b, 22), c.height);  // positive: rows stored bottom-up
    EXPECT_EQ(U16(b, 26), 1);
    EXPECT_EQ(U16(b, 28), c.bits);
    EXPECT_EQ(U32(b, 30), 0u);  // no compression
    // Only the one-bit pictures have a palette: two entries of four bytes between the headers and
    // the pixels, which moves their data from 54 to 62.
    if (c.bits == 1) {
      EXPECT_EQ(U32(b, 54), 0x00000000u);  // index 0 black
      EXPECT_EQ(U32(b, 58), 0x00FFFFFFu);  // index 1 white
    }
  }
}

TEST(ArtworkFiles, StoreTheirBottomRowFirst) {
  QByteArray track = Committed("track.bmp");
  // Row 535, the lower shadow, comes first; row 0, the olive frame line, comes last.
  EXPECT_EQ(track.mid(54, 3), QByteArray(3, char(189)));
  // 535 stored rows of 2820 bytes come before picture row 0, so this is the offset of its first
  // pixel.
  const int lastRow = 54 + 535 * 2820;
  EXPECT_EQ(track.mid(lastRow, 3), QByteArray(3, char(220)));               // column 0
  EXPECT_EQ(track.mid(lastRow + 3 * 5, 3), QByteArray("\x54\xB9\x98", 3));  // olive, as B G R
  QByteArray runner = Committed("runner-rest.bmp");
  // Six bytes are the row's 48 pixels, each set bit being palette index 1, white. The two padding
  // bytes after them are left out.
  EXPECT_EQ(runner.mid(62, 6), QByteArray(6, char(0xFF)));  // row 47: all white ground
}

TEST(ArtworkFiles, TheIconHoldsA32By32SixteenColourImage) {
  QByteArray ico = Committed("icon.ico");
  // The 6-byte header and one 16-byte directory entry; the last field read from them, at 18, ends
  // exactly at 22.
  ASSERT_GE(ico.size(), 22);
  EXPECT_EQ(U16(ico, 2), 1);  // an icon
  EXPECT_EQ(U16(ico, 4), 1);
  EXPECT_EQ(quint8(ico[6]), 32);
  EXPECT_EQ(quint8(ico[7]), 32);
  EXPECT_EQ(quint8(ico[8]), 16);
  // The directory entry's offset of the image, counted from the start of the file.
  const int dib = int(U32(ico, 18));
  EXPECT_EQ(U16(ico, dib + 14), 4);  // bits per pixel
  // Header 40, sixteen palette entries of 4 bytes, 32 * 32 pixels at half a byte each, and a
  // one-bit mask of 32 rows of 4 bytes. Equality also means that nothing follows this image.
  EXPECT_EQ(ico.size(), dib + 40 + 64 + 512 + 128);
  QImage image = QImage::fromData(ico, "ICO");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(32, 32));
  for (int size : artwork::kIconSizes) {
    QImage png = QImage::fromData(Committed(QString("icon-%1.png").arg(size)), "PNG");
    // A picture that fails to decode is a null image of size 0 by 0, so it fails here too.
    EXPECT_EQ(png.size(), QSize(size, size)) << size;
  }
}

class Track : public ::testing::Test {
 protected:
  // Decoded once for the whole suite and shared by its tests, which only read it.
  static void SetUpTestSuite() { track = QImage::fromData(Committed("track.bmp"), "BMP"); }
  // The alpha byte is masked off, so colours made with qRgb, which sets it to 0xFF, need the same
  // mask before they are compared.
  static QRgb At(int x, int y) { return track.pixel(x, y) & 0xFFFFFF; }
  static inline QImage track;
};

bool InStrip(int x) {
  return x >= artwork::kStripLeft && x <= artwork::kStripRight;
}

// Covers every position of a 48-pixel square whose left edge runs from 72 to 862, since 862 + 47 =
// 909.
TEST_F(Track, EveryRunnersTravelLiesOnPureWhiteExceptTheFinishStrip) {
  const int runnerTops[] = {24, 104, 176, 248, 328};
  for (int top : runnerTops)
    for (int y = top; y < top + 48; ++y)
      for (int x = 72; x <= 909; ++x) {
        if (InStrip(x)) continue;
        // Fatal, so that one misplaced shape gives one message instead of thousands.
        ASSERT_EQ(At(x, y), 0xFFFFFFu) << x << "," << y;
      }
}

TEST_F(Track, TheFinishLineAtX857LiesOnEveryStrip) {
  for (const auto& lane : artwork::kLanes) {
    int seams = 0, blacks = 0;
    for (int y = lane.top; y <= lane.bottom; ++y) {
      QRgb c = At(857, y);
      blacks += c == 0;
      // A seam is any grey strictly between black and white: equal channels, but neither extreme.
      seams += qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && c != 0 && c != 0xFFFFFF;
    }
    EXPECT_EQ(blacks, 4 * 6) << lane.top;  // alternate rows black in the outer column
    EXPECT_EQ(seams, 7) << lane.top;
    // The strip's top row has its middle cell black, the outer ones white.
    int y = lane.top;
    while (At(860, y) != 0) ++y;
    // Here `y` is the first row of the strip where column 860 is black. Both outer cells must be
    // white in that same row, which is what makes the pattern a chequer.
    EXPECT_EQ(At(857, y), 0xFFFFFFu);
    EXPECT_EQ(At(864, y), 0xFFFFFFu);
    // Columns 859 and 863 enclose the middle cell, 860 to 862.
    EXPECT_EQ(At(859, y), At(863, y));  // seams between the cells
    EXPECT_NE(At(859, y), 0xFFFFFFu);
  }
}

TEST_F(Track, TheFrameShadowAndGround) {
  const QRgb olive = qRgb(152, 185, 84) & 0xFFFFFF;
  for (int x : {1, 300, 939}) {
    EXPECT_EQ(At(x, 0), olive);
    EXPECT_EQ(At(x, 533), olive);
  }
  for (int y : {1, 200, 532}) {
    EXPECT_EQ(At(1, y), olive);
    EXPECT_EQ(At(939, y), olive);
    EXPECT_EQ(At(0, y), 0xDCDCDCu);
  }
  EXPECT_EQ(At(400, 534), 0xAAAAAAu);
  EXPECT_EQ(At(400, 535), 0xBDBDBDu);
  // One step of tolerance per channel leaves room for rounding in the gradient.
  auto near = [](QRgb c, int r, int g, int b) {
    return std::abs(qRed(c) - r) <= 1 && std::abs(qGreen(c) - g) <= 1 &&
           std::abs(qBlue(c) - b) <= 1;
  };
  EXPECT_TRUE(near(At(5, 1), 245, 255, 230));
  EXPECT_TRUE(near(At(5, 532), 218, 253, 167));
  // Row 268 is 267 of the 531 steps from row 1 to row 532, about 0.503. Red is then 245 - 27 *
  // 0.503 = 231.4 and blue 230 - 63 * 0.503 = 198.3.
  EXPECT_TRUE(near(At(5, 268), 231, 254, 198));  // halfway down, halfway between
}

TEST_F(Track, NothingOfTheLanesReachesThePanel) {
  // Pure white is the colour of the lanes, so a single white pixel in these rows would mean that a
  // lane runs on too far.
  for (int y = 383; y < 390; ++y)
    for (int x = 2; x < 939; ++x) ASSERT_NE(At(x, y), 0xFFFFFFu) << x << "," << y;
  EXPECT_EQ(At(200, 450), qRgb(208, 240, 183) & 0xFFFFFF);  // the panel's fill
  EXPECT_NE(At(53, 450), At(200, 450));                     // its outline
  EXPECT_NE(At(52, 450), At(53, 450));
}

TEST_F(Track, LaneNumbersAreOrangeAndLeftOfTheLanes) {
  for (const auto& lane : artwork::kLanes) {
    // The bounds start beyond any pixel, so the first orange one replaces all four.
    int orange = 0, minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int y = lane.top - 5; y <= lane.bottom + 5; ++y)
      for (int x = 2; x < 61; ++x) {
        QRgb c = At(x, y);
        // The olive of the frame fails on red (152), and the pale ground fails on green (over
        // 200).
        if (qRed(c) > 200 && qGreen(c) > 70 && qGreen(c) < 200 && qBlue(c) < 90) {
          ++orange;
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
      }
    // Needed beside the bounds: with no orange at all, minX stays 999 and maxX stays -1, and both
    // column checks would pass.
    EXPECT_GT(orange, 60) << lane.top;
    EXPECT_GE(minX, 18);
    EXPECT_LE(maxX, 41);
    EXPECT_NEAR((minY + maxY) / 2.0, (lane.top + lane.bottom) / 2.0, 2.5);
  }
}

TEST(Runners, AreThreeDistinctBlackSilhouettesWithinTheirSquare) {
  QImage pictures[3];
  const char* names[] = {"runner-rest.bmp", "runner-a.bmp", "runner-b.bmp"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    pictures[i] = QImage::fromData(Committed(names[i]), "BMP");
    ASSERT_EQ(pictures[i].size(), QSize(48, 48));
    int black = 0, minX = 48, maxX = -1, minY = 48, maxY = -1;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        QRgb c = pictures[i].pixel(x, y) & 0xFFFFFF;
        // No third colour may appear, so every pixel that is not black counts as ground.
        ASSERT_TRUE(c == 0 || c == 0xFFFFFF);
        if (c != 0) continue;
        ++black;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    EXPECT_GT(black, 300);  // a body, not a few specks
    EXPECT_GE(minX, 3);
    EXPECT_LE(maxX, 46);
    EXPECT_GE(minY, 6);
    EXPECT_LE(maxY, 41);
    // The body lies along the middle: the silhouette is as deep above it as below.
    EXPECT_NEAR(minY + maxY, 47, 2);
  }
  // All three pairs are compared, because two pictures that each differ from a third may still
  // equal one another.
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
}

TEST(Generator, ReproducesTheCommittedFiles) {
  // Whole files are compared inside EXPECT_TRUE, so a difference prints the file's name and not
  // its bytes.
  for (const artwork::File& file : artwork::AllFiles())
    EXPECT_TRUE(file.bytes == Committed(file.name))
        << file.name.toStdString() << " differs: run make assets";
}

TEST(Embedded, ThePicturesAreCarriedInsideTheProgram) {
  for (const char* name : {"track.bmp", "runner-rest.bmp", "runner-a.bmp", "runner-b.bmp",
                           "icon.ico", "icon-256.png"}) {
    // Read through the resource path, so the test does not depend on where the program is run
    // from.
    QFile resource(QString(":/assets/") + name);
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << name;
    EXPECT_TRUE(resource.readAll() == Committed(name)) << name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin as it is constructed.
  // A platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  QGuiApplication app(argc, argv);  // the generator draws text
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
