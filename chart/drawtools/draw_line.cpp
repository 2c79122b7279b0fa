/*
 * Holds one drawn line and turns its anchors into pixels. Anchors are stored as a bar offset back
 * from a reference bar plus a value; update_Points looks the reference bar up again from its time,
 * then sends the anchors through to_ScreenPoint into record.pixel_points, from which the tool
 * draws and hit-tests. Bar positions and times come from the owning block through signals, so
 * these must be connected before set_Rect or set_Mapping, which both lead to update_Points. The
 * tool conversions at the end go back to the same line through the owner pointer.
 */
#include "draw_line.h"

#include <algorithm>

#include "line_geometry.h"
#include "tool_registry.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/window.h"

// Out parameters are passed on by reference, so what a handler of `to` writes lands directly in
// the variables of the line that asked. The lambdas hold a reference to `to`, which must outlive
// the last request of this object.
void DrawLineSignals::relay_To(DrawLineSignals& to) {
    sig_BarPoints.connect([&to](const plat::Point& p, std::vector<plat::Point>& out) { to.sig_BarPoints(p, out); });
    sig_PosToTime.connect([&to](const CFeedport& in, CFeedport& out, bool& ok) { to.sig_PosToTime(in, out, ok); });
    sig_TimeToPos.connect([&to](const CFeedport& in, CFeedport& out, bool& ok) { to.sig_TimeToPos(in, out, ok); });
    sig_BarRange.connect([&to](double a, double b, BarRecords& bars, std::vector<std::int64_t>& vols, bool& cut,
                               const plat::Point*& newest) { to.sig_BarRange(a, b, bars, vols, cut, newest); });
    sig_MidasFrom.connect([&to](double a, double b, BarRecords& bars, std::vector<st_Midas_data>& data) {
        to.sig_MidasFrom(a, b, bars, data);
    });
    sig_MidasRange.connect([&to](double a, double b, BarRecords& bars, std::vector<st_Midas_data>& data, long& shown) {
        to.sig_MidasRange(a, b, bars, data, shown);
    });
    sig_ShownXRange.connect([&to](long& first, long& last) { to.sig_ShownXRange(first, last); });
    sig_AxisKind.connect([&to](int& kind) { to.sig_AxisKind(kind); });
    sig_PointToValue.connect([&to](const plat::Point& p, double& v, int flag) { to.sig_PointToValue(p, v, flag); });
    sig_ValueToPoint.connect([&to](double v, plat::Point& p, bool flag) { to.sig_ValueToPoint(v, p, flag); });
    sig_ShownCount.connect([&to](long& n) { to.sig_ShownCount(n); });
    sig_QuoteField.connect([&to](int field, double& v) { to.sig_QuoteField(field, v); });
    sig_DrawState.connect([&to](e_draw_state s) { to.sig_DrawState(s); });
}

CDrawLine::CDrawLine() {
    record.type = 0;
    init();
}

CDrawLine::CDrawLine(const CLineData& r) : record(r) { init(); }

CDrawLine::~CDrawLine() = default;

void CDrawLine::init() {
    const int needed = count_Anchors(record.type);
    if (needed > 0) anchors_needed = needed;  // a type outside 1..66 leaves it as it was
    // The tool is handed this pointer, so the line has to stay at its address. A null tool is
    // tolerated: draw, hit_Line and select_At then do nothing.
    tool = create_Tool(record.type, this);
    rect = {};
    record.draw_rect = {};
}

void CDrawLine::invalidate() {
    if (window) window->invalidate(rect);
}

// The rectangle is held in rect, in the record and in the mapping. All three change together here,
// before update_Points computes pixels from them.
void CDrawLine::set_Rect(int left, int top, int right, int bottom) {
    rect = {left, top, right, bottom};
    record.draw_rect = rect;
    mapping.left = left;
    mapping.top = top;
    mapping.right = right;
    mapping.bottom = bottom;
    update_Points();
}

void CDrawLine::set_Mapping(const st_CoordMapping& m, bool force) {
    if (is_SameMapping(m, mapping) && !force) return;
    mapping = m;
    // The pixel edges come from the line's own rectangle and not from m, so set_Rect has to run
    // before the first mapping.
    mapping.left = rect.left;
    mapping.top = rect.top;
    mapping.right = rect.right;
    mapping.bottom = rect.bottom;
    const double span = mapping.right_x - mapping.left_x;
    // Pixels per bar: a rectangle 600 wide over positions 0 to 120 gives 5.
    record.bar_pixels = span != 0 ? (rect.right - rect.left) / span : 0;
    update_Points();
    invalidate();
}

int CDrawLine::axis_Kind() {
    // The -1 survives when no handler answers, and both conversions then use the linear scale.
    int kind = -1;
    sig_AxisKind(kind);
    return kind;
}

// With a rectangle from 0 to 400 across and positions 100 to 200, position 150 lands on x 200.
// Rows grow downwards, so values are measured up from the bottom edge: with bottom 300, top 0 and
// values 10 to 20, value 15 lands on y 150.
plat::Point CDrawLine::to_ScreenPoint(double position, double value) {
    plat::Point p;
    const double span = mapping.right_x - mapping.left_x;
    p.x = span != 0 ? static_cast<int>(rect.left + (rect.right - rect.left) * (position - mapping.left_x) / span)
                    : rect.left;
    if (axis_Kind() == 3) {
        sig_ValueToPoint(value, p, true);
        return p;
    }
    const double values = mapping.top_value - mapping.bottom_value;
    p.y = values != 0
              ? static_cast<int>(rect.bottom - (rect.bottom - rect.top) * (value - mapping.bottom_value) / values)
              : rect.bottom;
    return p;
}

void CDrawLine::to_ChartPoint(const plat::Point& p, double& position, double& value) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    position = width != 0 ? mapping.left_x + (mapping.right_x - mapping.left_x) * (p.x - rect.left) / width
                          : mapping.left_x;
    if (axis_Kind() == 3) {
        // Without a handler, value keeps what the caller put in, which is why the callers here
        // start it at 0.
        sig_PointToValue(p, value, 1);
        return;
    }
    value = height != 0 ? mapping.bottom_value + (mapping.top_value - mapping.bottom_value) * (rect.bottom - p.y) / height
                        : mapping.bottom_value;
}

void CDrawLine::set_Anchor(const plat::Point& p, int index) {
    double position = 0, value = 0;
    to_ChartPoint(p, position, value);
    // The stored x counts bars back from the reference bar: with the reference at 99, a point at
    // position 90 is stored as 9. An index past the end changes nothing.
    const CFeedport anchor{record.anchor_ref.x - position, value, 0, 0};
    if (index < 0) record.points.push_back(anchor);
    else if (static_cast<std::size_t>(index) < record.points.size()) record.points[index] = anchor;
}

void CDrawLine::update_Points() {
    // A line still being placed has too few anchors and keeps its present pixel points.
    if (static_cast<int>(record.points.size()) < anchors_needed) return;
    // Cleared before the lookup below, so that a failed lookup leaves no pixels of an earlier
    // mapping behind.
    record.pixel_points.clear();
    record.last_pixel_points.clear();
    record.last_points.clear();
    record.move_pixel_points.clear();
    record.move_points.clear();
    record.spare_pixel_points.clear();
    record.regression_data.clear();

    bool found = false;
    CFeedport ref = record.anchor_ref;
    sig_TimeToPos(record.anchor_ref, ref, found);
    if (!found) return;  // the reference bar is not loaded: nothing to draw
    record.anchor_ref = ref;
    const double newest = mapping.bar_count - 1;
    if (newest > record.anchor_ref.x) {
        // Reference and offsets move by the same amount, which keeps each anchor on its bar. With
        // the reference at 99, an offset of 9 and 103 bars, the shift is 3: the reference becomes
        // 102, the offset 12, and the position is still 90.
        const double shift = newest - record.anchor_ref.x;
        record.anchor_ref.x = newest;
        bool ok = false;
        CFeedport moved = record.anchor_ref;
        // The reference needs the time of its new bar too, because the next call finds its
        // position from that time.
        sig_PosToTime(record.anchor_ref, moved, ok);
        if (ok) record.anchor_ref = moved;
        for (CFeedport& p : record.points) p.x += shift;
    }
    const bool path = record.type == 49 || record.type == 50;
    for (const CFeedport& p : record.points) {
        plat::Point q = to_ScreenPoint(record.anchor_ref.x - p.x, p.y);
        // Anchors scrolled out of the rectangle keep their real column, since snap_ToBar limits x
        // to the rectangle and would pull them onto its edge.
        if (path && q.x >= rect.left && q.x <= rect.right) q = snap_ToBar(q);
        record.pixel_points.push_back(q);
    }
    if (path) gather_PathData();
}

void CDrawLine::draw(plat::Canvas* dc) {
    if (!record.visible || !dc || !tool) return;
    dc->save();
    dc->intersectClipRect(rect);
    // Has to come before draw_Line, which reads the record that this call brings up to date.
    refresh_Derived();
    tool->draw_Line(dc, record, false, false, selected, false, false, selected);
    dc->restore();
}

// Takes over the look only; type, anchors and visibility stay. Of the font just the height is
// copied.
void CDrawLine::set_Style(const CLineData& s) {
    record.font.height = s.font.height;
    record.color = s.color;
    record.style = s.style;
    record.line_width = s.line_width;
    record.text = s.text;
    record.text_color = s.text_color;
    record.text_bk_color = s.text_bk_color;
    remember_StyleDefaults(s);
    invalidate();
}

bool CDrawLine::hit_Line(const plat::Point& p) {
    if (!tool) return false;
    // Tools measure their texts on a DC; a small memory canvas measures alike.
    plat::Image scratch(1, 1);
    plat::Canvas measure(scratch);
    return tool->hit_Test(&measure, p, record);
}

// A miss leaves an earlier selection as it is; clearing it is up to the caller.
bool CDrawLine::select_At(const plat::Point& p) {
    if (!tool || !record.visible) return false;
    if (!hit_Line(p)) return false;
    selected = true;
    invalidate();
    return true;
}

// ---- Conversions of the tools that keep their line ------------------------------

double CDrawLineFuncs::x_ToValue(int x) const {
    if (!owner) return 0;
    double position = 0, value = 0;
    // The row is a filler, because only the position is used.
    owner->to_ChartPoint({x, 0}, position, value);
    return position;
}

double CDrawLineFuncs::y_ToValue(int y) const {
    if (!owner) return 0;
    double position = 0, value = 0;
    owner->to_ChartPoint({0, y}, position, value);
    return value;
}

int CDrawLineFuncs::value_ToX(double x) const { return owner ? owner->to_ScreenPoint(x, 0).x : 0; }

int CDrawLineFuncs::value_ToY(double value) const { return owner ? owner->to_ScreenPoint(0, value).y : 0; }

double CDrawLineFuncs::display_Value(double v) const {
    return owner ? drawtools::to_DisplayValue(v, owner->block_name) : v;
}

int CDrawLine::snap_BarCentre(int x) {
    drawtools::BarSlots slots;
    // Without bar slots the column is returned unchanged, even outside the rectangle;
    // snap_BarCentreInside still limits it in that case.
    if (!drawtools::bar_Slots(rect.right - rect.left, mapping.right_x, slots)) return x;
    return drawtools::slot_Centre(x, rect.left, slots);
}

int CDrawLine::snap_BarCentreInside(int x) {
    drawtools::BarSlots slots;
    if (!drawtools::bar_Slots(rect.right - rect.left, mapping.right_x, slots))
        return std::max(std::min(x, rect.right), rect.left);
    return drawtools::bar_Centre(x, rect.left, rect.right, slots);
}

int CDrawLineFuncs::snap_Column(int x) const { return owner ? owner->snap_BarCentre(x) : x; }

int CDrawLineFuncs::snap_ColumnInside(int x) const { return owner ? owner->snap_BarCentreInside(x) : x; }
