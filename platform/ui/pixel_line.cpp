#include "pixel_line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include <QImage>
#include <QPen>
#include <QTransform>

namespace plat::detail {

namespace {

// The painter's fixed-point forms: 26.6 for ends (truncated toward zero)
// and 16.16 for per-pixel steps (division truncated toward zero).
int pixelLineTo26Dot6(double v) { return static_cast<int>(v * 64.); }

std::int64_t pixelLineStep(int along, int across) {
    return static_cast<std::int64_t>(across) * 65536 / along;
}

// Cuts the line to one pixel beyond the image on every side, in floating
// point as the painter does (the cut changes the fixed-point ends, so the
// same operations in the same order keep the pixels equal). False: nothing
// of the line is left.
bool pixelLineCut(double& x1, double& y1, double& x2, double& y2, const QRect& image) {
    const double xmin = image.left() - 1, xmax = image.right() + 2;
    const double ymin = image.top() - 1, ymax = image.bottom() + 2;
    if (x1 < xmin) {
        if (x2 <= xmin) return false;
        y1 += (y2 - y1) / (x2 - x1) * (xmin - x1);
        x1 = xmin;
    } else if (x1 > xmax) {
        if (x2 >= xmax) return false;
        y1 += (y2 - y1) / (x2 - x1) * (xmax - x1);
        x1 = xmax;
    }
    if (x2 < xmin) {
        y2 += (y2 - y1) / (x2 - x1) * (xmin - x2);
        x2 = xmin;
    } else if (x2 > xmax) {
        y2 += (y2 - y1) / (x2 - x1) * (xmax - x2);
        x2 = xmax;
    }
    if (y1 < ymin) {
        if (y2 <= ymin) return false;
        x1 += (x2 - x1) / (y2 - y1) * (ymin - y1);
        y1 = ymin;
    } else if (y1 > ymax) {
        if (y2 >= ymax) return false;
        x1 += (x2 - x1) / (y2 - y1) * (ymax - y1);
        y1 = ymax;
    }
    if (y2 < ymin) {
        x2 += (x2 - x1) / (y2 - y1) * (ymin - y2);
        y2 = ymin;
    } else if (y2 > ymax) {
        x2 += (x2 - x1) / (y2 - y1) * (ymax - y2);
        y2 = ymax;
    }
    return true;
}

// Which pixels of a dashed line are inked: a position in the pattern (in
// 1/64 pixel) that moves one pixel per step. Lines drawn backwards walk
// the reversed pattern from its far end, so that a line and its reverse
// show the same dashes.
struct PixelLineDashWalk {
    const int* ends;
    int count, length, offset, index = 0, parity;

    PixelLineDashWalk(const PixelLinePen& pen, bool backwards, int pixels)
        : ends(backwards ? pen.backward.data() : pen.forward.data()), count(pen.dashes), length(pen.dashLength),
          parity(backwards ? 0 : 1) {
        // Pixel centres lie half a pixel into the pattern.
        offset = backwards ? length - pixels * 64 + 32 : 32;
        offset %= length;
        if (offset < 0) offset += length;
        while (offset >= ends[index]) ++index;
    }
    bool on() const { return ((index + parity) & 1) != 0; }
    void next() {
        offset += 64;
        if (offset >= ends[index]) index = (index + 1) % count;
        offset %= length;
    }
};

// The image's pixels as a walk sees them: `major` and `minor` count along
// the line's long and short axis; only pixels inside [lo, hi] of both are
// inked.
struct PixelLineGrid {
    unsigned* pixels;
    qsizetype majorStride, minorStride;
    int majorLo, majorHi, minorLo, minorHi;
    unsigned argb;
};

// Walks the major axis (26.6 ends a, minor b) over the pixel rows or
// columns whose centres the line passes, stepping the minor coordinate in
// 16.16, and inks the pixel of each step that the pen's pattern inks.
void pixelLineWalk(const PixelLinePen& pen, const PixelLineGrid& grid, int a1, int b1, int a2, int b2) {
    const bool backwards = a1 > a2;
    if (backwards) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const std::int64_t step = pixelLineStep(a2 - a1, b2 - b1);
    const int from = (a1 + 32) >> 6, to = (a2 + 32) >> 6;
    if (from == to) return;
    const std::int64_t round = step > 0 ? 32 : 0;
    std::int64_t minor = static_cast<std::int64_t>(b1) * 1024;
    minor += ((static_cast<std::int64_t>(from) * 64 + round - a1) * step) >> 6;
    // Steps outside the clip along the major axis ink nothing; a dashed
    // pen still walks its pattern over them.
    const int first = std::max(from, grid.majorLo), last = std::min(to, grid.majorHi + 1);
    if (first >= last) return;
    std::optional<PixelLineDashWalk> dash;
    if (pen.dashes != 0) {
        dash.emplace(pen, backwards, to - from);
        for (int i = from; i < first; ++i) dash->next();
    }
    minor += step * (first - from);
    unsigned* row = grid.pixels + static_cast<qsizetype>(first) * grid.majorStride;
    if (step == 0 && !dash) {
        // A run along the axis.
        const int at = static_cast<int>(minor >> 16);
        if (at < grid.minorLo || at > grid.minorHi) return;
        row += static_cast<qsizetype>(at) * grid.minorStride;
        for (int major = first; major < last; ++major, row += grid.majorStride) *row = grid.argb;
        return;
    }
    for (int major = first; major < last; ++major, minor += step, row += grid.majorStride) {
        const int at = static_cast<int>(minor >> 16);
        if ((!dash || dash->on()) && at >= grid.minorLo && at <= grid.minorHi)
            row[static_cast<qsizetype>(at) * grid.minorStride] = grid.argb;
        if (dash) dash->next();
    }
}

}  // namespace

bool pixelLinePen(const QPainter& p, const QImage& image, const std::optional<QRegion>& clip,
                  const std::optional<QRegion>& limit, PixelLinePen& out) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (image.devicePixelRatio() != 1.0) return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0) return false;
    if (p.testRenderHint(QPainter::Antialiasing)) return false;
    if (p.combinedTransform().type() > QTransform::TxScale) return false;
    const QPen& pen = p.pen();
    if (pen.widthF() != 0.0 || pen.capStyle() != Qt::FlatCap || pen.dashOffset() != 0.0) return false;
    if (pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255) return false;
    switch (pen.style()) {
        case Qt::SolidLine: out.dashes = 0; break;
        case Qt::DashLine:
        case Qt::DotLine:
        case Qt::DashDotLine:
        case Qt::DashDotDotLine: {
            const QList<qreal> pattern = pen.dashPattern();
            const auto n = static_cast<int>(pattern.size());
            if (n == 0 || n > static_cast<int>(out.forward.size())) return false;
            int forward = 0, backward = 0;
            for (int i = 0; i < n; ++i) {
                forward += static_cast<int>(std::max(1., pattern[i] * 64.));
                backward += static_cast<int>(std::max(1., pattern[n - 1 - i] * 64.));
                out.forward[static_cast<std::size_t>(i)] = forward;
                out.backward[static_cast<std::size_t>(i)] = backward;
            }
            out.dashes = n;
            out.dashLength = forward;
            break;
        }
        default: return false;
    }
    out.argb = pen.color().rgba();
    out.inked = image.rect();
    if (clip || limit) {
        QRegion r = clip && limit ? clip->intersected(*limit) : clip ? *clip : *limit;
        // An empty or many-rectangle clip is the painter's to draw.
        if (r.rectCount() != 1) return false;
        out.inked &= r.boundingRect();
        if (out.inked.isEmpty()) return false;
    }
    return true;
}

void drawPixelLine(QImage& image, const PixelLinePen& pen, const QTransform& mapping, QPointF a, QPointF b) {
    // The same memory the painter writes to: no copy is made while painting.
    auto* pixels = reinterpret_cast<unsigned*>(const_cast<uchar*>(std::as_const(image).constBits()));
    const qsizetype stride = image.bytesPerLine() / 4;
    const QRect& c = pen.inked;
    if (a == b) {
        // A line of no length inks the pixel nearest its point, dashed or not.
        const QPointF d = mapping.map(a);
        const int x = qRound(d.x()), y = qRound(d.y());
        if (c.contains(x, y)) pixels[static_cast<qsizetype>(y) * stride + x] = pen.argb;
        return;
    }
    const QPointF start = mapping.map(a), end = mapping.map(b);
    double x1 = start.x(), y1 = start.y(), x2 = end.x(), y2 = end.y();
    if (!pixelLineCut(x1, y1, x2, y2, image.rect())) return;
    const int fx1 = pixelLineTo26Dot6(x1), fy1 = pixelLineTo26Dot6(y1);
    const int fx2 = pixelLineTo26Dot6(x2), fy2 = pixelLineTo26Dot6(y2);
    if (std::abs(fx2 - fx1) < std::abs(fy2 - fy1))
        pixelLineWalk(pen, {pixels, stride, 1, c.top(), c.bottom(), c.left(), c.right(), pen.argb}, fy1, fx1, fy2, fx2);
    else if (fx1 != fx2)
        pixelLineWalk(pen, {pixels, 1, stride, c.left(), c.right(), c.top(), c.bottom(), pen.argb}, fx1, fy1, fx2, fy2);
}

}  // namespace plat::detail

namespace plat::detail {

namespace {

// The walking direction of the last drawn segment, kept from one segment to
// the next so that a turn neither inks a joint twice nor leaves a gap.
enum PixelPolylineDir : int {
    kPolyTopToBottom = 0x1,
    kPolyBottomToTop = 0x2,
    kPolyLeftToRight = 0x4,
    kPolyRightToLeft = 0x8,
    kPolyVertical = 0x3,
    kPolyHorizontal = 0xc,
};

struct PixelPolylineState {
    int lastX = INT_MIN, lastY = INT_MIN;  // last inked pixel; x < 0: none to join
    int lastDir = 0;  // none yet
    bool lastAxisAligned = false;
};

// One segment of a polyline on `grid`'s axes (major along the walk). Returns
// whether the next segment should start at this one's end.
bool pixelPolylineSegment(PixelPolylineState& st, const PixelLineGrid& grid, bool vertical, int a1, int b1, int a2,
                          int b2, bool longEnough, bool ink = true) {
    // Pixels are compared as (x, y); the walk counts (major, minor).
    const auto toX = [vertical](int major, int minor) { return vertical ? minor : major; };
    const auto toY = [vertical](int major, int minor) { return vertical ? major : minor; };
    const int forwardDir = vertical ? kPolyTopToBottom : kPolyLeftToRight;
    const int mask = vertical ? kPolyVertical : kPolyHorizontal;
    int lastX = st.lastX, lastY = st.lastY;
    int dir = forwardDir;
    bool swapped = false;
    if (a1 > a2) {
        swapped = true;
        std::swap(a1, a2);
        std::swap(b1, b2);
        dir = forwardDir << 1;
    }
    const int inc = static_cast<int>(pixelLineStep(a2 - a1, b2 - b1));
    int minor = b1 * 1024;
    // Turning back along the same axis reaches half a pixel further back.
    if ((st.lastDir ^ mask) == dir) {
        if (swapped) {
            a2 += 32;
        } else {
            a1 -= 32;
            minor -= inc >> 1;
        }
    }
    int major = (a1 + 32) >> 6, end = (a2 + 32) >> 6;
    const int round = inc > 0 ? 32 : 0;
    bool drew = longEnough;
    if (major != end) {
        minor += (((major << 6) + round - a1) * inc) >> 6;
        int firstX = toX(major, minor >> 16), firstY = toY(major, minor >> 16);
        lastX = toX(end - 1, (minor + (end - major - 1) * inc) >> 16);
        lastY = toY(end - 1, (minor + (end - major - 1) * inc) >> 16);
        if (swapped) {
            std::swap(firstX, lastX);
            std::swap(firstY, lastY);
        }
        const bool axisAligned = std::abs(inc) < (1 << 14);
        if (st.lastX >= 0) {
            if (firstX == st.lastX && firstY == st.lastY) {
                // The joint is inked already.
                if (swapped) {
                    --end;
                } else {
                    ++major;
                    minor += inc;
                }
            } else if (st.lastDir != dir &&
                       ((axisAligned && st.lastAxisAligned && st.lastX != firstX && st.lastY != firstY) ||
                        std::abs(st.lastX - firstX) > 1 || std::abs(st.lastY - firstY) > 1)) {
                // A gap at the turn: ink the pixel that closes it.
                if (swapped) {
                    ++end;
                } else {
                    --major;
                    minor -= inc;
                }
            }
        }
        st.lastDir = dir;
        st.lastAxisAligned = axisAligned;
        if (ink) do {
            const int at = minor >> 16;
            if (major >= grid.majorLo && major <= grid.majorHi && at >= grid.minorLo && at <= grid.minorHi)
                grid.pixels[static_cast<qsizetype>(major) * grid.majorStride + static_cast<qsizetype>(at) * grid.minorStride] =
                    grid.argb;
            minor += inc;
        } while (++major < end);
        drew = true;
    }
    st.lastX = lastX;
    st.lastY = lastY;
    return drew;
}

}  // namespace

bool drawPixelPolyline(QImage& image, const PixelLinePen& pen, const QTransform& mapping, const QPointF* points,
                       std::size_t count) {
    if (count == 0) return true;
    // Where a segment leaves the image past its left or right edge and the
    // next one comes back in, or a scaled mapping makes steps shorter than a
    // pixel, the painter starts the next segment differently; such
    // polylines stay with the painter. The first and last points may lie
    // anywhere, the others above or below the image.
    if (mapping.type() > QTransform::TxTranslate) return false;
    const QRectF within(0, 0, image.width() - 1, image.height() - 1);
    for (std::size_t i = 1; i + 1 < count; ++i)
        if (const double x = mapping.map(points[i]).x(); x < within.left() || x > within.right()) return false;
    auto* pixels = reinterpret_cast<unsigned*>(const_cast<uchar*>(std::as_const(image).constBits()));
    const qsizetype stride = image.bytesPerLine() / 4;
    const QRect& c = pen.inked;
    const PixelLineGrid alongY{pixels, stride, 1, c.top(), c.bottom(), c.left(), c.right(), pen.argb};
    const PixelLineGrid alongX{pixels, 1, stride, c.left(), c.right(), c.top(), c.bottom(), pen.argb};
    PixelPolylineState st;
    // One segment, inked or (`ink` false) only walked for where it ends.
    // Returns whether the next segment starts at this one's end.
    const auto segment = [&](QPointF from, QPointF to, bool ink) {
        double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
        const bool longEnough = std::abs(x2 - x1) + std::abs(y2 - y1) >= 1.0;
        if (!pixelLineCut(x1, y1, x2, y2, image.rect())) {
            st.lastX = -1;
            return true;
        }
        // Cutting the far end leaves nothing to join to.
        if (x2 != to.x() || y2 != to.y()) st.lastX = -1;
        const int fx1 = pixelLineTo26Dot6(x1), fy1 = pixelLineTo26Dot6(y1);
        const int fx2 = pixelLineTo26Dot6(x2), fy2 = pixelLineTo26Dot6(y2);
        if (std::abs(fx2 - fx1) < std::abs(fy2 - fy1))
            return pixelPolylineSegment(st, alongY, true, fy1, fx1, fy2, fx2, longEnough, ink);
        if (fx1 != fx2) return pixelPolylineSegment(st, alongX, false, fx1, fy1, fx2, fy2, longEnough, ink);
        return true;
    };
    if (count >= 2 && points[0] == points[count - 1]) {
        // A closed polyline joins its first segment to its last one.
        st.lastX = -1;
        segment(mapping.map(points[count - 2]), mapping.map(points[count - 1]), false);
    }
    QPointF from = mapping.map(points[0]);
    for (std::size_t i = 1; i < count; ++i) {
        const QPointF to = mapping.map(points[i]);
        const bool moveOn = segment(from, to, true);
        // A point that moved the line by no pixel is passed over, so that a
        // run of tiny steps still adds up to a line.
        if (moveOn || i == 1 || i + 1 == count) from = to;
    }
    return true;
}

}  // namespace plat::detail
