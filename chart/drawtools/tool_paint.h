#pragma once
// The frame of a tool's draw_Line: the checks, the canvas scope, the anchor
// handles and the erase-then-draw order every tool follows. A tool gives only
// its shape (drawn from any two or more anchors) and its labels, and says in a
// PaintFrame where its frame differs.
//
// Threads: UI thread only.

#include <vector>

#include "draw_line_funcs.h"
#include "line_geometry.h"

namespace drawtools {

// The switches of one draw_Line call, in the order of its parameters.
struct DrawCall {
    bool xor_mode = false;
    bool erase_last = false;
    bool show_handles = false;
    bool use_moved = false;
    bool highlight = false;
    bool selected = false;
};

// Where a tool's frame differs from the plain one.
struct PaintFrame {
    bool transparent = false;     // background transparent before anything is drawn
    bool handles_last = false;    // the handles over shape and labels, not under them
    bool placed_anchors = false;  // two placed anchors needed as well as two drawn ones
    bool distinct_ends = false;   // nothing drawn while the first two drawn anchors coincide
    bool exact_width = false;     // the pen keeps its width when highlighted (DrawScope)
    std::size_t anchors = 2;      // drawn anchors needed, and last ones for the erase
    // The anchors needed (and the distinct ends) are counted among the placed
    // anchors, not the drawn ones; the shape then gets the drawn and the last
    // anchors whatever their count and passes over a list it cannot draw.
    bool count_placed = false;
    std::size_t most_anchors = 0;  // more counted anchors than this draw nothing; 0: no bound
    plat::Pen (*dotted)(const CLineData&, bool highlight) = dotted_Pen;
};

// One paint under way.
struct Paint {
    plat::Canvas& dc;
    CLineData& line;
    const DrawCall& call;
    const std::vector<plat::Point>& anchors;  // the drawn anchors: the moved ones during a move
    plat::Pen solid;                          // the line's own pen
    plat::Pen dotted;                         // its dotted companion
    plat::Rop2 previous_rop;                  // the canvas's mix before the paint, for marks an XOR paint keeps
};

inline void no_Labels(Paint&) {}

// An ordinary paint shows the handles exactly when the line is selected; the
// ratio and period tools write their labels on those only.
inline bool ordinary_Paint(const DrawCall& call) { return call.show_handles == call.selected; }

// False without a canvas or without the frame's anchors (two drawn ones unless
// it says otherwise). Otherwise, within one DrawScope: the handles, the shape of
// the last anchors when erase_last asks for it (an XOR paint erases the
// previous one so), the shape of the drawn anchors, then the labels.
// `shape(paint, anchors)` gets the frame's anchors or more.
template <class Shape, class Labels = void (*)(Paint&)>
bool paint_Tool(CDrawLineFuncs& tool, plat::Canvas* dc, CLineData& line, const DrawCall& call, const PaintFrame& frame,
                Shape&& shape, Labels&& labels = no_Labels) {
    const std::vector<plat::Point>& p = drawn_Points(line, call.use_moved);
    const std::vector<plat::Point>& counted = frame.count_placed ? line.pixel_points : p;
    if (!dc || counted.size() < frame.anchors || (frame.most_anchors && counted.size() > frame.most_anchors) ||
        (frame.placed_anchors && line.pixel_points.size() < 2) ||
        (frame.distinct_ends && (counted.size() < 2 || counted[0] == counted[1])))
        return false;
    DrawScope scope(*dc, line, call.xor_mode, call.highlight, frame.exact_width);
    if (frame.transparent) dc->setBkMode(plat::BkMode::Transparent);
    Paint paint{*dc, line, call, p, dc->pen(), frame.dotted(line, call.highlight), scope.previous_rop()};
    if (call.show_handles && !frame.handles_last) tool.draw_ControlPoints(dc, line);
    if (call.erase_last && (frame.count_placed || line.last_pixel_points.size() >= frame.anchors))
        shape(paint, line.last_pixel_points);
    shape(paint, p);
    labels(paint);
    if (call.show_handles && frame.handles_last) tool.draw_ControlPoints(dc, line);
    return true;
}

}  // namespace drawtools
