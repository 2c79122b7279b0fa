#pragma once
// Opaque pictures put one to one onto an image by the painter (a window's
// kept picture onto its backing store, a board's kept cells onto the
// window's picture) are copied row by row instead. The painter's blend gives
// the same pixels but hands a full-screen picture's rows to its thread pool,
// which on a busy machine costs several times the copy itself. Private to
// platform/ui.
//
// Threads: any; the images are the caller's.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>

namespace plat::detail {

// Whether `p` writes straight onto `device` pixel for pixel (a shift by whole
// pixels, full opacity) and `from`'s pixels can be copied there unchanged
// (an opaque 32-bit picture onto another 32-bit image at the same pixel
// ratio).
// `shift`: where the painter's origin lies on `device`.
bool copiesOpaque(const QPainter& p, const QImage& device, const QImage& from, QPoint& shift);

// Whether `p` writes straight onto `device`, a 32-bit image at pixel ratio
// 1, pixel for pixel (a shift by whole pixels, full opacity); `shift`: where
// the painter's origin lies on `device`.
bool writesStraight(const QPainter& p, const QImage& device, QPoint& shift);

// Copies `from`'s pixels to `to` over `where` (device pixels of `to`), the
// pixel at (x, y) of `to` taking `from`'s pixel at (x, y) + `offset`. Every
// rectangle of `where` must lie inside both images so placed.
void copyOpaque(QImage& to, const QRegion& where, const QImage& from, QPoint offset);

}  // namespace plat::detail
