// The game's pictures, drawn by code so that they can be made again byte for byte.
// The game itself never runs this: it carries the files that `make assets` wrote.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace artwork {

// The track's geometry, which the window's layout and the race rely on.
struct LaneRows {
  int top, bottom;  // inclusive
};
constexpr LaneRows kLanes[] = {{15, 82}, {90, 157}, {165, 232}, {240, 307}, {316, 382}};
constexpr int kLaneLeft = 61, kLaneRight = 915;
constexpr int kStripLeft = 856, kStripRight = 866;
constexpr int kTrackWidth = 940, kTrackHeight = 536;
constexpr int kRunnerSize = 48;
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

enum class Pose { Rest, StrideA, StrideB };

QImage Track();
QImage Runner(Pose pose);  // 48 x 48, one bit: index 0 black, 1 white
// Full colour with transparent corners, drawn anew at each size.
QImage Icon(int size);
QImage Icon16(const QImage& icon);  // reduced to the classic 16-colour palette

QByteArray Bmp(const QImage& image);
QByteArray Ico16(const QImage& icon);  // a 32 x 32, 16-colour icon resource
QByteArray Png(const QImage& image);

struct File {
  QString name;
  QByteArray bytes;
};
// Every file under assets/ that the generator owns, as it writes them.
std::vector<File> AllFiles();

}  // namespace artwork
