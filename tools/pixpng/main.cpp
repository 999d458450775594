// vondrel_pixpng in.pix out.png SIZE
// Scales a pix picture (nearest neighbour) to SIZE x SIZE, or to W x H when
// SIZE is written "WxH", and writes a PNG in which the picture's transparent
// colour (its bottom-left pixel's colour) is transparent. Used to put the
// program's icon into the icon theme's sizes.
#include <QImage>
#include <QString>

#include <cstdio>
#include <string>

#include "platform/Picture.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vondrel_pixpng: %s\n", message.c_str());
  return 1;
}

bool ParseSize(const QString& s, int& w, int& h) {
  const QStringList parts = s.split(QLatin1Char('x'));
  if (parts.size() > 2) return false;
  bool okW = false, okH = false;
  w = parts[0].toInt(&okW);
  h = parts.size() == 2 ? parts[1].toInt(&okH) : (okH = okW, w);
  return okW && okH && w >= 1 && h >= 1 && w <= 4096 && h <= 4096;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: vondrel_pixpng in.pix out.png SIZE   (SIZE: N for NxN, or WxH)");
  int w = 0, h = 0;
  if (!ParseSize(QString::fromLocal8Bit(argv[3]), w, h))
    return Fail(std::string("bad SIZE '") + argv[3] + "': expected N or WxH, each from 1 to 4096");

  QImage picture;
  std::string error;
  if (!LoadPicture(QString::fromLocal8Bit(argv[1]), picture, error)) return Fail(error);

  // Key on the colour, not the palette entry: two characters may share it.
  const QRgb key = picture.pixel(0, picture.height() - 1);
  QList<QRgb> table = picture.colorTable();
  for (QRgb& c : table)
    if (c == key) c = qRgba(0, 0, 0, 0);
  picture.setColorTable(table);

  const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                            .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!scaled.save(QString::fromLocal8Bit(argv[2]), "PNG"))
    return Fail(std::string("cannot write '") + argv[2] + "'");
  return 0;
}
