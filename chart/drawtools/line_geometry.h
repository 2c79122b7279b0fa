#pragma once
// Geometry and pens shared by the drawing tools, on client pixels. Every
// routine that divides guards its divisor: degenerate input gives a defined
// answer (stated per routine) instead of a division by zero.

#include <string>
#include <string_view>
#include <vector>

#include "line_data.h"
#include "ui/canvas.h"

namespace drawtools {

inline constexpr int kHitDistance = 3;   // pixels from a segment that still hit it
inline constexpr int kHandleHalf = 4;    // half size of an anchor handle square

// Within the segment's box grown by 3 pixels (right and bottom exclusive) and
// less than 3 pixels from the line through a and b; coinciding ends measure
// the distance to a.
bool segment_Hit(const plat::Point& cursor, const plat::Point& a, const plat::Point& b);

// Whether the cursor hits a segment between consecutive points.
bool polyline_Hit(const plat::Point& cursor, const std::vector<plat::Point>& points);
// The list read as separate segments (from, from+1), (from+2, from+3), ...:
// whether the cursor hits one, and drawing them.
bool pairs_Hit(const plat::Point& cursor, const std::vector<plat::Point>& points, std::size_t from = 0);
void draw_Pairs(plat::Canvas& dc, const std::vector<plat::Point>& points, std::size_t from = 0);
// One segment between two points in the canvas's current pen.
inline void draw_Segment(plat::Canvas& dc, const plat::Point& a, const plat::Point& b) { dc.line(a.x, a.y, b.x, b.y); }
// Whether the cursor lies within 3 pixels of the ellipse inscribed in the box,
// measured along its column; a column outside the box (or a box without
// width) has no ellipse row and misses.
bool ellipse_RowHit(const plat::Rect& box, const plat::Point& cursor);

// Index of the first point whose square [x-4, x+4) x [y-4, y+4) holds the cursor.
int control_PointAt(const std::vector<plat::Point>& points, const plat::Point& cursor);

// The line through p0 and p1 cut at the rectangle's top and bottom edges
// (left and right for a horizontal line), starting on p0's side. Coinciding
// points count as a vertical pair.
void extend_Line(const plat::Rect& rect, const plat::Point& p0, const plat::Point& p1, plat::Point& end0,
                 plat::Point& end1);

// Where the ray from p0 through p1 leaves the rectangle: through the top or
// bottom edge, a horizontal ray through the left or right edge. Coinciding
// points count as a vertical ray downwards.
void extend_Ray(const plat::Point& p0, const plat::Point& p1, plat::Point& end, const plat::Rect& rect);

// A point d on the line through c parallel to a->b: the corner opposite a of
// the parallelogram a, b, d, c; d = c + (b - a) when a->b is horizontal or
// vertical, or when c lies on the line a-b (the corner does not exist).
void parallel_Point(const plat::Point& b, const plat::Point& c, plat::Point& d, const plat::Point& a);

// The bar slots of a drawing rectangle: `bars` slots of body + gap pixels
// from the left edge (the chart's bar geometry). False without bars or width.
struct BarSlots {
    float body = 0;
    int gap = 0;
    double slot = 0;
};
bool bar_Slots(int width, double pos_right, BarSlots& out);
// x moved to the centre of the slot that holds it; an x exactly on a slot's
// end stays; at or left of `left` slots are counted leftwards from it.
int slot_Centre(int x, int left, const BarSlots& slots);
// As slot_Centre after limiting x to [left, right]; x at left stays.
int bar_Centre(int x, int left, int right, const BarSlots& slots);

struct st_HandleRect {
    int half_size = 5;
    plat::Point anchor;
    plat::Rect rect;
    bool grabbed = false;
};
void handle_Rects(const std::vector<plat::Point>& anchors, std::vector<st_HandleRect>& out);

// Volume blocks show lots of 100.
double to_DisplayValue(double v, std::string_view block_name);

// The pen of a line: dash or dot of width 2 or more is a geometric pen one
// pixel wider (so the pattern survives); `exact_width` keeps the width (arrows).
plat::Pen line_Pen(const CLineData& line, bool highlight, bool exact_width = false);
plat::PenStyle pen_Style(int style);
// The dotted companion pen of a line's helper strokes: width 1, or 2 when a
// dash or dot line is 2 or more wide; blue when highlighted.
plat::Pen dotted_Pen(const CLineData& line, bool highlight);

// Labels: the font of height 12 and face 宋体, texts of numbers formatted
// printf-style, written in a colour on a transparent background.
const plat::Font& label_Font();
std::wstring format_Text(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
void write_Label(plat::Canvas& dc, plat::Color color, const std::wstring& text, int x, int top);

// The anchors a tool draws from: the moved ones while a move is under way.
inline const std::vector<plat::Point>& drawn_Points(const CLineData& line, bool use_moved) {
    return use_moved ? line.move_pixel_points : line.pixel_points;
}

// Saves the canvas state and sets the raster operation and pen of one
// draw_Line call; restores both when it ends.
class DrawScope {
public:
    DrawScope(plat::Canvas& dc, const CLineData& line, bool xor_mode, bool highlight, bool exact_width = false);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    plat::Rop2 previous_rop() const { return previous_rop_; }

private:
    plat::Canvas& dc_;
    plat::Rop2 previous_rop_;
};

}  // namespace drawtools
