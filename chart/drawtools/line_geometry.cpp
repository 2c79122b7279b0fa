/*
 * Does the pixel arithmetic and pen setup for lines drawn on a chart: cursor tests, extending a
 * line to a rectangle's edges, snapping to bar slots, handles and labels. The geometry works on
 * what the caller passes in and keeps no state; the polyline and pair tests are built on
 * segment_Hit. bar_Slots fills the slots that slot_Centre, and bar_Centre through it, then snap
 * to. DrawScope brackets a drawing with save and restore, so its pen and raster operation do not
 * leak. The CDrawLineFuncs methods at the end offer the same tests and handles to the tools.
 */
#include "line_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "bar_geometry.h"
#include "draw_line_funcs.h"

namespace drawtools {

bool segment_Hit(const plat::Point& c, const plat::Point& a, const plat::Point& b) {
    const int left = std::min(a.x, b.x) - kHitDistance;
    const int right = std::max(a.x, b.x) + kHitDistance;
    const int top = std::min(a.y, b.y) - kHitDistance;
    const int bottom = std::max(a.y, b.y) + kHitDistance;
    // The distance below is measured to the endless line through a and b, so this box is what
    // limits a hit to the segment. For a = (0,0) and b = (10,0) a cursor at (12,0) passes and
    // hits, while (13,0) is turned away although it lies on the line.
    if (c.x < left || c.x >= right || c.y < top || c.y >= bottom) return false;
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    double d;
    // Coinciding ends give no direction and a zero divisor, so the distance to the point a is
    // taken instead.
    if (length == 0) {
        d = std::hypot(double(c.x) - a.x, double(c.y) - a.y);
    } else {
        // Twice the area of the triangle a, b, c divided by its base. With a = (0,0), b = (30,40),
        // c = (10,10) this is |-400 + 300| / 50 = 2, a hit. Each product has a double factor, so
        // large coordinates do not overflow int.
        d = std::fabs((double(a.y) - b.y) * c.x + (double(b.x) - a.x) * c.y + (double(a.x) * b.y - double(b.x) * a.y)) /
            length;
    }
    return d < kHitDistance;
}

bool polyline_Hit(const plat::Point& c, const std::vector<plat::Point>& pts) {
    // Written as i + 1 < size because size() - 1 would wrap around on an empty list; none or one
    // point gives a miss.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        if (segment_Hit(c, pts[i], pts[i + 1])) return true;
    return false;
}

bool pairs_Hit(const plat::Point& c, const std::vector<plat::Point>& pts, std::size_t from) {
    // The step of 2 keeps the gaps between pairs from being hit, and a last point without a
    // partner is ignored.
    for (std::size_t i = from; i + 1 < pts.size(); i += 2)
        if (segment_Hit(c, pts[i], pts[i + 1])) return true;
    return false;
}

void draw_Pairs(plat::Canvas& dc, const std::vector<plat::Point>& pts, std::size_t from) {
    // The whole list is passed on without a copy; a later start needs a copy of the tail, and a
    // start at or past the end draws nothing.
    if (from == 0) {
        dc.lines(pts);
        return;
    }
    if (from < pts.size()) dc.lines(std::vector<plat::Point>(pts.begin() + static_cast<std::ptrdiff_t>(from), pts.end()));
}

bool ellipse_RowHit(const plat::Rect& box, const plat::Point& c) {
    if (box.right == box.left || c.x < box.left || c.x > box.right) return false;
    if (c.y < box.top - kHitDistance || c.y > box.bottom + kHitDistance) return false;
    // t is the column scaled to -1..1 across the box and s the ellipse's half height there as a
    // share of the full one. In a box 100 wide and 50 high from (0,0), column 80 gives t = 0.6, s
    // = 0.8 and the rows 5 and 45.
    const float t = float(2 * c.x - box.left - box.right) / float(box.right - box.left);
    // Rounding can push 1 - t * t slightly below zero at the edges, and the root would then be
    // NaN.
    const float s = std::sqrt(std::max(0.f, 1 - t * t));
    const float span = float(box.bottom - box.top);
    const int upper = static_cast<int>((float(box.top + box.bottom) - s * span) / 2);
    const int lower = static_cast<int>((float(box.top + box.bottom) + s * span) / 2);
    return std::abs(c.y - upper) <= kHitDistance || std::abs(c.y - lower) <= kHitDistance;
}

int control_PointAt(const std::vector<plat::Point>& points, const plat::Point& c) {
    // Where squares overlap the lowest index wins; -1 means that no square holds the cursor.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const plat::Point& p = points[i];
        if (c.x >= p.x - kHandleHalf && c.x < p.x + kHandleHalf && c.y >= p.y - kHandleHalf && c.y < p.y + kHandleHalf)
            return static_cast<int>(i);
    }
    return -1;
}

void extend_Line(const plat::Rect& r, const plat::Point& p0, const plat::Point& p1, plat::Point& end0,
                 plat::Point& end1) {
    // The two equality tests must come before the slope: the first keeps its divisor from being
    // zero, the second keeps k from being zero when x is solved below.
    if (p0.x == p1.x) {
        end0 = {p0.x, p0.y < p1.y ? r.top : r.bottom};
        end1 = {p1.x, p0.y < p1.y ? r.bottom : r.top};
        return;
    }
    if (p0.y == p1.y) {
        end0 = {p0.x < p1.x ? r.left : r.right, p0.y};
        end1 = {p0.x < p1.x ? r.right : r.left, p1.y};
        return;
    }
    end0.y = p0.y < p1.y ? r.top : r.bottom;
    end1.y = p0.y < p1.y ? r.bottom : r.top;
    const double k = (double(p1.y) - p0.y) / (double(p1.x) - p0.x);
    const double intercept = p0.y - k * p0.x;
    // The row is fixed and x solved from it, so x may fall outside the rectangle's sides. With top
    // 0, bottom 200, p0 = (10,50) and p1 = (20,70), k is 2 and the intercept 30, giving the ends
    // (-15,0) and (85,200).
    end0.x = static_cast<int>((end0.y - intercept) / k);
    end1.x = static_cast<int>((end1.y - intercept) / k);
}

void extend_Ray(const plat::Point& p0, const plat::Point& p1, plat::Point& end, const plat::Rect& r) {
    if (p0.x == p1.x) {
        end = {p0.x, p1.y < p0.y ? r.top : r.bottom};
        return;
    }
    if (p0.y == p1.y) {
        end = {p1.x > p0.x ? r.right : r.left, p0.y};
        return;
    }
    // The ray's direction picks the edge, then x follows from the slope: p0 = (10,100), p1 =
    // (20,80) and top 0 give k = -2 and x = (0 - 120) / -2 = 60.
    end.y = p1.y < p0.y ? r.top : r.bottom;
    const double k = (double(p1.y) - p0.y) / (double(p1.x) - p0.x);
    end.x = static_cast<int>((end.y - (p0.y - k * p0.x)) / k);
}

void parallel_Point(const plat::Point& b, const plat::Point& c, plat::Point& d, const plat::Point& a) {
    const plat::Point shifted{c.x + (b.x - a.x), c.y + (b.y - a.y)};
    if (a.x == b.x || a.y == b.y) {
        d = shifted;
        return;
    }
    const double k1 = (double(b.y) - a.y) / (double(b.x) - a.x);
    const double k2 = c.x == a.x ? 1.0 : (double(c.y) - a.y) / (double(c.x) - a.x);
    if (k1 == k2) {  // c on the line a-b: no corner, any point of the parallel will do
        d = shifted;
        return;
    }
    // Crosses the line through c with slope k1 and the line through b with slope k2. For a =
    // (0,0), b = (10,20), c = (10,0) the slopes are 2 and 0, x is 40 / 2 = 20 and d becomes
    // (20,20).
    const double x = (k1 * c.x - k2 * b.x + b.y - c.y) / (k1 - k2);
    d = {static_cast<int>(x), static_cast<int>(k1 * (x - c.x) + c.y)};
}

bool bar_Slots(int width, double pos_right, BarSlots& out) {
    // The fraction is dropped, so a pos_right below 1 counts as no bars and out stays as it was.
    const int bars = static_cast<int>(pos_right);
    if (bars <= 0 || width <= 0) return false;
    calc_BarWidth(false, out.body, out.gap, width, bars);
    out.slot = static_cast<double>(out.body) + out.gap;
    return out.slot > 0;
}

int slot_Centre(int x, int left, const BarSlots& s) {
    // Slots left at their defaults have slot 0; x then comes back unchanged instead of being
    // divided by zero.
    if (s.slot <= 0) return x;
    if (x > left) {
        const double k = (x - left) / s.slot;
        if (k == std::floor(k)) return x;  // on a slot's end
        // Adds half the body, not half the slot, so the gap does not shift the centre. With left
        // 100, body 8 and gap 2, x = 127 lies in slot 2 and moves to 120 + 4 = 124.
        return static_cast<int>(left + std::floor(k) * s.slot + s.body / 2.0);
    }
    // Leftwards: the first slot whose start lies strictly below x.
    const double j = std::floor((left - x) / s.slot) + 1;
    // With the same slots x = 95 gives j = 1 and 94, while x = 90, itself a slot start, gives j =
    // 2 and 84.
    return static_cast<int>(left - j * s.slot + s.body / 2.0);
}

int bar_Centre(int x, int left, int right, const BarSlots& s) {
    x = std::max(std::min(x, right), left);
    // x at left is returned directly because slot_Centre would move it into the slot before. The
    // limit applies before centring, so the result can still pass right by part of a slot.
    return x > left ? slot_Centre(x, left, s) : x;
}

void handle_Rects(const std::vector<plat::Point>& anchors, std::vector<st_HandleRect>& out) {
    // Replaces the old contents, so entry i belongs to anchor i and its grabbed flag starts
    // cleared.
    out.clear();
    for (const plat::Point& p : anchors) {
        st_HandleRect h;
        h.anchor = p;
        h.rect = {p.x - h.half_size, p.y - h.half_size, p.x + h.half_size, p.y + h.half_size};
        out.push_back(h);
    }
}

double to_DisplayValue(double v, std::string_view block_name) {
    if (block_name == "VOL" || block_name == "MAVOL" || block_name == "VOL1") return v / 100;
    return v;
}

plat::PenStyle pen_Style(int style) {
    switch (style) {
        case 1: return plat::PenStyle::Dash;
        case 2: return plat::PenStyle::Dot;
        case 3: return plat::PenStyle::DashDot;
        case 4: return plat::PenStyle::DashDotDot;
        case 5: return plat::PenStyle::Null;
        // Style 0 and unknown numbers draw solid.
        default: return plat::PenStyle::Solid;
    }
}

const plat::Font& label_Font() {
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const plat::Font font{L"宋体", 12};
    return font;
}

std::wstring format_Text(const char* pattern, ...) {
    char buf[256];
    va_list args;
    va_start(args, pattern);
    // Text beyond 255 characters is cut off, never written past the buffer.
    std::vsnprintf(buf, sizeof buf, pattern, args);
    va_end(args);
    std::wstring out;
    // Widens byte by byte, which suits ASCII patterns; the unsigned cast keeps bytes above 127
    // from turning negative first.
    for (const char* c = buf; *c; ++c) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return out;
}

void write_Label(plat::Canvas& dc, plat::Color color, const std::wstring& text, int x, int top) {
    // Font, colour and background mode are not put back here, so they remain set for later text.
    dc.setFont(label_Font());
    dc.setTextColor(color);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.textOut(x, top, text);
}

plat::Pen dotted_Pen(const CLineData& line, bool highlight) {
    plat::Pen pen;
    pen.style = plat::PenStyle::Dot;
    pen.width = line.line_width >= 2 && (line.style == 1 || line.style == 2) ? 2.f : 1.f;
    pen.color = highlight ? plat::Color(0x00FF0000) : line.color;
    return pen;
}

plat::Pen line_Pen(const CLineData& line, bool highlight, bool exact_width) {
    plat::Pen pen;
    pen.style = pen_Style(line.style);
    pen.color = highlight ? plat::Color(0x00FF0000) : line.color;
    // For a dash of width 3 the pen gets width 4, or 3 with exact_width; a dash of width 1 and
    // other styles keep their width.
    const bool geometric_pattern = line.line_width >= 2 && (line.style == 1 || line.style == 2);
    pen.width = static_cast<float>(geometric_pattern && !exact_width ? line.line_width + 1 : line.line_width);
    return pen;
}

DrawScope::DrawScope(plat::Canvas& dc, const CLineData& line, bool xor_mode, bool highlight, bool exact_width)
    : dc_(dc), previous_rop_(dc.rop2()) {
    // The save comes after the old raster operation is read and before anything is changed; the
    // destructor's restore undoes exactly this save, so saves made inside the scope must be
    // balanced.
    dc_.save();
    if (xor_mode) dc_.setRop2(plat::Rop2::XorPen);
    dc_.setPen(line_Pen(line, highlight, exact_width));
}

DrawScope::~DrawScope() { dc_.restore(); }

}  // namespace drawtools

// ---- Shared operations of the tool interface ----------------------------------

bool CDrawLineFuncs::hit_Segment(plat::Canvas*, const plat::Point& cursor, const plat::Point& a, const plat::Point& b) {
    return drawtools::segment_Hit(cursor, a, b);
}

int CDrawLineFuncs::hit_ControlPoint(CLineData& line, const plat::Point& cursor) {
    return drawtools::control_PointAt(line.pixel_points, cursor);
}

bool CDrawLineFuncs::draw_ControlPoints(plat::Canvas* dc, CLineData& line) {
    if (!dc) return false;
    dc->save();
    dc->setBrush(plat::Brush{plat::BrushStyle::Solid, line.control_point_color});
    plat::Pen pen;
    pen.style = drawtools::pen_Style(line.style);
    pen.width = static_cast<float>(line.line_width);
    pen.color = line.control_point_color;
    dc->setPen(pen);
    // Uses the same half size as control_PointAt, so the area that grabs a handle matches the
    // square drawn here.
    for (const plat::Point& p : line.pixel_points)
        dc->rectangle({p.x - drawtools::kHandleHalf, p.y - drawtools::kHandleHalf, p.x + drawtools::kHandleHalf,
                       p.y + drawtools::kHandleHalf});
    dc->restore();
    return true;
}
