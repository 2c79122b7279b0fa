#pragma once
// One live drawn line: its record, its tool object, the block's mapping and
// the thirteen requests through which it asks its block for data. Owned by
// the line manager of its block.
//
// Threads: UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw_line_funcs.h"
#include "draw_line_signals.h"

namespace plat {
class Window;
}

class CDrawLine : public DrawLineSignals {
public:
    // A line of type 0: the manager's drawing prototype.
    CDrawLine();
    explicit CDrawLine(const CLineData& record);
    virtual ~CDrawLine();
    CDrawLine(const CDrawLine&) = delete;
    CDrawLine& operator=(const CDrawLine&) = delete;

    CLineData get_LineData() const { return record; }
    void set_Wnd(plat::Window* w) { window = w; }
    void set_BlockName(std::string name) { block_name = std::move(name); }
    const std::string& get_BlockName() const { return block_name; }

    void set_Rect(int left, int top, int right, int bottom);
    // Takes the mapping when it differs from the line's (or when forced) and
    // rebuilds the screen points.
    void set_Mapping(const st_CoordMapping& mapping, bool force);
    // Chart position and value to a pixel, and back; linear unless the block's
    // value axis converts itself (kind 3). A mapping without extent (no bars
    // or no value span) puts the point on the rectangle's left or bottom edge.
    plat::Point to_ScreenPoint(double position, double value);
    void to_ChartPoint(const plat::Point& p, double& position, double& value);
    // Sets anchor `index` (-1 appends) from a screen point.
    void set_Anchor(const plat::Point& p, int index);
    // Rebuilds the screen points from the anchors; moves the reference bar to
    // the newest bar when newer bars are shown.
    void update_Points();
    void draw(plat::Canvas* dc);
    // Takes the pen, text and font height of `style_record` and remembers them
    // as the defaults of new lines.
    void set_Style(const CLineData& style_record);
    // Column x moved to the centre of its bar slot; the inside form first
    // limits x to the rectangle.
    int snap_BarCentre(int x);
    int snap_BarCentreInside(int x);
    // Selects the line when the point hits it.
    bool select_At(const plat::Point& p);
    void invalidate();
    // Whether the tool hits the point (measured on a small memory canvas).
    bool hit_Line(const plat::Point& p);

    // ---- Editing with the mouse (line_editing.cpp) ----------------------------------
    // The press places the first anchor of a new line, or starts moving a
    // complete line hit by it or dragging one of its handles. True when used.
    bool on_LButtonDown(const plat::Point& p);
    // Places, moves or reshapes with XOR feedback on the window; over a
    // complete line shows the move cursor. True when used.
    bool on_MouseMove(const plat::Point& p);
    // Ends a step of placing, a move or a drag. True when a step ended or the
    // line changed.
    bool on_LButtonUp();
    // Bar snapping: the centre of the slot holding x, slots counted leftwards
    // left of the rectangle (ToSlot); x limited to the rectangle first, left
    // edge kept (ToBar); as ToBar inside the rectangle, moving the mouse
    // cursor onto the result (ToBarMoveCursor); the magnet onto the open,
    // high, low or close of the bar under the mouse (ToHotPoint).
    plat::Point snap_ToSlot(plat::Point p);
    plat::Point snap_ToBar(plat::Point p);
    plat::Point snap_ToBarMoveCursor(plat::Point p);
    plat::Point snap_ToHotPoint(plat::Point p);
    // Data computed from the block's bars before a paint (bar_fitting.cpp):
    // the regression fit (18, 19, 47, 48: the anchors follow the fitted line
    // and its parallels), the channel and curve bar records (49, 50, 30), the
    // range box's statistics (56).
    void refresh_Derived();
    void fit_Regression(std::vector<plat::Point>& points);
    // Position of anchor i on the block's bars (the reference bar less its offset).
    double anchor_Position(std::size_t i) const;
    enum class LineCursor { Arrow, Move };
    LineCursor current_cursor = LineCursor::Arrow;

    CLineData record;
    plat::Rect rect;
    plat::Window* window = nullptr;
    int anchors_needed = 0;
    bool rubber_band = false;
    bool selected = false;
    bool moving = false;
    plat::Point move_start;
    bool dragging_point = false;
    int drag_index = -1;
    std::unique_ptr<CDrawLineFuncs> tool;
    st_CoordMapping mapping;
    int hot_index = -1;
    std::string block_name;
    std::vector<plat::Point> hot_points;
    plat::Point last_snap{-1, -1};
    std::optional<std::optional<plat::Rect>> saved_clip;  // set while the cursor is confined

private:
    void init();
    int axis_Kind();
    bool slot_Geometry(double& slot, double& body, int& gap);
    void confine_Cursor();
    void restore_Cursor();
    void move_CursorTo(const plat::Point& client);
    void xor_Feedback(bool erase_previous, bool use_moved);
    void place_Move(plat::Point p);
    void compute_Points();
    plat::Point snap_Placing(plat::Point p);
    void end_Edit();
    void keep_OnShownBars(std::vector<plat::Point>& moved);
    void keep_DraggedEndOnShownBars(std::vector<plat::Point>& moved, int index);
    // Centre column of the shown bar at `position` (0 = the first shown bar)
    // and of one bar record; the newest shown bar's position (bar_fitting.cpp).
    int shown_BarCentre(double position);
    int bar_CentreOf(const plat::Point* bar, int fallback);
    double newest_ShownPosition();
    void restart_Placing();
    void gather_PathData();
    void gather_CurveData();
    void range_Statistics();
    bool edit_started_ = false;  // the first move or drag event drew the line once
};
