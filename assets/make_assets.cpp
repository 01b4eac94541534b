// make-assets DIR: writes every picture of the game into DIR (`make assets` gives assets/).
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "Artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-assets DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  QGuiApplication app(argc, argv);  // text and fonts need it
  for (const artwork::File& file : artwork::AllFiles()) {
    QFile out(QString::fromLocal8Bit(argv[1]) + "/" + file.name);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size()) {
      std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(out.fileName()));
      return 1;
    }
  }
  return 0;
}
