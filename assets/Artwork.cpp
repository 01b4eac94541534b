#include "Artwork.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <stdexcept>
#include <string>

namespace artwork {
namespace {

constexpr int kDotsPerMeter = 3780;  // 96 pixels per inch

QRgb Mix(QRgb a, QRgb b, double t) {
  auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return qRgb(lerp(qRed(a), qRed(b)), lerp(qGreen(a), qGreen(b)), lerp(qBlue(a), qBlue(b)));
}

QString DigitFamily() {
  static QString family = [] {
    int id =
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    if (id < 0) throw std::runtime_error("DejaVu Sans Bold is missing (fonts-dejavu-core)");
    return QFontDatabase::applicationFontFamilies(id).value(0);
  }();
  return family;
}

// The lane number: a bold digit filled with an orange gradient over a soft shadow.
void DrawLaneNumber(QPainter& p, int digit, const LaneRows& lane) {
  QFont font(DigitFamily());
  font.setPixelSize(64);
  font.setBold(true);
  QPainterPath glyph;
  glyph.addText(0, 0, font, QString::number(digit));
  QRectF box = glyph.boundingRect();
  const double height = 30, centreX = 29.5, centreY = (lane.top + lane.bottom + 1) / 2.0;
  double scale = height / box.height();
  double width = std::min(box.width() * scale, 21.0);
  QTransform to;
  to.translate(centreX - width / 2, centreY - height / 2);
  to.scale(width / box.width(), scale);
  to.translate(-box.left(), -box.top());
  QPainterPath shape = to.map(glyph);

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(110, 90, 60, 110));
  p.drawPath(shape.translated(1.5, 1.5));
  QLinearGradient fill(0, centreY - height / 2, 0, centreY + height / 2);
  fill.setColorAt(0, QColor(255, 214, 102));
  fill.setColorAt(0.5, QColor(250, 150, 30));
  fill.setColorAt(1, QColor(214, 92, 8));
  p.setBrush(fill);
  p.setPen(QPen(QColor(150, 62, 0), 1.0));
  p.drawPath(shape);
}

// Checkered cells of 3 x 6 pixels, three across and eight down, with one-pixel grey seams;
// the top row has its middle cell black.
void DrawFinishStrip(QImage& image, const LaneRows& lane) {
  const int rows = 8, cellW = 3, cellH = 6;
  const int height = rows * cellH + (rows - 1);
  const int top = lane.top + (lane.bottom - lane.top + 1 - height + 1) / 2;
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), seam = qRgb(150, 150, 150);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x <= kStripRight - kStripLeft; ++x) {
      bool seamRow = y % (cellH + 1) == cellH, seamCol = x % (cellW + 1) == cellW;
      QRgb colour = seam;
      if (!seamRow && !seamCol) {
        int row = y / (cellH + 1), col = x / (cellW + 1);
        bool middle = col == 1;
        colour = (middle == (row % 2 == 0)) ? black : white;
      }
      image.setPixel(kStripLeft + x, top + y, colour);
    }
  }
}

void DrawPanel(QPainter& p) {
  const QRectF outer(53.5, 390.5, 315, 135);  // x 53..368, y 390..525, on pixel centres
  p.setPen(QPen(QColor(88, 110, 78), 1.0));
  p.setBrush(QColor(208, 240, 183));
  p.drawRoundedRect(outer, 10, 10);
  // A lighter rim just inside the bottom edge, as if lit from below.
  p.setPen(QPen(QColor(236, 252, 222), 1.0));
  p.drawLine(QPointF(outer.left() + 8, outer.bottom() - 1),
             QPointF(outer.right() - 8, outer.bottom() - 1));
}

// Draws the cockroach, head to the right, in 48 x 48 units on a white ground.
void DrawCockroach(QPainter& p, Pose pose) {
  const double tilt = pose == Pose::StrideA ? 3.5 : pose == Pose::StrideB ? -3.5 : 0;
  // Alternating tripods: front and hind of one side swing with the middle of the other.
  const double swing = pose == Pose::StrideA ? 1 : pose == Pose::StrideB ? -1 : 0;
  p.save();
  p.translate(24, 24);
  p.rotate(tilt);
  p.translate(-24, -24);

  QPen leg(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setBrush(Qt::NoBrush);
  struct Leg {
    QPointF hip, knee, foot;
    int tripod;  // +1 swings forward in stride A, -1 backward
  };
  const Leg legs[] = {
      {{31, 18.5}, {34, 13.5}, {37.5, 10}, +1},  // front, reaching forward
      {{26, 17.5}, {25, 11.5}, {20, 8}, -1},     // middle, out and back
      {{20, 18}, {14, 12.5}, {8, 9.5}, +1},      // hind, long and trailing
  };
  for (int side : {-1, +1}) {
    auto y = [side](double v) { return side < 0 ? v : 48 - v; };
    for (const Leg& l : legs) {
      double dx = swing * l.tripod * side * 3.5;
      p.setPen(leg);
      p.drawPolyline(QList<QPointF>{QPointF(l.hip.x(), y(l.hip.y())),
                                    QPointF(l.knee.x() + dx * 0.5, y(l.knee.y())),
                                    QPointF(l.foot.x() + dx, y(l.foot.y()))});
    }
    // Long antennae sweep forward and out; short cerci trail behind.
    QPainterPath antenna(QPointF(40.5, y(22.8)));
    antenna.cubicTo(QPointF(44, y(21.5)), QPointF(44, y(13)), QPointF(45, y(8.5 + swing * 0.5)));
    p.setPen(QPen(Qt::black, 1.1, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(antenna);
    p.drawLine(QPointF(8, y(22.5)), QPointF(4.5, y(20.5)));
  }

  // One flat oval: wings over the abdomen, the broad shield of the pronotum in front, and the
  // head just peeking out beneath it.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(39.5, 24), 2.3, 3.2);
  p.drawEllipse(QPointF(22.5, 24), 15.5, 8.2);
  p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::FlatCap));
  p.drawArc(QRectF(27.5, 17, 6, 14), -70 * 16, 140 * 16);  // the shield's rear edge
  p.setPen(QPen(Qt::white, 1.15, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(12, 23.5), QPointF(27.5, 23.5));  // where the wings meet
  p.restore();
}

}  // namespace

QImage Track() {
  QImage image(kTrackWidth, kTrackHeight, QImage::Format_RGB32);
  const QRgb top = qRgb(245, 255, 230), bottom = qRgb(218, 253, 167);
  for (int y = 0; y < kTrackHeight; ++y) {
    QRgb colour = Mix(top, bottom, double(y) / (kTrackHeight - 1));
    for (int x = 0; x < kTrackWidth; ++x) image.setPixel(x, y, colour);
  }
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const LaneRows& lane : kLanes)
      p.drawRoundedRect(
          QRectF(kLaneLeft, lane.top, kLaneRight - kLaneLeft + 1, lane.bottom - lane.top + 1), 12,
          12);
    for (int i = 0; i < 5; ++i) DrawLaneNumber(p, i + 1, kLanes[i]);
    DrawPanel(p);
  }
  for (const LaneRows& lane : kLanes) DrawFinishStrip(image, lane);

  const QRgb olive = qRgb(152, 185, 84);
  for (int x = 1; x < kTrackWidth; ++x) {
    image.setPixel(x, 0, olive);
    image.setPixel(x, 533, olive);
  }
  for (int y = 0; y <= 533; ++y) {
    image.setPixel(0, y, qRgb(220, 220, 220));
    image.setPixel(1, y, olive);
    image.setPixel(939, y, olive);
  }
  for (int x = 0; x < kTrackWidth; ++x) {
    image.setPixel(x, 534, qRgb(170, 170, 170));
    image.setPixel(x, 535, qRgb(189, 189, 189));
  }
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  return image;
}

QImage Runner(Pose pose) {
  // Drawn smooth at four times the size, then each 4 x 4 block becomes one pixel: black
  // where the drawing covers enough of it, so that the thin legs survive.
  const int scale = 4, big = kRunnerSize * scale;
  QImage canvas(big, big, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    DrawCockroach(p, pose);
  }
  QImage image(kRunnerSize, kRunnerSize, QImage::Format_Mono);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  image.fill(1);
  for (int y = 0; y < kRunnerSize; ++y) {
    for (int x = 0; x < kRunnerSize; ++x) {
      int ink = 0;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          ink += 255 - qGray(canvas.pixel(x * scale + dx, y * scale + dy));
      image.setPixel(x, y, ink >= 255 * scale * scale * 40 / 100 ? 0 : 1);
    }
  }
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  return image;
}

QImage Icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  // A green tile with one white lane, its finish strip, and a cockroach racing along it.
  p.setPen(QPen(QColor(0, 128, 0), 1.0));
  p.setBrush(QColor(0, 170, 0));
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 5, 5);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(2, 5, 28, 22), 3, 3);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 2; ++col)
      if ((row + col) % 2 == 0) p.fillRect(QRectF(25 + col * 2, 7 + row * 4, 2, 4), Qt::black);
  p.translate(1, 4);
  p.scale(24.0 / 48.0, 24.0 / 48.0);
  DrawCockroach(p, Pose::StrideA);
  return image;
}

QImage Icon16(const QImage& icon) {
  // The classic 16-colour palette.
  static const QList<QRgb> palette = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  QImage out(icon.size(), QImage::Format_Indexed8);
  out.setColorTable(palette);
  out.setAlphaChannel(QImage());
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      QColor c = QColor::fromRgba(icon.pixel(x, y));
      if (c.alpha() < 128) c = Qt::white;  // the mask makes these transparent
      // The cockroach's soft edges go to pure black or white, not to the palette's greys.
      if (c.red() == c.green() && c.green() == c.blue()) c = c.red() < 200 ? Qt::black : Qt::white;
      int best = 0;
      long bestDistance = -1;
      for (int i = 0; i < palette.size(); ++i) {
        long dr = c.red() - qRed(palette[i]), dg = c.green() - qGreen(palette[i]),
             db = c.blue() - qBlue(palette[i]);
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) bestDistance = distance, best = i;
      }
      out.setPixel(x, y, uint(best));
    }
  }
  return out;
}

namespace {
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format))
    throw std::runtime_error(std::string(format) + " writer failed");
  return bytes;
}
}  // namespace

QByteArray Bmp(const QImage& image) {
  QByteArray bytes = Encode(image, "BMP");
  // Qt leaves the padding at the end of each row unwritten; zero it, so that the same picture
  // always makes the same file.
  const int bits = qFromLittleEndian<quint16>(bytes.constData() + 28);
  const qsizetype used = (qsizetype(image.width()) * bits + 7) / 8;
  const qsizetype stride = (qsizetype(image.width()) * bits + 31) / 32 * 4;
  const qsizetype data = qFromLittleEndian<quint32>(bytes.constData() + 10);
  for (int row = 0; row < image.height(); ++row)
    for (qsizetype i = used; i < stride; ++i) bytes[data + row * stride + i] = 0;
  return bytes;
}

QByteArray Png(const QImage& image) {
  return Encode(image, "PNG");
}

QByteArray Ico16(const QImage& icon) {
  const QImage icon16 = Icon16(icon);
  // Qt writes icons at 32 bits only; the 4-bit DIB is simple enough to lay out here.
  const int size = 32;
  QByteArray out;
  auto u8 = [&](int v) { out.append(char(v & 0xFF)); };
  auto u16 = [&](int v) {
    u8(v);
    u8(v >> 8);
  };
  auto u32 = [&](quint32 v) {
    u16(int(v & 0xFFFF));
    u16(int(v >> 16));
  };
  const int xorBytes = size * size / 2, andBytes = size * 4;
  const quint32 dibBytes = 40 + 16 * 4 + xorBytes + andBytes;
  u16(0), u16(1), u16(1);                      // ICONDIR: reserved, type icon, one image
  u8(size), u8(size), u8(16), u8(0);           // ICONDIRENTRY: 32 x 32, 16 colours
  u16(1), u16(4), u32(dibBytes), u32(6 + 16);  // planes, bits, size, offset
  u32(40), u32(size), u32(size * 2), u16(1), u16(4), u32(0), u32(xorBytes + andBytes);
  u32(0), u32(0), u32(16), u32(0);
  for (QRgb c : icon16.colorTable()) u8(qBlue(c)), u8(qGreen(c)), u8(qRed(c)), u8(0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; x += 2)
      u8(icon16.pixelIndex(x, y) << 4 | icon16.pixelIndex(x + 1, y));
  for (int y = size - 1; y >= 0; --y) {  // the mask, 32 bits a row: set bits are transparent
    for (int x = 0; x < size; x += 8) {
      int bits = 0;
      for (int b = 0; b < 8; ++b) bits |= (qAlpha(icon.pixel(x + b, y)) < 128) << (7 - b);
      u8(bits);
    }
  }
  return out;
}

std::vector<File> AllFiles() {
  std::vector<File> files = {
      {"track.bmp", Bmp(Track())},
      {"runner-rest.bmp", Bmp(Runner(Pose::Rest))},
      {"runner-a.bmp", Bmp(Runner(Pose::StrideA))},
      {"runner-b.bmp", Bmp(Runner(Pose::StrideB))},
      {"icon.ico", Ico16(Icon(32))},
  };
  for (int size : kIconSizes) files.push_back({QString("icon-%1.png").arg(size), Png(Icon(size))});
  return files;
}

}  // namespace artwork
