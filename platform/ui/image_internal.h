#pragma once
// Private to platform/ui.
#include <QImage>

#include "image.h"
#include "region.h"

struct plat::Image::Impl {
    QImage image;
};

class QImageReader;
namespace plat::detail {
// Names the picture's format to the reader: `format`, or else the format
// the picture's first bytes name, if they name one. Left to find it out,
// Qt loads every picture plugin, and the libraries they need, to ask each
// whether it reads the picture: a dozen libraries mapped and relocated at
// the first picture a program shows.
void nameFormat(QImageReader& reader, const QByteArray& format = {});
// The picture in `bytes`, read as nameFormat names it.
QImage readPicture(QByteArray bytes, const QByteArray& format = {});
}  // namespace plat::detail

#include <QRegion>
struct plat::Region::Impl {
    QRegion region;
};
