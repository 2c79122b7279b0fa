/*
 * Wraps QRegion behind the layer's own Region, converting rectangles and points through
 * qt_convert.h on the way in and out. Every constructor allocates an Impl, so the other methods
 * use impl_ without a null check. The shape builders and combining methods fill a fresh Region and
 * leave their operands unchanged.
 */
#include "region.h"

#include <QPolygon>
#include <QRegion>

#include "image_internal.h"
#include "qt_convert.h"

namespace plat {

Region::Region() : impl_(new Impl) {}
Region::Region(const Rect& r) : impl_(new Impl{QRegion(qt::rect(r.normalized()))}) {}
Region::~Region() = default;
Region::Region(const Region& o) : impl_(new Impl{o.impl_->region}) {}
Region& Region::operator=(const Region& o) {
    impl_->region = o.impl_->region;
    return *this;
}
// The source keeps its own Impl, so a moved-from Region can still be assigned to or destroyed.
Region::Region(Region&& o) noexcept : impl_(new Impl{std::move(o.impl_->region)}) {}
Region& Region::operator=(Region&& o) noexcept {
    impl_->region = std::move(o.impl_->region);
    return *this;
}

Region Region::ellipse(const Rect& bounds) {
    Region r;
    r.impl_->region = QRegion(qt::rect(bounds.normalized()), QRegion::Ellipse);
    return r;
}

// `ew` and `eh` are the full width and height of the corner ellipses, not radii. For a 100 by 40
// rectangle at the origin with 20 and 10, the bands cover x 10 to 90 and y 5 to 35, and four 20 by
// 10 ellipses fill the corners.
Region Region::roundRect(const Rect& rc, int ew, int eh) {
    Rect n = rc.normalized();
    ew = std::min(ew, n.width());
    eh = std::min(eh, n.height());
    // Corners this small round nothing off; an empty rectangle also ends here.
    if (ew <= 1 || eh <= 1) return Region(n);
    QRegion reg(qt::rect(Rect{n.left + ew / 2, n.top, n.right - ew / 2, n.bottom}));
    reg += QRegion(qt::rect(Rect{n.left, n.top + eh / 2, n.right, n.bottom - eh / 2}));
    reg += QRegion(n.left, n.top, ew, eh, QRegion::Ellipse);
    reg += QRegion(n.right - ew, n.top, ew, eh, QRegion::Ellipse);
    reg += QRegion(n.left, n.bottom - eh, ew, eh, QRegion::Ellipse);
    reg += QRegion(n.right - ew, n.bottom - eh, ew, eh, QRegion::Ellipse);
    Region r;
    r.impl_->region = reg;
    return r;
}

// With the odd-even rule, an area the outline encloses twice becomes a hole.
Region Region::polygon(const std::vector<Point>& points) {
    QPolygon poly;
    for (auto p : points) poly << qt::point(p);
    Region r;
    r.impl_->region = QRegion(poly, Qt::OddEvenFill);
    return r;
}

// Diff depends on operand order: it removes `o` from this region. Copy ignores `o`.
Region Region::combined(const Region& o, Combine op) const {
    Region r;
    const QRegion& a = impl_->region;
    const QRegion& b = o.impl_->region;
    switch (op) {
        case Combine::And: r.impl_->region = a.intersected(b); break;
        case Combine::Or: r.impl_->region = a.united(b); break;
        case Combine::Xor: r.impl_->region = a.xored(b); break;
        case Combine::Diff: r.impl_->region = a.subtracted(b); break;
        case Combine::Copy: r.impl_->region = a; break;
    }
    return r;
}

bool Region::contains(Point p) const { return impl_->region.contains(qt::point(p)); }
bool Region::isEmpty() const { return impl_->region.isEmpty(); }
Rect Region::bounds() const { return isEmpty() ? Rect{} : qt::rect(impl_->region.boundingRect()); }

Region Region::offset(int dx, int dy) const {
    Region r;
    r.impl_->region = impl_->region.translated(dx, dy);
    return r;
}

// The rectangles do not overlap; an empty region gives an empty vector.
std::vector<Rect> Region::rects() const {
    std::vector<Rect> out;
    for (const QRect& q : impl_->region) out.push_back(qt::rect(q));
    return out;
}

bool operator==(const Region& a, const Region& b) { return a.impl_->region == b.impl_->region; }

}  // namespace plat
