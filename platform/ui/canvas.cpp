/*
 * Draws GDI-style lines, shapes, fills and pictures into a QImage through one QPainter that lives
 * as long as the canvas. Pen, brush and raster operation are only recorded by their setters, and
 * each pen drawing turns them into painter settings just before it strokes. Mapping, clip and font
 * go to the painter as soon as they are set. The clip is kept in device pixels, so a later change
 * of mapping does not move it. Thin lines, dots and pictures copied one to one can bypass the
 * painter and write the same image, which is why those paths apply mapping and clip themselves.
 * Without a usable image there is no painter, and drawing calls paint nothing.
 */
#include "canvas.h"

#include <cmath>
#include <utility>

#include <QFontMetrics>
#include <QPainterPath>
#include <QPolygon>
#include <QTextLayout>
#include <QVarLengthArray>

#include "canvas_internal.h"
#include "font_internal.h"
#include "image_internal.h"
#include "opaque_copy.h"
#include "pixel_line.h"
#include "qt_convert.h"

namespace plat {

// ---- Impl -------------------------------------------------------------------------

Canvas::Impl::Impl(QImage* img) : target(img) {
    // A missing or null image leaves painter empty, which the drawing methods test for. The image
    // is painted in place, so it has to outlive this object.
    if (target && !target->isNull()) {
        painter = std::make_unique<QPainter>(target);
        qfont = detail::toQFont(s.font);
        painter->setFont(qfont);
        // Smoothing of shapes starts off and is switched by setComposition; smoothing of text is a
        // separate hint and stays on.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
}

Canvas::Impl::~Impl() {
    // The painter is ended before onEnd runs, so the callback finds the picture finished and no
    // painter active on it.
    if (painter) painter->end();
    painter.reset();
    if (onEnd) onEnd();
}

// Maps logical to device as vpOrg + (p - winOrg) * vpExt / winExt. With winOrg 100, winExt 200,
// vpOrg 10 and vpExt 100 the scale is 0.5 and the shift 10 - 0.5 * 100 = -40, so x 140 lands on
// 30.
QTransform Canvas::Impl::transform() const {
    double sx = 1, sy = 1;
    // A zero window extent would divide by zero, so the scale then stays 1 on both axes; the
    // origins still apply.
    if (s.mapMode != MapMode::Text && s.winExt.cx != 0 && s.winExt.cy != 0) {
        sx = static_cast<double>(s.vpExt.cx) / s.winExt.cx;
        sy = static_cast<double>(s.vpExt.cy) / s.winExt.cy;
        if (s.mapMode == MapMode::Isotropic) {
            // Both axes take the smaller scale but keep their own direction: 2 and -0.5 become 0.5
            // and -0.5.
            double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    return QTransform(sx, 0, 0, sy, s.vpOrg.x - sx * s.winOrg.x, s.vpOrg.y - sy * s.winOrg.y);
}

void Canvas::Impl::applyTransform() {
    if (painter) painter->setTransform(transform());
}

// Gives the painter the intersection of the canvas's own clip and baseClip, the limit that the
// clip setters cannot lift. Both are in device pixels, and having neither means no clipping.
void Canvas::Impl::applyClip() {
    if (!painter) return;
    std::optional<QRegion> r = s.clip;
    if (baseClip) r = r ? r->intersected(*baseClip) : *baseClip;
    // A clip of one rectangle (a cell's, set once per cell of a board)
    // under a shift by whole pixels is given in the mapped coordinates: the
    // same pixels, without taking the mapping off and putting it back.
    const QTransform mapping = transform();
    // The painter must already hold this mapping, because it reads the rectangle through its
    // current transform. A scaled or fractional mapping could not give back the exact device
    // pixels and takes the longer way below.
    if (r && r->rectCount() == 1 && mapping.type() <= QTransform::TxTranslate &&
        mapping.dx() == std::trunc(mapping.dx()) && mapping.dy() == std::trunc(mapping.dy()) &&
        painter->transform() == mapping) {
        // Takes the shift off beforehand: under a shift of 10, device x 30 is passed as 20 and the
        // painter adds the 10 again.
        painter->setClipRect(r->boundingRect().translated(-static_cast<int>(mapping.dx()), -static_cast<int>(mapping.dy())));
        return;
    }
    // Qt reads a clip in the painter's current coordinates, so device pixels are passed with the
    // mapping off. applyTransform at the end puts it back; without that, later drawing would
    // ignore the mapping.
    painter->resetTransform();
    if (r && r->rectCount() == 1)
        painter->setClipRect(r->boundingRect());
    else if (r)
        painter->setClipRegion(*r);
    else
        painter->setClipping(false);
    applyTransform();
}

// Has to run before each pen drawing: setRop2 and setAntialias only record, and fills and blits
// set the painter's mode for themselves.
void Canvas::Impl::setComposition() {
    if (!painter) return;
    // Copying is SourceOver rather than plain replacement, so that a pen or brush with alpha
    // blends. It also serves an operation the switch does not list.
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (s.rop) {
        case Rop2::CopyPen: break;
        case Rop2::XorPen: mode = QPainter::RasterOp_SourceXorDestination; break;
        case Rop2::Not: mode = QPainter::RasterOp_NotDestination; break;
        case Rop2::NotXorPen: mode = QPainter::RasterOp_NotSourceXorDestination; break;
        case Rop2::MergePen: mode = QPainter::RasterOp_SourceOrDestination; break;
        case Rop2::MaskPen: mode = QPainter::RasterOp_SourceAndDestination; break;
    }
    // Only changes reach the painter: the paint engine sets its pen and
    // span functions up again on every hint change, even to the same hint,
    // which costs more than drawing a short line.
    if (painter->compositionMode() != mode) painter->setCompositionMode(mode);
    // Raster operations are defined on whole pixels only.
    const bool antialias = s.antialias && s.rop == Rop2::CopyPen;
    if (painter->testRenderHint(QPainter::Antialiasing) != antialias)
        painter->setRenderHint(QPainter::Antialiasing, antialias);
}

// Builds the pen afresh from the state, so a caller may change s.pen for a moment and ask again,
// as strokeSegments does for its colours. `forLines` matters only for thin pens, where it tells
// open lines from closed outlines.
QPen Canvas::Impl::qpen(bool forLines) const {
    if (s.pen.style == PenStyle::Null) return QPen(Qt::NoPen);
    QPen p(qt::color(s.pen.color, s.pen.alpha));
    switch (s.pen.style) {
        case PenStyle::Dash: p.setStyle(Qt::DashLine); break;
        case PenStyle::Dot: p.setStyle(Qt::DotLine); break;
        case PenStyle::DashDot: p.setStyle(Qt::DashDotLine); break;
        case PenStyle::DashDotDot: p.setStyle(Qt::DashDotDotLine); break;
        default: p.setStyle(Qt::SolidLine); break;
    }
    // Width 0 is Qt's cosmetic pen, one device pixel wide under any mapping. Wider pens scale with
    // the mapping and get round ends and joints.
    if (s.pen.width <= 1.0f) {
        p.setWidth(0);  // cosmetic
        // A flat cap leaves out the end pixel, as GDI's LineTo does.
        p.setCapStyle(forLines ? Qt::FlatCap : Qt::SquareCap);
        p.setJoinStyle(Qt::MiterJoin);
    } else {
        p.setWidthF(s.pen.width);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    return p;
}

// True for a thin solid pen that is drawn unsmoothed. Smoothing counts only together with CopyPen,
// as in setComposition: a smoothed canvas set to XorPen still batches, because the operation turns
// smoothing off.
bool Canvas::Impl::batchesPolyline() const {
    return s.pen.style == PenStyle::Solid && s.pen.width <= 1.0f && !(s.antialias && s.rop == Rop2::CopyPen);
}

// The hatches are drawn in the brush colour only, and a style not listed here fills solid.
QBrush Canvas::Impl::qbrush() const {
    QColor c = qt::color(s.brush.color, s.brush.alpha);
    switch (s.brush.style) {
        case BrushStyle::Null: return QBrush(Qt::NoBrush);
        case BrushStyle::HatchHorizontal: return QBrush(c, Qt::HorPattern);
        case BrushStyle::HatchVertical: return QBrush(c, Qt::VerPattern);
        case BrushStyle::HatchCross: return QBrush(c, Qt::CrossPattern);
        case BrushStyle::HatchDiagonal: return QBrush(c, Qt::BDiagPattern);
        default: return QBrush(c);
    }
}

// ---- Canvas -----------------------------------------------------------------------

Canvas::Canvas(Image& target) : impl_(std::make_unique<Impl>(&target.impl().image)) {}
Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the class because destroying the unique_ptr needs the complete
// Impl.
Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&& o) noexcept = default;

// Tests impl_ first because a moved-from canvas has none; the other members count on its being
// there.
bool Canvas::isValid() const { return impl_ && impl_->painter && impl_->painter->isActive(); }
// The picture's size in device pixels, whatever the mapping; clipBox answers in logical units.
Size Canvas::size() const { return impl_->target ? qt::size(impl_->target->size()) : Size{}; }

// Like most setters below, this records only. The painter receives the pen at the next stroke, so
// setting one that is not used costs no painter call.
void Canvas::setPen(const Pen& pen) { impl_->s.pen = pen; }
void Canvas::setBrush(const Brush& brush) { impl_->s.brush = brush; }
void Canvas::setFont(const Font& font) {
    impl_->s.font = font;
    impl_->qfont = detail::toQFont(font);
    // The face kept beside the font belongs to the previous one, so its id is reset together with
    // the font.
    impl_->face.fontId = -1;
    if (impl_->painter) impl_->painter->setFont(impl_->qfont);
}
const Pen& Canvas::pen() const { return impl_->s.pen; }
const Brush& Canvas::brush() const { return impl_->s.brush; }
const Font& Canvas::font() const { return impl_->s.font; }
void Canvas::setTextColor(Color c) { impl_->s.textColor = c; }
void Canvas::setBkColor(Color c) { impl_->s.bkColor = c; }
void Canvas::setBkMode(BkMode mode) { impl_->s.bkMode = mode; }
void Canvas::setRop2(Rop2 rop) { impl_->s.rop = rop; }
Rop2 Canvas::rop2() const { return impl_->s.rop; }
void Canvas::setAntialias(bool on) { impl_->s.antialias = on; }
void Canvas::setSmoothImages(bool on) { impl_->s.smoothImages = on; }

// Copies the recorded state only. The current position and baseClip lie outside it, so restore
// leaves them as they are.
void Canvas::save() { impl_->saved.push_back(impl_->s); }
void Canvas::restore() {
    // A restore without a matching save does nothing.
    if (impl_->saved.empty()) return;
    impl_->s = impl_->saved.back();
    impl_->saved.pop_back();
    // The painter's font and the derived qfont are not part of the saved state and are made again
    // from it. Pen, brush and operation need no such step, since drawing reads them from the
    // state.
    setFont(impl_->s.font);
    // This brings the saved mapping back as well: applyClip either finds it already on the painter
    // or ends by applying it.
    impl_->applyClip();
}

void Canvas::setMapMode(MapMode mode) {
    impl_->s.mapMode = mode;
    // Pixel mode ignores the extents, but setting them to 1 makes a later change to a scaling mode
    // start at scale 1 instead of at old extents.
    if (mode == MapMode::Text) impl_->s.winExt = impl_->s.vpExt = {1, 1};
    impl_->applyTransform();
}
// The logical point that lands on the viewport origin. The clip stays on its device pixels when
// this moves.
void Canvas::setWindowOrg(Point p) {
    impl_->s.winOrg = p;
    impl_->applyTransform();
}
void Canvas::setWindowExt(Size s) {
    if (impl_->s.mapMode == MapMode::Text) return;  // fixed in MM_TEXT, as GDI
    impl_->s.winExt = s;
    impl_->applyTransform();
}
void Canvas::setViewportOrg(Point p) {
    impl_->s.vpOrg = p;
    impl_->applyTransform();
}
void Canvas::setViewportExt(Size s) {
    if (impl_->s.mapMode == MapMode::Text) return;
    impl_->s.vpExt = s;
    impl_->applyTransform();
}
Point Canvas::logicalToDevice(Point p) const {
    QPointF d = impl_->transform().map(QPointF(p.x, p.y));
    // Rounds to the nearest pixel, halves away from zero, so a scaled point does not drift towards
    // zero as truncation would make it.
    return {static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y()))};
}
Point Canvas::deviceToLogical(Point p) const {
    // A mapping without an inverse, such as one with a zero viewport extent, yields Qt's identity
    // matrix, and the point then comes back unchanged.
    QPointF d = impl_->transform().inverted().map(QPointF(p.x, p.y));
    return {static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y()))};
}

namespace {
// Converts with the mapping in force at the call, which fixes the clip to device pixels.
// Normalising lets the corners come in either order, also where an axis is flipped.
QRegion deviceRegion(const QTransform& t, const Rect& r) { return QRegion(t.mapRect(qt::rect(r.normalized()))); }
}  // namespace

// Replaces the canvas's own clip, so it can also widen it; applyClip still holds the result within
// baseClip.
void Canvas::setClipRect(const Rect& r) {
    impl_->s.clip = deviceRegion(impl_->transform(), r);
    impl_->applyClip();
}
void Canvas::intersectClipRect(const Rect& r) {
    QRegion add = deviceRegion(impl_->transform(), r);
    // No clip means everything is visible, so the rectangle alone becomes the clip.
    impl_->s.clip = impl_->s.clip ? impl_->s.clip->intersected(add) : add;
    impl_->applyClip();
}
void Canvas::excludeClipRect(const Rect& r) {
    QRegion full(QRect(QPoint(0, 0), impl_->target ? impl_->target->size() : QSize()));
    // Something must be there to subtract from: without a clip that is the whole picture.
    QRegion base = impl_->s.clip ? *impl_->s.clip : full;
    impl_->s.clip = base.subtracted(deviceRegion(impl_->transform(), r));
    impl_->applyClip();
}
void Canvas::setClipRegion(const Region& rgn) {
    // The region is taken as device pixels and does not pass through the mapping, unlike the
    // rectangles of the other clip calls and the region given to fillRegion.
    impl_->s.clip = rgn.impl().region;
    impl_->applyClip();
}
void Canvas::clearClip() {
    // Lifts only the canvas's own clip; baseClip still limits drawing.
    impl_->s.clip.reset();
    impl_->applyClip();
}
Rect Canvas::clipBox() const {
    QRect full(QPoint(0, 0), impl_->target ? impl_->target->size() : QSize());
    QRegion r(full);
    if (impl_->s.clip) r = r.intersected(*impl_->s.clip);
    if (impl_->baseClip) r = r.intersected(*impl_->baseClip);
    // The box surrounds a clip of several rectangles, so it may cover pixels that are clipped
    // away. It is mapped back so that callers can compare it with their own coordinates.
    return qt::rect(impl_->transform().inverted().mapRect(r.boundingRect()));
}

// ---- Lines and shapes ---------------------------------------------------------------

void Canvas::moveTo(int x, int y) { impl_->current = {x, y}; }

void Canvas::lineTo(int x, int y) {
    if (auto* p = impl_->painter.get()) {
        // Composition and pen go to the painter first, because pixelLinePen decides from the
        // painter whether the line may be written directly. The direct way is also given the
        // combined transform, since it does not draw through the painter.
        impl_->setComposition();
        p->setPen(impl_->qpen(true));
        const QPointF from(impl_->current.x, impl_->current.y), to(x, y);
        detail::PixelLinePen pen;
        if (detail::pixelLinePen(*p, *impl_->target, impl_->s.clip, impl_->baseClip, pen))
            detail::drawPixelLine(*impl_->target, pen, p->combinedTransform(), from, to);
        else
            p->drawLine(from, to);
    }
    // The position moves even when nothing is painted, so a chain of lineTo calls goes on from the
    // right point.
    impl_->current = {x, y};
}

Point Canvas::currentPosition() const { return impl_->current; }

void Canvas::polyline(const std::vector<Point>& pts) {
    // An empty list leaves the current position alone; a single point moves it there and draws
    // nothing.
    if (pts.empty()) return;
    auto* p = impl_->painter.get();
    if (p && pts.size() >= 2 && impl_->batchesPolyline()) {
        // One stroke for the whole list: the cosmetic stroker leaves out each
        // segment's end pixel as lineTo does, so a joint is drawn once (XOR
        // rubber bands stay intact) and the pixels match segment-by-segment
        // drawing at a fraction of its cost.
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(pts.size()));
        for (auto pt : pts) poly << QPointF(pt.x, pt.y);
        impl_->setComposition();
        p->setPen(impl_->qpen(true));
        detail::PixelLinePen pen;
        // When either check refuses, the painter strokes the whole list. A refusal must therefore
        // leave the pixels untouched, or an XOR line would be drawn twice and vanish.
        if (!detail::pixelLinePen(*p, *impl_->target, impl_->s.clip, impl_->baseClip, pen) ||
            !detail::drawPixelPolyline(*impl_->target, pen, p->combinedTransform(), poly.constData(),
                                       static_cast<std::size_t>(poly.size())))
            p->drawPolyline(poly);
        // Leaves the position where lineTo calls for each point would have left it.
        impl_->current = pts.back();
        return;
    }
    // Dashed and wide pens restart their pattern and caps at every segment.
    moveTo(pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i) lineTo(pts[i].x, pts[i].y);
}

namespace {

// The segments ends[2i] to ends[2i + 1], i < n, each its own stroke, as with
// lineTo (one drawLines call would carry a segment's direction into the next
// one's end pixels); the pen and composition are set up once for all of
// them. With `colours`, segment i is drawn in colour i.
void strokeSegments(Canvas::Impl& impl, const std::vector<Point>& ends, std::size_t n,
                    const std::vector<Color>* colours) {
    // Expects n of at least 1 and no fewer than 2n points, which both `lines` overloads ensure.
    if (auto* p = impl.painter.get()) {
        impl.setComposition();
        p->setPen(impl.qpen(true));
        const auto from = [&](std::size_t i) { return QPointF(ends[2 * i].x, ends[2 * i].y); };
        const auto to = [&](std::size_t i) { return QPointF(ends[2 * i + 1].x, ends[2 * i + 1].y); };
        detail::PixelLinePen pen;
        if (detail::pixelLinePen(*p, *impl.target, impl.s.clip, impl.baseClip, pen)) {
            // An opaque pen (pixelLinePen takes no other): only the colour changes.
            const QTransform mapping = p->combinedTransform();
            for (std::size_t i = 0; i < n; ++i) {
                // The colour goes into the direct pen only; neither the recorded pen nor the
                // painter's changes.
                if (colours) pen.argb = qt::color((*colours)[i]).rgba();
                detail::drawPixelLine(*impl.target, pen, mapping, from(i), to(i));
            }
        } else {
            // qpen reads the recorded pen, so each colour passes through the state and the pen's
            // style, width and alpha still apply. The caller's colour is put back after the loop;
            // the painter keeps the last one until the next stroke sets its pen.
            const Color kept = impl.s.pen.color;
            for (std::size_t i = 0; i < n; ++i) {
                if (colours) {
                    impl.s.pen.color = (*colours)[i];
                    p->setPen(impl.qpen(true));
                }
                p->drawLine(from(i), to(i));
            }
            impl.s.pen.color = kept;
        }
    }
    // The end of the last whole segment: five points make n = 2, and the position becomes ends[3].
    // With n = 0 the index would wrap round.
    impl.current = ends[2 * n - 1];
}

}  // namespace

void Canvas::lines(const std::vector<Point>& ends) {
    // The division drops an odd last point, which has no partner.
    const std::size_t n = ends.size() / 2;
    if (n > 0) strokeSegments(*impl_, ends, n, nullptr);
}

void Canvas::lines(const std::vector<Point>& ends, const std::vector<Color>& colours) {
    // The shorter list decides: six points with two colours draw two segments, so no colour is
    // read past the end.
    const std::size_t n = std::min(ends.size() / 2, colours.size());
    if (n > 0) strokeSegments(*impl_, ends, n, &colours);
}

void Canvas::polygon(const std::vector<Point>& pts) {
    auto* p = impl_->painter.get();
    if (!p || pts.size() < 2) return;
    QPolygon poly;
    for (auto pt : pts) poly << qt::point(pt);
    impl_->setComposition();
    // The inside is filled without a pen first and the outline drawn over it without a brush. Both
    // use the odd-even rule, by which an area enclosed twice stays unfilled.
    p->setPen(Qt::NoPen);
    p->setBrush(impl_->qbrush());
    p->drawPolygon(poly, Qt::OddEvenFill);
    p->setBrush(Qt::NoBrush);
    p->setPen(impl_->qpen(false));
    p->drawPolygon(poly, Qt::OddEvenFill);
}

void Canvas::rectangle(const Rect& rc) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    impl_->setComposition();
    if (impl_->s.brush.style != BrushStyle::Null) {
        // With an outline the fill keeps one pixel inside it, so that under XOR a thin outline and
        // the fill do not meet: a 10 by 10 rectangle fills 8 by 8. Without a pen the fill takes
        // the whole rectangle.
        Rect inner = impl_->s.pen.style == PenStyle::Null ? r : r.inflate(-1, -1);
        if (!inner.isEmpty()) p->fillRect(qt::rect(inner), impl_->qbrush());
    }
    if (impl_->s.pen.style != PenStyle::Null) {
        p->setBrush(Qt::NoBrush);
        p->setPen(impl_->qpen(false));
        // Right and bottom are exclusive, while a one-pixel outline in Qt covers one pixel more
        // than the width it is given. Width 10 is passed as 9 and covers pixels 0 to 9; the curved
        // shapes below subtract 1 likewise.
        if (impl_->s.pen.width <= 1.0f)
            p->drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
        else
            p->drawRect(QRectF(r.left, r.top, r.width() - 1, r.height() - 1));
    }
}

void Canvas::roundRect(const Rect& rc, int ew, int eh) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    impl_->setComposition();
    p->setPen(impl_->qpen(false));
    p->setBrush(impl_->qbrush());
    // The corner sizes are whole widths and heights of the corner ellipse, and Qt takes radii.
    // Halving as a double keeps odd sizes exact: 5 gives 2.5.
    p->drawRoundedRect(QRectF(r.left, r.top, r.width() - 1, r.height() - 1), ew / 2.0, eh / 2.0);
}

void Canvas::ellipse(const Rect& rc) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    impl_->setComposition();
    p->setPen(impl_->qpen(false));
    p->setBrush(impl_->qbrush());
    p->drawEllipse(QRectF(r.left, r.top, r.width() - 1, r.height() - 1));
}

// Angles are in degrees, clockwise from three o'clock, and are negated for Qt. Start 0 with sweep
// 90 is passed as 0 and -1440 and runs from the right side down to the bottom.
void Canvas::arc(const Rect& rc, float start, float sweep) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    impl_->setComposition();
    p->setPen(impl_->qpen(false));
    p->setBrush(Qt::NoBrush);
    // Qt measures counter-clockwise in 1/16 degree.
    p->drawArc(QRectF(r.left, r.top, r.width() - 1, r.height() - 1), static_cast<int>(std::lround(-start * 16)),
               static_cast<int>(std::lround(-sweep * 16)));
}

// Angles work as in arc; the shape is closed through the centre and filled with the brush.
void Canvas::pie(const Rect& rc, float start, float sweep) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    impl_->setComposition();
    p->setPen(impl_->qpen(false));
    p->setBrush(impl_->qbrush());
    p->drawPie(QRectF(r.left, r.top, r.width() - 1, r.height() - 1), static_cast<int>(std::lround(-start * 16)),
               static_cast<int>(std::lround(-sweep * 16)));
}

namespace {

// Qt's arc angles are parametric (the angle on the circle that the ellipse
// is stretched from); GDI's radial points give geometric angles. Returns
// the start and the (positive, counter-clockwise) span in 1/16 degree.
std::pair<int, int> radialAngles(const Rect& r, Point a, Point b) {
    // For a rectangle from (0, 0) to (200, 100) the centre is (100, 50) and the half axes are 100
    // and 50. The point (200, 0) lies about 26.6 degrees up, but its parametric angle is atan2(100
    // * 50, 50 * 100) = 45 degrees, passed on as 720.
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = std::max(1.0, r.width() / 2.0), ry = std::max(1.0, r.height() / 2.0);
    auto parametric = [&](Point p) {
        const double phi = std::atan2(-(p.y - cy), p.x - cx);  // y up: counter-clockwise on screen
        return std::atan2(rx * std::sin(phi), ry * std::cos(phi)) * 180.0 / M_PI;
    };
    const double start = parametric(a);
    // A negative difference means the end lies behind the start, so full turns are added: from 90
    // to 0 gives -90 and becomes 270.
    double span = parametric(b) - start;
    while (span <= 0) span += 360.0;
    // Equal points give the whole ellipse, as in GDI: 360 degrees, which is 5760 for Qt.
    if (a == b) span = 360.0;
    return {static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16))};
}

}  // namespace

// The two points need not lie on the ellipse, since only their direction from the centre counts.
// The arc runs counter-clockwise from the first to the second, against the clockwise sweep of the
// other overload.
void Canvas::arc(const Rect& rc, Point radialStart, Point radialEnd) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    const auto [start, span] = radialAngles(r, radialStart, radialEnd);
    impl_->setComposition();
    p->setPen(impl_->qpen(false));
    p->setBrush(Qt::NoBrush);
    p->drawArc(QRectF(r.left, r.top, r.width() - 1, r.height() - 1), start, span);
}

void Canvas::pie(const Rect& rc, Point radialStart, Point radialEnd) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    const auto [start, span] = radialAngles(r, radialStart, radialEnd);
    impl_->setComposition();
    p->setPen(impl_->qpen(false));
    p->setBrush(impl_->qbrush());
    p->drawPie(QRectF(r.left, r.top, r.width() - 1, r.height() - 1), start, span);
}

// Takes both ends as given and neither reads nor moves the current position.
void Canvas::lineF(float x1, float y1, float x2, float y2) {
    auto* p = impl_->painter.get();
    if (!p) return;
    impl_->setComposition();
    p->setPen(impl_->qpen(true));
    p->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Canvas::linesF(const std::vector<LineF>& segments) {
    auto* p = impl_->painter.get();
    if (!p || segments.empty()) return;
    impl_->setComposition();
    p->setPen(impl_->qpen(true));
    // Qt strokes each antialiased thin line of one call on its own, as
    // separate calls would; a wide pen's lines are stroked as one path (an
    // overlap blends once), a thin unsmoothed line carries its last pixel
    // into the next, and XOR would meet itself: those go one by one.
    const Impl::State& s = impl_->s;
    // The lines may share one call only when they are smoothed, thin and copied. Width and
    // operation are tested along with smoothing because setComposition drops smoothing for the
    // other operations.
    if (!s.antialias || s.pen.width > 1 || s.rop != Rop2::CopyPen) {
        for (const LineF& l : segments) p->drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
        return;
    }
    // Up to 256 lines stay on the stack; a longer list takes heap memory once, through the
    // reserve.
    QVarLengthArray<QLineF, 256> lines;
    lines.reserve(static_cast<qsizetype>(segments.size()));
    for (const LineF& l : segments) lines.append(QLineF(l.x1, l.y1, l.x2, l.y2));
    p->drawLines(lines.constData(), static_cast<int>(lines.size()));
}

void Canvas::bezier(const std::vector<Point>& pts) {
    auto* p = impl_->painter.get();
    if (!p || pts.size() < 4) return;
    QPainterPath path(QPointF(pts[0].x, pts[0].y));
    // Each curve starts at the end of the one before and takes three more points, so 7 points make
    // two curves. Points left over are ignored: 6 make one curve.
    for (std::size_t i = 1; i + 2 < pts.size(); i += 3) {
        path.cubicTo(QPointF(pts[i].x, pts[i].y), QPointF(pts[i + 1].x, pts[i + 1].y),
                     QPointF(pts[i + 2].x, pts[i + 2].y));
    }
    impl_->setComposition();
    p->setPen(impl_->qpen(false));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
}

void Canvas::fillRect(const Rect& r, Color c) {
    if (auto* p = impl_->painter.get()) {
        // Fills do not follow setRop2. Setting the mode directly is allowed because setComposition
        // compares with the painter's actual mode and so notices the change at the next stroke.
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(qt::rect(r.normalized()), qt::color(c));
    }
}

void Canvas::fillRect(const Rect& r, const Brush& b) {
    auto* p = impl_->painter.get();
    if (!p || b.style == BrushStyle::Null) return;
    Brush keep = impl_->s.brush;
    // qbrush reads the recorded brush, so `b` takes its place for this one fill and the canvas's
    // own brush is then put back.
    impl_->s.brush = b;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(qt::rect(r.normalized()), impl_->qbrush());
    impl_->s.brush = keep;
}

void Canvas::fillRectArgb(const Rect& r, Argb c) {
    if (auto* p = impl_->painter.get()) {
        // The colour carries its own alpha, so a translucent one blends with what is there.
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(qt::rect(r.normalized()), qt::colorArgb(c));
    }
}

void Canvas::frameRect(const Rect& rc, Color c) {
    Rect r = rc.normalized();
    if (r.isEmpty()) return;
    // Four fills one unit thick, all inside the rectangle. The corners are filled twice, which
    // does not show with an opaque colour.
    fillRect(Rect{r.left, r.top, r.right, r.top + 1}, c);
    fillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, c);
    fillRect(Rect{r.left, r.top, r.left + 1, r.bottom}, c);
    fillRect(Rect{r.right - 1, r.top, r.right, r.bottom}, c);
}

void Canvas::fillRegion(const Region& rgn, Color c) {
    auto* p = impl_->painter.get();
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The region's rectangles pass through the mapping here, so they are logical coordinates.
    for (const QRect& r : rgn.impl().region) p->fillRect(r, qt::color(c));
}

void Canvas::invertRect(const Rect& r) {
    auto* p = impl_->painter.get();
    if (!p) return;
    // The operation looks only at the pixels already there, so the black is a mere filler.
    // Inverting the same rectangle twice brings the picture back.
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(qt::rect(r.normalized()), Qt::black);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Canvas::gradientFill(const Rect& rc, Argb from, Argb to, bool vertical) {
    auto* p = impl_->painter.get();
    Rect r = rc.normalized();
    if (!p || r.isEmpty()) return;
    // The colours run from the left or top edge to the exclusive right or bottom edge, so the last
    // row or column comes just short of the full `to` colour.
    QLinearGradient g(QPointF(r.left, r.top), vertical ? QPointF(r.left, r.bottom) : QPointF(r.right, r.top));
    g.setColorAt(0, qt::colorArgb(from));
    g.setColorAt(1, qt::colorArgb(to));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(qt::rect(r), QBrush(g));
}

void Canvas::setPixel(int x, int y, Color c) {
    if (auto* p = impl_->painter.get()) {
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(QRect(x, y, 1, 1), qt::color(c));
    }
}

void Canvas::setPixels(const std::vector<Point>& pts, Color c) {
    auto* p = impl_->painter.get();
    if (!p || pts.empty()) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QImage& image = *impl_->target;
    const QTransform mapping = p->combinedTransform();
    // Direct writing needs four-byte pixels that can hold the colour as it is, full opacity and a
    // mapping that shifts by whole pixels; then one point is exactly one pixel.
    const bool direct = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) &&
                        image.devicePixelRatio() == 1.0 && p->opacity() == 1.0 &&
                        mapping.type() <= QTransform::TxTranslate && mapping.dx() == std::trunc(mapping.dx()) &&
                        mapping.dy() == std::trunc(mapping.dy());
    if (!direct) {
        // A scaling mapping makes each point a rectangle of pixels.
        const QColor colour = qt::color(c);
        for (const Point& pt : pts) p->fillRect(QRect(pt.x, pt.y, 1, 1), colour);
        return;
    }
    // Written straight into the pixels the painter writes to (its clip is
    // the canvas's clip within its limit), each an opaque pixel as the
    // painter's one-pixel fill gives.
    QRect inside = image.rect();
    std::optional<QRegion> clip = impl_->s.clip;
    if (impl_->baseClip) clip = clip ? clip->intersected(*impl_->baseClip) : *impl_->baseClip;
    if (clip) {
        // A clip of one rectangle is fully described by its bounds, so the costly test per point
        // is dropped. An empty clip leaves `inside` empty, and every point then fails the bounds
        // test.
        inside &= clip->boundingRect();
        if (clip->rectCount() <= 1) clip.reset();
    }
    // The non-const bits() could detach a shared image and give it new memory while the painter is
    // still at work on the old; constBits does not copy.
    auto* pixels = reinterpret_cast<unsigned*>(const_cast<uchar*>(std::as_const(image).constBits()));
    // Rows may be padded, so the step comes from bytesPerLine, counted in pixels of four bytes.
    const qsizetype stride = image.bytesPerLine() / 4;
    const unsigned argb = qt::color(c).rgba();
    const int dx = static_cast<int>(mapping.dx()), dy = static_cast<int>(mapping.dy());
    // Bounds read once: a grid of dots is thousands of points.
    const int left = inside.left(), right = inside.right(), top = inside.top(), bottom = inside.bottom();
    for (const Point& pt : pts) {
        const int x = pt.x + dx, y = pt.y + dy;
        // The bounds are inclusive, as QRect's right and bottom are. They also keep the write
        // below inside the picture's memory.
        if (x < left || x > right || y < top || y > bottom || (clip && !clip->contains(QPoint(x, y)))) continue;
        pixels[static_cast<qsizetype>(y) * stride + x] = argb;
    }
}

Color Canvas::getPixel(int x, int y) const {
    if (!impl_->target) return 0;
    Point d = logicalToDevice({x, y});
    // The point is logical, and one that falls outside the picture reads as 0, the same value as
    // black.
    if (!impl_->target->rect().contains(d.x, d.y)) return 0;
    return qt::color(impl_->target->pixelColor(d.x, d.y));
}

// ---- Images --------------------------------------------------------------------------

void Canvas::drawImage(const Image& img, int x, int y) {
    if (img.isNull()) return;
    drawImage(img, Rect::fromSize(x, y, img.width(), img.height()), Rect::fromSize(0, 0, img.width(), img.height()));
}

void Canvas::drawImage(const Image& img, const Rect& dst) {
    drawImage(img, dst, Rect::fromSize(0, 0, img.width(), img.height()));
}

// An opaque picture drawn one to one (no scaling, a shift by whole pixels)
// is copied row by row within the clip (opaque_copy.h).
bool Canvas::Impl::copyOpaque(const QImage& from, const QRect& dst, const QRect& src) {
    // copiesOpaque fills in the shift from logical to device pixels when it accepts. Sizes must
    // match and src must lie inside the picture, since the copy neither scales nor checks for
    // missing source pixels; otherwise the painter draws it.
    QPoint shift;
    if (!painter || !target || dst.size() != src.size() || !from.rect().contains(src) ||
        !detail::copiesOpaque(*painter, *target, from, shift))
        return false;
    const QRect placed = dst.translated(shift);
    // The copy bypasses the painter's clip, so picture edge, own clip and baseClip are applied
    // here.
    QRegion inside(placed & target->rect());
    if (s.clip) inside &= *s.clip;
    if (baseClip) inside &= *baseClip;
    // The offset leads from a device pixel to its source pixel: src at (5, 5) placed at (20, 30)
    // gives (-15, -25), so device (20, 30) reads (5, 5).
    detail::copyOpaque(*target, inside, from, src.topLeft() - placed.topLeft());
    return true;
}

void Canvas::drawImage(const Image& img, const Rect& dst, const Rect& src) {
    auto* p = impl_->painter.get();
    if (!p || img.isNull() || dst.isEmpty() || src.isEmpty()) return;
    // Success includes a copy that was clipped away entirely, so nothing is left for the painter.
    if (impl_->copyOpaque(img.impl().image, qt::rect(dst), qt::rect(src))) return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setRenderHint(QPainter::SmoothPixmapTransform, impl_->s.smoothImages);
    p->drawImage(qt::rect(dst), img.impl().image, qt::rect(src));
}

void Canvas::drawImageTiled(const Image& img, const Rect& dst) {
    auto* p = impl_->painter.get();
    if (!p || img.isNull() || dst.isEmpty()) return;
    // Keeps the brush origin and composition set here from reaching later hatched or textured
    // fills.
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // One fill with the picture as a texture from the rectangle's corner: a
    // skin's one-pixel edge or centre piece drawn tile by tile took a call
    // per pixel of the window at every paint.
    p->setBrushOrigin(dst.left, dst.top);
    p->fillRect(qt::rect(dst), QBrush(img.impl().image));
    p->restore();
}

void Canvas::drawImageKeyed(const Image& img, const Rect& dst, const Rect& src, Color key) {
    if (img.isNull()) return;
    // The key is applied to a copy of the part, so the caller's picture keeps its pixels. The copy
    // holds just that part, and its source rectangle therefore starts at 0, 0.
    Image part = img.copy(src);
    part.applyColorKey(key);
    drawImage(part, dst, Rect::fromSize(0, 0, part.width(), part.height()));
}

void Canvas::drawImageFaded(const Image& img, const Rect& dst, const Rect& src, int alpha) {
    auto* p = impl_->painter.get();
    if (!p || img.isNull()) return;
    // Alpha runs from 0, invisible, to 255, opaque, and values outside are clamped. No other
    // method here changes the opacity, so it goes back to 1 and not to a saved value.
    p->setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    drawImage(img, dst, src);
    p->setOpacity(1.0);
}

void Canvas::drawImageColorMatrix(const Image& img, const Rect& dst, const Rect& src, const float (&m)[5][5]) {
    if (img.isNull()) return;
    // Works on a copy as drawImageKeyed does, at the cost of one copy per call.
    Image part = img.copy(src);
    part.applyColorMatrix(m);
    drawImage(part, dst, Rect::fromSize(0, 0, part.width(), part.height()));
}

void Canvas::blit(const Rect& dst, const Canvas& source, Point src, Rop rop) {
    auto* p = impl_->painter.get();
    if (!p || dst.isEmpty()) return;
    QRect target = qt::rect(dst);
    // These three use no source pixels and return before the source is looked at, so they work
    // with a source canvas that has no picture.
    switch (rop) {
        case Rop::DstInvert: invertRect(dst); return;
        case Rop::Blackness: fillRect(dst, 0); return;
        case Rop::Whiteness: fillRect(dst, 0xFFFFFF); return;
        default: break;
    }
    if (!source.impl_->target) return;
    // Source replaces the destination together with its alpha, where SourceOver would blend a
    // translucent source.
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    if (rop == Rop::SrcInvert) mode = QPainter::RasterOp_SourceXorDestination;
    if (rop == Rop::SrcAnd) mode = QPainter::RasterOp_SourceAndDestination;
    if (rop == Rop::SrcPaint) mode = QPainter::RasterOp_SourceOrDestination;
    p->setCompositionMode(mode);
    // `src` counts in the source picture's own pixels, whatever mapping that canvas has, while the
    // destination passes through this canvas's mapping. The other operations' mode is then undone
    // so that it does not stay on the painter.
    p->drawImage(target, *source.impl_->target, QRect(src.x, src.y, dst.width(), dst.height()));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Copies as blit does by default, but with a source size of its own, so the picture is scaled to
// fit. Here too `src` is in the source picture's pixels.
void Canvas::stretchBlit(const Rect& dst, const Canvas& source, const Rect& src) {
    auto* p = impl_->painter.get();
    if (!p || !source.impl_->target || dst.isEmpty() || src.isEmpty()) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(qt::rect(dst), *source.impl_->target, qt::rect(src));
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace plat
