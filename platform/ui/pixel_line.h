#pragma once
// Private to platform/ui: solid one-pixel lines written straight into an
// image's pixels, the same pixels as the painter's cosmetic stroker gives
// for a flat-capped, aliased, opaque pen (26.6 fixed-point ends, 16.16 steps,
// the line first cut to one pixel beyond the image). A painter sets up
// its stroker, pen and span buffers for every single line; hundreds of long
// diagonals cost far less this way.

#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <optional>

namespace plat::detail {

// The painter's state allows drawing `p`'s lines with drawPixelLine: an
// RGB32 or premultiplied ARGB32 image of one device pixel per pixel, a
// solid opaque cosmetic flat-capped pen, no antialiasing, plain source-over,
// full opacity, a translating or scaling mapping, and no clip or a clip of
// one rectangle: `clip` intersected with `limit` (device pixels; none is no
// clip), returned in `inked` as the image's pixels a line may ink. Anything
// else stays with the painter.
bool pixelLineApplies(const QPainter& p, const QImage& image, const std::optional<QRegion>& clip,
                      const std::optional<QRegion>& limit, QRect& inked);

// Draws a to b (logical points, mapped by `mapping`) into `image` in `argb`,
// inking only pixels inside `clip`; the end pixel is left out as the
// painter does for a flat cap. Coinciding ends ink the one pixel there.
void drawPixelLine(QImage& image, const QRect& clip, const QTransform& mapping, QPointF a, QPointF b, unsigned argb);

}  // namespace plat::detail
