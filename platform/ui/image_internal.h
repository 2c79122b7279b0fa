#pragma once
// Private to platform/ui.
#include <memory>

#include <QImage>

#include "image.h"
#include "pending_picture.h"
#include "region.h"

struct plat::Image::Impl {
    QImage image;
    // Set while the picture decodes on a worker thread; Image::impl() takes
    // its pixels into `image` first, so every user of `image` meets the
    // picture whole.
    std::shared_ptr<detail::PendingPicture> pending;
    void settle() {
        if (!pending) return;
        image = pending->wait();
        pending.reset();
    }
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
