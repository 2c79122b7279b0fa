/*
 * Draws closed shapes and picture marks on the chart and tests whether the cursor is on them. The
 * outlined shapes pass their flags and a drawing closure to drawtools::paint_Tool, some with a
 * second closure for texts, while the picture mark paints straight onto the canvas. The box line
 * and the triangle remember the texts they last wrote and where, so that a later call can paint
 * them over before writing new ones; their draw_Line calls therefore depend on the ones before.
 * The triangle and the parallelogram treat sides that stand still differently from sides that
 * follow the cursor.
 */
#include "shapes.h"

#include <cmath>
#include <cstdio>

#include "line_geometry.h"
#include "qvutility.h"
#include "tool_paint.h"
#include "tool_registry.h"

using plat::Point;

namespace {

// The two points may be any pair of opposite corners. Repeating p0 at the end closes the outline.
void rectangleOutline(plat::Canvas& dc, const Point& p0, const Point& p1) {
    dc.polyline({p0, {p0.x, p1.y}, p1, {p1.x, p0.y}, p0});
}

// The rectangle only positions the text, since clipping is off. Text colour and background mode
// remain changed on dc afterwards.
void writeText(plat::Canvas& dc, const std::wstring& text, const plat::Rect& r, plat::Color color) {
    dc.setTextColor(color);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.drawText(text, r, plat::DT_SINGLELINE | plat::DT_NOCLIP);
}

// The text's own box with its top-left corner at p.
plat::Rect textBox(plat::Canvas& dc, const std::wstring& text, const Point& p) {
    // The size depends on the font selected at this moment, so the caller must choose the label
    // font first.
    const plat::Size size = dc.textExtent(text);
    return {p.x, p.y, p.x + size.cx, p.y + size.cy};
}

std::wstring format(const char* pattern, double v) { return drawtools::format_Text(pattern, v); }

// Bars between the first two anchors in chart units; 0 with fewer anchors.
int barDistance(const CLineData& line) {
    if (line.points.size() < 2) return 0;
    // Both positions are cut to whole bars before subtracting, and the order of the anchors does
    // not matter.
    return std::abs(static_cast<int>(line.points[0].x) - static_cast<int>(line.points[1].x));
}

int pixelLength(const Point& a, const Point& b) {
    // Working in double keeps the squares from overflowing an int. The root is cut, not rounded: a
    // side of 10 by 10 has length 14.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

// ---- Rectangle ------------------------------------------------------------------

bool CRectangleLine::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 2) return false;
    const Point a = p[0], b{p[0].x, p[1].y}, d = p[1], e{p[1].x, p[0].y};
    // Only the four sides count; a cursor inside the rectangle does not hit it.
    return drawtools::segment_Hit(c, a, b) || drawtools::segment_Hit(c, b, d) || drawtools::segment_Hit(c, d, e) ||
           drawtools::segment_Hit(c, e, a);
}

bool CRectangleLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    return drawtools::paint_Tool(*this, dc, line, call, {}, [](drawtools::Paint& paint, const std::vector<Point>& a) {
        rectangleOutline(paint.dc, a[0], a[1]);
    });
}

// ---- Space-time rectangle ----------------------------------------------------------

namespace {

void spaceTimeOutline(plat::Canvas& dc, const CLineData& line, const Point& p0, const Point& p1, bool highlight) {
    // The current pen is kept because the horizontal sides switch to a dotted one. It draws the
    // vertical sides first and is put back at the end, so the caller finds its pen unchanged.
    const plat::Pen solid = dc.pen();
    dc.line(p0.x, p0.y, p0.x, p1.y);
    dc.line(p1.x, p1.y, p1.x, p0.y);
    dc.setPen(drawtools::dotted_Pen(line, highlight));
    dc.line(p0.x, p0.y, p1.x, p0.y);
    dc.line(p1.x, p1.y, p0.x, p1.y);
    dc.setPen(solid);
}

}  // namespace

bool CSpaceTimeRectangleLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last,
                                        bool show_handles, bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto shape = [](drawtools::Paint& paint, const std::vector<Point>& a) {
        spaceTimeOutline(paint.dc, paint.line, a[0], a[1], paint.call.highlight);
    };
    const auto labels = [](drawtools::Paint& paint) {
        // The texts are not written by XOR, so a moving preview shows the outline alone.
        if (paint.call.xor_mode) return;
        plat::Canvas& dc = paint.dc;
        const CLineData& line = paint.line;
        const auto& p = paint.anchors;
        dc.setFont(drawtools::label_Font());
        // One character serves as the measure for placing all three texts.
        const plat::Size cell = dc.textExtent(L"线");
        // Sorted by x so that the texts can go right of the shape whichever way it was drawn. With
        // equal x the first anchor counts as left.
        const Point& left = p[0].x <= p[1].x ? p[0] : p[1];
        const Point& right = p[0].x <= p[1].x ? p[1] : p[0];
        const drawtools::SpaceTimeLabels texts = drawtools::space_TimeLabels(line);
        // The bar count starts half a character left of the middle, one pixel below the upper
        // side.
        const Point bars_at{(left.x + right.x) / 2 - cell.cx / 2, std::min(left.y, right.y) + 1};
        writeText(dc, texts.bars, textBox(dc, texts.bars, bars_at), line.color);
        // The difference stands at the height of the first anchor and the percentage at that of
        // the second. Whichever is lower on the screen is raised by one text height, so that both
        // stay within the rectangle's height: with y values 200 and 100 and a height of 12 they
        // start at 188 and 100.
        const Point diff_at{right.x + 2, p[1].y < p[0].y ? p[0].y - cell.cy : p[0].y};
        // space_TimeLabels leaves a text empty when it has no value to show.
        if (!texts.difference.empty())
            writeText(dc, texts.difference, textBox(dc, texts.difference, diff_at), line.color);
        const Point pct_at{right.x + 2, p[0].y < p[1].y ? p[1].y - cell.cy : p[1].y};
        if (!texts.percent.empty()) writeText(dc, texts.percent, textBox(dc, texts.percent, pct_at), line.color);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.transparent = true}, shape, labels);
}

// ---- Box line --------------------------------------------------------------------------

bool CBoxLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                         bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, erase_last, show_handles, use_moved, highlight, selected};
    const auto outline = [](drawtools::Paint& paint, const std::vector<Point>& a) {
        rectangleOutline(paint.dc, a[0], a[1]);
    };
    const auto labels = [&](drawtools::Paint& paint) {
        plat::Canvas& c = paint.dc;
        const auto& p = paint.anchors;
        c.setFont(drawtools::label_Font());
        const bool placing = line.draw_state == 1;
        // While the box is being placed the count changes with the cursor, so it is refreshed on
        // every pass, XOR passes included.
        if (placing) {
            const plat::Rop2 rop = c.rop2();
            // CopyPen makes the text replace what is beneath it instead of combining with it; the
            // previous operation returns below.
            c.setRop2(plat::Rop2::CopyPen);
            // The old count is rewritten in colour 0 at its stored place. This must come before
            // the two members are overwritten, or its position would be lost.
            if (!count_rect.isEmpty()) writeText(c, count_text, count_rect, 0);
            // Both end bars are included: anchors at 10 and 14 give 5.
            count_text = std::to_wstring(barDistance(line) + 1);
            count_rect = textBox(c, count_text, {p[0].x + 1, p[0].y + 1});
            writeText(c, count_text, count_rect, line.color);
            c.setRop2(rop);
        }
        if (xor_mode) return;
        // An ordinary paint during placement covers the count again, so that it does not remain
        // beside the final label.
        if (placing && !count_rect.isEmpty()) writeText(c, count_text, count_rect, 0);
        // The label normally goes below the second anchor. If fewer than 20 pixels are left there,
        // it moves to the first: with the bottom at 400 and p[1].y at 385 only 14 remain, so
        // p[0].y + 1 is used.
        const int label_y = line.draw_rect.bottom - (p[1].y + 1) < 20 ? p[0].y + 1 : p[1].y + 1;
        if (!line.label.empty()) writeText(c, line.label, textBox(c, line.label, {p[0].x, label_y}), line.color);
        const auto& s = line.label_segments;
        // The eight numbers are two segments of x and y pairs. A segment whose four numbers are
        // all zero counts as unset and is not drawn.
        if (s[0] || s[1] || s[2] || s[3]) c.line(s[0], s[1], s[2], s[3]);
        if (s[4] || s[5] || s[6] || s[7]) c.line(s[4], s[5], s[6], s[7]);
    };
    return drawtools::paint_Tool(*this, dc, line, call, {}, outline, labels);
}

// ---- Triangle ------------------------------------------------------------------------------

bool CTriangle::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 3) return false;
    // The three sides are tested, the last one closing back to the first anchor; the interior does
    // not react.
    return drawtools::segment_Hit(c, p[0], p[1]) || drawtools::segment_Hit(c, p[1], p[2]) ||
           drawtools::segment_Hit(c, p[2], p[0]);
}

void CTriangle::blotLabels(plat::Canvas& dc) {
    // Rewrites the remembered lengths in colour 0 where they stand. Empty rectangles mean that
    // nothing was written and are skipped.
    for (int i = 0; i < 3; ++i)
        if (!label_rects[i].isEmpty()) writeText(dc, label_texts[i], label_rects[i], 0);
}

void CTriangle::writeLengths(plat::Canvas& dc, const Point& t0, const Point& t1, const Point& t2) {
    // The first length stands at the middle of its side and the other two at t1 and t0. None is
    // placed at t2, so callers pass the moving corner as t2 to keep the texts away from the
    // cursor.
    const Point at[3] = {{(t0.x + t1.x) / 2, (t0.y + t1.y) / 2}, t1, t0};
    const int lengths[3] = {pixelLength(t0, t1), pixelLength(t1, t2), pixelLength(t2, t0)};
    for (int i = 0; i < 3; ++i) {
        // Text and box are stored as well as drawn, because blotLabels needs exactly these to
        // cover them next time.
        label_texts[i] = std::to_wstring(lengths[i]);
        label_rects[i] = textBox(dc, label_texts[i], at[i]);
        writeText(dc, label_texts[i], label_rects[i], 0x000000FF);
    }
}

// The triangle draws its own erase: its side lengths follow the anchor being
// placed or dragged, so the frame is asked for none.
bool CTriangle::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool, bool show_handles, bool use_moved,
                          bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, false, show_handles, use_moved, highlight, selected};
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& p) {
        plat::Canvas& c = paint.dc;
        c.setFont(drawtools::label_Font());
        // Runs a text step in CopyPen and then restores the raster operation, so the lengths
        // overwrite the picture while the sides can still be drawn by XOR.
        const auto solidText = [&](auto&& write) {
            const plat::Rop2 rop = c.rop2();
            c.setRop2(plat::Rop2::CopyPen);
            write();
            c.setRop2(rop);
        };
        // With two anchors there is one side and no length to write yet.
        if (p.size() == 2) {
            c.line(p[0].x, p[0].y, p[1].x, p[1].y);
        } else if (xor_mode && line.draw_state == 1 && !use_moved) {
            solidText([&] {
                // The old texts must be covered before writeLengths replaces their stored boxes.
                blotLabels(c);
                writeLengths(c, p[0], p[1], p[2]);
            });
            // Only the two sides that meet at the third anchor follow the cursor. The polyline
            // leaves out the first side, which is then drawn in previous_rop so that repeated
            // passes do not cancel it.
            c.polyline({p[1], p[2], p[0]});
            c.setRop2(paint.previous_rop);
            c.line(p[0].x, p[0].y, p[1].x, p[1].y);
            // This branch requires xor_mode, so XOR is the operation to return to.
            c.setRop2(plat::Rop2::XorPen);
        } else if (use_moved && line.pixel_points.size() == 3) {
            // Comparing the drawn points with the line's own ones tells a dragged corner from a
            // shifted triangle. One differing corner means a drag; three mean that the whole shape
            // moves, which leaves the side lengths as they were.
            int dragged = -1, moved = 0;
            for (int i = 0; i < 3; ++i) {
                if (p[i] != line.pixel_points[i]) {
                    ++moved;
                    if (dragged < 0) dragged = i;
                }
            }
            if (moved != 3 && dragged >= 0) {
                // The corners are rotated so that the dragged one becomes t2 and the side opposite
                // it, which stands still, becomes t0-t1. For dragged = 1 the order is p[2], p[0],
                // p[1].
                const Point t2 = p[dragged], t0 = p[(dragged + 1) % 3], t1 = p[(dragged + 2) % 3];
                solidText([&] {
                    blotLabels(c);
                    writeLengths(c, t0, t1, t2);
                });
            }
            c.polyline({p[0], p[1], p[2], p[0]});
        } else {
            c.polyline({p[0], p[1], p[2], p[0]});
            // The boxes are forgotten once the plain outline is drawn, so that a later placement
            // or drag does not paint over places it never wrote to.
            for (auto& r : label_rects) r = {};
        }
    };
    const auto blot = [&](drawtools::Paint& paint) {
        if (xor_mode || line.draw_state != 1) return;
        blotLabels(paint.dc);
        for (auto& r : label_rects) r = {};
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .most_anchors = 3}, shape, blot);
}

bool CTriangle::draw_ControlPoints(plat::Canvas* dc, CLineData& line) {
    if (!dc) return false;
    // The base class gets a trimmed copy, so points beyond the third have no handle and the line
    // itself is left untouched.
    CLineData first_three = line;
    if (first_three.pixel_points.size() > 3) first_three.pixel_points.resize(3);
    return CDrawLineFuncs::draw_ControlPoints(dc, first_three);
}

// ---- Parallelogram ------------------------------------------------------------------------

bool CParallelogram::hit_Test(plat::Canvas* dc, const Point& c, CLineData& line) {
    const auto& p = line.pixel_points;
    if (!dc || p.size() < 3) return false;
    // The fourth corner is not stored in the line but derived from the three anchors each time,
    // here and in draw_Line, so both work on the same figure.
    const Point p3 = drawtools::fourth_Corner(p[0], p[1], p[2]);
    return drawtools::segment_Hit(c, p[0], p[1]) || drawtools::segment_Hit(c, p[1], p[2]) ||
           drawtools::segment_Hit(c, p[2], p3) || drawtools::segment_Hit(c, p3, p[0]);
}

// While the third anchor is placed the first side stands still, drawn solid;
// the parallelogram draws that itself, so the frame is asked for no erase.
bool CParallelogram::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool, bool show_handles,
                               bool use_moved, bool highlight, bool selected) {
    const drawtools::DrawCall call{xor_mode, false, show_handles, use_moved, highlight, selected};
    const auto shape = [&](drawtools::Paint& paint, const std::vector<Point>& p) {
        plat::Canvas& c = paint.dc;
        // Two anchors define just the first side, and the fourth corner cannot be derived yet.
        if (p.size() == 2) {
            c.line(p[0].x, p[0].y, p[1].x, p[1].y);
            return;
        }
        const Point p3 = drawtools::fourth_Corner(p[0], p[1], p[2]);
        if (xor_mode && line.draw_state == 1) {
            // This path runs from the second anchor round to the first and so omits the side
            // between them, which no longer moves. That side follows in previous_rop, after which
            // XOR is set again for the rest of the pass.
            c.polyline({p[1], p[2], p3, p[0]});
            c.setRop2(paint.previous_rop);
            c.line(p[0].x, p[0].y, p[1].x, p[1].y);
            c.setRop2(plat::Rop2::XorPen);
        } else {
            c.polyline({p[0], p[1], p[2], p3, p[0]});
        }
    };
    return drawtools::paint_Tool(*this, dc, line, call, {.handles_last = true, .most_anchors = 3}, shape);
}

// ---- Up and down marks -----------------------------------------------------------------------

CImgLine::CImgLine(const std::filesystem::path& picture) : picture_(plat::Image::load(picture)) {}

plat::Rect CImgLine::box_At(const Point& a) const {
    // Without a picture the box is empty, which draw_Line takes as nothing to paint.
    if (picture_.isNull()) return {};
    // The picture is centred on the anchor with halves rounded down: at width 17 and x 100 the box
    // runs from 92 to 109.
    const int left = a.x - picture_.width() / 2;
    const int top = a.y - picture_.height() / 2;
    return {left, top, left + picture_.width(), top + picture_.height()};
}

bool CImgLine::hit_Test(plat::Canvas*, const Point& c, CLineData& line) {
    // Unlike the outlined shapes, the mark reacts over its whole box.
    return !line.pixel_points.empty() && box_At(line.pixel_points[0]).contains(c);
}

// Gives -1 for any cursor position, so no single anchor is ever reported as hit.
int CImgLine::hit_ControlPoint(CLineData&, const Point&) { return -1; }

bool CImgLine::draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool, bool show_handles, bool use_moved,
                         bool, bool) {
    const auto& p = drawtools::drawn_Points(line, use_moved);
    // The mark has no XOR preview; such a pass draws nothing and returns false.
    if (xor_mode || !dc || p.empty()) return false;
    const plat::Rect box = box_At(p[0]);
    // An empty box still returns true, so a mark without a picture reports differently from a pass
    // that was refused above.
    if (box.isEmpty()) return true;
    // Save and restore keep the smoothing setting from reaching later drawing on this canvas.
    dc->save();
    dc->setSmoothImages(true);
    dc->drawImage(picture_, box);
    dc->restore();
    if (show_handles) {
        // Instead of anchor handles the mark gets a dotted frame: every second pixel, two pixels
        // outside the picture's box.
        for (int x = box.left - 2; x <= box.right + 2; x += 2) {
            dc->setPixel(x, box.top - 2, 0x00FFFFFF);
            dc->setPixel(x, box.bottom + 2, 0x00FFFFFF);
        }
        for (int y = box.top - 2; y <= box.bottom + 2; y += 2) {
            dc->setPixel(box.left - 2, y, 0x00FFFFFF);
            dc->setPixel(box.right + 2, y, 0x00FFFFFF);
        }
    }
    return true;
}

namespace drawtools {
SpaceTimeLabels space_TimeLabels(const CLineData& line) {
    SpaceTimeLabels out;
    out.bars = std::to_wstring(barDistance(line)) + L"(T)";
    // With fewer than two points the bar count is 0(T) and the other two texts stay empty.
    if (line.points.size() >= 2) {
        const double y0 = line.points[0].y, y1 = line.points[1].y;
        // Both figures run from the first point to the second and keep their sign. Values 10 and
        // 12.5 give 2.50 and 25.0%.
        out.difference = format("%.2f", y1 - y0);
        if (y0 != 0) out.percent = format("%.1f", (y1 - y0) / y0 * 100) + L"%";  // none from a zero first value
    }
    return out;
}

std::unique_ptr<CDrawLineFuncs> make_ImgLine(const ToolSpec& spec) {
    // The picture's path is resolved against the program's root folder, and the file is loaded
    // once, when the tool is constructed.
    return std::make_unique<CImgLine>(std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / spec.image);
}
}  // namespace drawtools
