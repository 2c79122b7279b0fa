#pragma once
// Private to platform/ui: solid one-pixel lines written straight into an
// image's pixels, the same pixels as the painter's cosmetic stroker gives
// for a flat-capped, aliased, opaque pen (26.6 fixed-point ends, 16.16 steps,
// the line first cut to one pixel beyond the image). A painter sets up
// its stroker, pen and span buffers for every single line; hundreds of long
// diagonals cost far less this way.

#include <array>
#include <cstddef>
#include <optional>

#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRegion>

namespace plat::detail {

// What a line needs of the painter's state, read once for many lines.
struct PixelLinePen {
    QRect inked;  // the image's pixels a line may ink (the clip)
    unsigned argb = 0;
    // Dashed pens: ends of the dashes and gaps in 1/64 pixel, counted from
    // the pattern's start and, for lines drawn backwards, from its end.
    int dashes = 0;
    int dashLength = 0;
    std::array<int, 8> forward{};
    std::array<int, 8> backward{};
};

// The painter's state allows drawing `p`'s lines with drawPixelLine: an
// RGB32 or premultiplied ARGB32 image of one device pixel per pixel, an
// opaque cosmetic flat-capped pen (solid or of a standard dash pattern),
// no antialiasing, plain source-over, full opacity, a translating or
// scaling mapping, and no clip or a clip of one rectangle (`clip`
// intersected with `limit`, device pixels; none is no clip). Anything else
// stays with the painter.
bool pixelLinePen(const QPainter& p, const QImage& image, const std::optional<QRegion>& clip,
                  const std::optional<QRegion>& limit, PixelLinePen& out);

// Draws a to b (logical points, mapped by `mapping`) into `image`; the end
// pixel is left out as the painter does for a flat cap. Coinciding ends ink
// the one pixel there.
void drawPixelLine(QImage& image, const PixelLinePen& pen, const QTransform& mapping, QPointF a, QPointF b);

// Draws the polyline through `points` (logical, mapped by `mapping`) with a
// solid pen as one stroke: each segment leaves out its end pixel, a joint
// whose pixel the previous segment already inked is not inked twice, a
// diagonal step at a turn gets the pixel that closes it, and a point too
// close to the previous one to move the line is passed over. These are the
// painter's pixels for the same polyline. `pen` must be solid. False, with
// nothing drawn: a point other than the first and last lies left or right
// of the image, or the mapping scales; the painter must draw it.
bool drawPixelPolyline(QImage& image, const PixelLinePen& pen, const QTransform& mapping, const QPointF* points,
                       std::size_t count);

}  // namespace plat::detail
