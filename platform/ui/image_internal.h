#pragma once
// Private to platform/ui.
#include <QImage>

#include "image.h"
#include "region.h"

struct plat::Image::Impl {
    QImage image;
};

#include <QRegion>
struct plat::Region::Impl {
    QRegion region;
};
