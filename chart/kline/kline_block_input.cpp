// The K-line block's input: mouse, keys, the cross-hair cursor and the
// data window.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "axis_draw.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/draw_line_ui.h"
#include "chart_content_data.h"
#include "chart_messages.h"
#include "datahelpers/qvtime.h"
#include "explain_dialog.h"
#include "graph_setting.h"
#include "info_mine.h"
#include "k_data.h"
#include "kline_block.h"
#include "kline_block_hooks.h"
#include "kline_block_parts.h"
#include "panel_codes.h"
#include "pro_sticks_data.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "self_graph_data.h"
#include "signal_area.h"
#include "theme.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

// Turns mouse and key messages into actions on the block. DealStandardMessage offers a message to
// the drawn lines before its own dispatch, and answers 0 for taken and -1 for left to the caller.
// The cross-hair is the pair cross_hair_on and inspect_, opened and closed by switch_GraphInspect.
// The cursor bar is kept in CK_Data as a position counted from the first shown bar, so handlers
// set it there first and then let the data window, axis tag and indicators read it back.
constexpr int kVkSpace = 32, kVkPageUp = 33, kVkPageDown = 34;
constexpr int kVkTab = 9, kVkControl = 0x11, kVkAlt = 0x12, kVkEscape = 27, kVkEnd = 35, kVkHome = 36, kVkLeft = 37,
              kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkDelete = 46;

}  // namespace

// Takes the first source that applies: the data window's own point, the bar an arrow key asks for,
// or the real pointer. The pointer is in client coordinates only when there is a host; otherwise
// it stays in screen coordinates.
plat::Point CK_Block::get_CursorPoint() const {
    if (inspect_) return inspect_->cursor_point();
    if (!main_ || !main_->data()) return {0, 0};
    const CK_Data* data = main_->data();
    // Both indexes are inclusive: bars 100 to 149 give 50 shown bars, at positions 0 to 49.
    const int shown = data->get_LastIndex() - data->get_FirstIndex() + 1;
    if (arrow_key_ == kVkLeft) return bar_Point(shown - 1);
    if (arrow_key_ == kVkRight) return bar_Point(0);
    const plat::Point screen = plat::Window::cursorPos();
    return host_ != nullptr ? host_->screenToClient(screen) : screen;
}

namespace {

// True for codes below 2 and for 6 to 10; 2 to 5 and anything above 10 give false. Both ways of
// opening the minute dialog, the double click and the space key, depend on it.
bool minute_Period(int period) { return period < 2 || (period >= 6 && period <= 10); }

}  // namespace

// With the cross-hair on, the double click is always taken, though it closes the cross-hair only
// below the legend row. With it off, a bar of a fitting period opens its minute day. Otherwise the
// cross-hair may open, yet the result is false, so the caller still sees the click as not taken.
bool CK_Block::LButtonDblClk(int x, int y) {
    const plat::Rect& r = main_->rect();
    // The top 20 pixels belong to the legend: with r.top at 100, a click at y 119 leaves the
    // cross-hair alone and one at 120 switches it.
    const bool below_legend = r.contains({x, y}) && y >= r.top + 20;
    if (cross_hair_on) {
        if (below_legend) switch_GraphInspect();
        return true;
    }
    if (tool_Blocks()) return false;
    CK_Data* data = main_->data();
    const int bar = main_->view() ? main_->view()->hit_Bar(x, y, false) : -1;
    if (bar >= 0 && data != nullptr && minute_Period(data->get_Period()) && kline_BlockHooks().show_MinuteDialog) {
        // The hit is a position among the shown bars, while the dialog wants an index into the
        // whole series: first index 200 and position 15 give 215.
        show_MinuteDay(data->get_FirstIndex() + bar);
        return true;
    }
    if (below_legend) switch_GraphInspect();
    return false;
}

bool CK_Block::RButtonUp(int x, int y) {
    // A range selection offers its zoom first.
    const bool graph = main_->on_RButtonUp({x, y});
    if (graph) refresh_After_Change();
    if (cross_hair_on) switch_GraphInspect();
    // Without a selected indicator there is no menu, so the answer is just whether the range
    // selection used the release.
    if (selected_Indicator().empty()) return graph;
    show_IndexMenu(host_ != nullptr ? host_->clientToScreen(plat::Point{x, y}) : plat::Point{x, y});
    return true;
}

void CK_Block::show_IndexMenu(plat::Point screen) {
    plat::Menu menu;
    menu.appendItem(kblock::kCmdFormulaNote, L"指标用法注释\tAlt+R");
    menu.appendItem(kblock::kCmdFormulaParams, L"调整指标参数\tAlt+T");
    menu.appendItem(kblock::kCmdFormulaEdit, L"修改当前指标公式\tAlt+S");
    menu.appendItem(kblock::kCmdDeleteIndicator, L"删除当前指标\tDelete");
    // TPM_RETURNCMD makes the menu hand back the chosen command instead of sending it to the
    // window, so it has to be passed on here; 0 means the menu was closed without a choice.
    const int chosen = menu.track(screen, host_ != nullptr ? host_->handle() : 0, plat::TPM_RETURNCMD);
    if (chosen != 0) DealCommandMessage(chosen);
}

bool CK_Block::key_Up(int key) {
    const bool alt = plat::isKeyDown(kVkAlt);
    switch (key) {
    case kVkEscape:
        // Escape closes one layer at a time: the minute dialog first, and the cross-hair only on
        // the next press.
        if (minute_Visible()) {
            kline_BlockHooks().hide_MinuteDialog(*this);
            return true;
        }
        if (!cross_hair_on) return false;
        switch_GraphInspect();
        return true;
    case kVkDelete: {
        const std::wstring name = selected_Indicator();
        return !name.empty() && delete_Indicator(name);
    }
    case 'R': case 'r': case 'T': case 't': case 'S': case 's': {
        if (!alt) return false;
        const std::wstring name = selected_Indicator();
        if (name.empty()) return false;
        // Clearing bit 0x20 folds a small ASCII letter to its capital: 'r' is 0x72 and becomes
        // 0x52, 'R'.
        const int letter = key & ~0x20;
        return run_FormulaDialog(letter == 'R' ? kblock::kCmdFormulaNote : letter == 'T' ? kblock::kCmdFormulaParams : kblock::kCmdFormulaEdit,
                                  name);
    }
    case kVkSpace:
        if (!cross_hair_on) return false;
        // Space works as a switch for the minute dialog of the cursor bar. It reports false even
        // when it acted, so the key goes on to the caller.
        if (minute_Visible()) {
            kline_BlockHooks().hide_MinuteDialog(*this);
        } else if (const CK_Data* data = main_->data();
                   data != nullptr && data->cursor_position() >= 0 && minute_Period(data->get_Period())) {
            show_MinuteDay(data->get_FirstIndex() + data->cursor_position());
        }
        return false;
    case kVkPageUp:
    case kVkPageDown:
        // The dialog is closed, but the key still counts as not taken, so the caller can act on it
        // too.
        if (minute_Visible()) kline_BlockHooks().hide_MinuteDialog(*this);
        return false;
    default:
        return false;
    }
}

plat::Point CK_Block::bar_Point(int position) const {
    plat::Point p{-1, -1};
    if (main_) main_->get_BarPoint(position, p);
    return p;
}

// Call this after the cursor position has been stored: it reads the position back, turns it into a
// point and brings the data window, axis tag, indicators and legend in line. The main graph and
// its data must exist.
void CK_Block::cursor_Moved() {
    CK_Data* data = main_->data();
    const plat::Point p = bar_Point(data->get_CursorPos());
    if (inspect_) {
        inspect_->set_Point(p.x, p.y);
        inspect_->update_Values();
    }
    if (axis_) axis_->show_BarValue(p.x, p.y);
    for (auto& g : indicators_) g->update_Cursor();
    repaint_Legend();
}

void CK_Block::switch_GraphInspect() {
    CK_Data* data = main_ ? main_->data() : nullptr;
    // No cross-hair without bars: an empty range has a last index one below the first, which makes
    // the count 0.
    if (large_Graph() == 0 || data == nullptr || data->get_LastIndex() - data->get_FirstIndex() + 1 <= 0) return;
    if (cross_hair_on) {
        // The window's place has to be read before the reset destroys it; the next opening passes
        // it to show_At.
        inspect_pos_ = inspect_->get_WindowPos();
        inspect_.reset();
        // A key left here would put the next cross-hair on an edge bar even when it is opened with
        // the mouse.
        arrow_key_ = 0;
        cross_hair_on = false;
        data->set_CursorPos(-1);
        if (host_ != nullptr) host_->invalidate(block_rect);
        return;
    }
    inspect_ = std::make_unique<CInspectControl<CInspectWndDraw, CK_Data>>(host_, data, inspect_rows_);
    inspect_->show_Data(static_cast<std::uint32_t>(stock_id));
    inspect_->show_At(graph_rect, inspect_pos_.x, inspect_pos_.y);
    const int shown = data->get_LastIndex() - data->get_FirstIndex() + 1;
    // Here -1 means that no arrow key opened the cross-hair. With 80 bars shown, Left starts at
    // position 79 and Right at 0.
    int cursor = -1;
    plat::Point start{-1, -1};
    if (arrow_key_ == kVkLeft) cursor = shown - 1;
    if (arrow_key_ == kVkRight) cursor = 0;
    if (cursor >= 0) start = bar_Point(cursor);
    if (inspect_->store_Point(start.x, start.y)) {
        cross_hair_on = true;
        if (cursor < 0) {
            // Opened by mouse, the cursor takes the bar under the data window's point, or the
            // newest shown bar when that point hits none.
            const plat::Point p = inspect_->cursor_point();
            cursor = main_->view() ? main_->view()->hit_Bar(p.x, p.y, true) : -1;
            if (cursor < 0) cursor = shown - 1;
        }
        data->set_CursorPos(cursor);
        inspect_->update_Values();
    }
    for (auto& g : indicators_) g->update_Cursor();
    if (host_ != nullptr) host_->invalidate(block_rect);
}

// Moves the cursor by step bars, scrolling when it would leave the shown range. Control makes it
// ten bars whatever the repeat count; otherwise a held key moves by its repeat count, at least
// one.
bool CK_Block::move_Cursor(int step, int repeat) {
    CK_Data* data = main_->data();
    const int d = plat::isKeyDown(kVkControl) ? step * 10 : step * std::max(repeat, 1);
    const int c = data->get_CursorPos();
    const int m = data->get_LastIndex() - data->get_FirstIndex();
    int cursor = c + d;
    // With 50 bars shown and the cursor at 45, a step of 10 gives 55, beyond 49: the range scrolls
    // by the full 10 and the cursor goes to the last position. At the end of the series there is
    // no scroll and it simply stops there.
    if (c + d > m) {
        if (!data->is_AtEnd()) data->scroll_Bars(d, false);
        // The indexes are read again because the scroll may have changed them.
        cursor = data->get_LastIndex() - data->get_FirstIndex();
        update_Ranges();
    } else if (c + d < 0) {
        if (!(data->is_AtBegin() && data->get_FirstIndex() <= 0)) data->scroll_Bars(-d, true);
        cursor = 0;
        update_Ranges();
    }
    // The upper bound is applied last, so an empty range yields -1, the value for no cursor,
    // rather than 0.
    data->set_CursorPos(std::min(std::max(cursor, 0), data->get_LastIndex() - data->get_FirstIndex()));
    if (host_ != nullptr) host_->invalidate(block_rect);
    cursor_Moved();
    return true;
}

bool CK_Block::mouse_Move(int flags, int x, int y) {
    if (!cross_hair_on || !inspect_) return hover_Move(flags, x, y);
    if (!graph_rect.contains({x, y})) {
        // Outside the graph the cursor bar keeps its position; only the data window is told.
        inspect_->track_Cursor();
        return true;
    }
    if (inspect_->on_MouseMove(flags, x, y)) {
        const int bar = main_->view() ? main_->view()->hit_Bar(x, y, true) : -1;
        // A point that hits no bar leaves the cursor on the bar it had.
        if (bar >= 0) main_->data()->set_CursorPos(bar);
        inspect_->update_Values();
    }
    for (auto& g : indicators_) g->update_Cursor();
    if (!indicators_.empty()) repaint_Legend();
    return true;
}

// Clears the old tips and buoys, then asks the main graph, overlays, indicators and legend in that
// order; the first to take the move ends the search, so at most one answers.
bool CK_Block::hover_Move(int flags, int x, int y) {
    if (large_Graph() != 1) return false;
    hide_Tips();
    for (auto& o : overlays_) o->hide_Buoy();
    if (main_->on_MouseMove(flags, x, y)) return true;
    for (auto& o : overlays_)
        if (o->on_MouseMove(flags, x, y)) return true;
    for (auto& g : indicators_)
        if (g->on_MouseMove(x, y)) return true;
    return legend_ && legend_->on_MouseMove(x, y);
}

bool CK_Block::key_Down(int key, int repeat) {
    CK_Data* data = main_ ? main_->data() : nullptr;
    if (data == nullptr || tool_Blocks()) return false;
    const int n = data->get_ShowCount();
    if (key == kVkLeft || key == kVkRight) {
        if (!cross_hair_on) {
            // The cross-hair comes on at the newest shown bar for Left, at the oldest for Right.
            arrow_key_ = key;
            switch_GraphInspect();
            return true;
        }
        return move_Cursor(key == kVkLeft ? -1 : 1, repeat);
    }
    if ((key == kVkHome || key == kVkEnd) && cross_hair_on) {
        // Home and End stay within the shown bars: they go to its first or last position and never
        // scroll.
        data->set_CursorPos(key == kVkHome ? 0 : data->get_LastIndex() - data->get_FirstIndex());
        cursor_Moved();
        return true;
    }
    if (key == kVkUp || key == kVkDown) {
        const int direction = key == kVkUp ? -1 : 1;
        // Up shows fewer bars and Down more. At the smallest or largest step the key is refused,
        // which needs a non-empty list in ascending order.
        if (direction < 0 ? n <= zoom_steps_.front() : n >= zoom_steps_.back()) return false;
        return cross_hair_on ? zoom_AtCursor(direction) : change_ShowBars(0, direction);
    }
    return false;
}

bool CK_Block::select_LegendIndicator(plat::Point client) {
    const std::wstring name = legend_ ? legend_->name_At(client) : std::wstring{};
    if (name.empty()) return false;
    bool found = false;
    for (auto& g : indicators_) {
        if (!g->view()) continue;
        // Testing found first keeps the selection to one indicator even when two share the name.
        g->view()->selected = !found && name == g->data()->get_IndexName();
        found = found || g->view()->selected;
    }
    if (!found) return false;
    // The main graph and overlays lose their selection only once an indicator has been found, so a
    // miss on the legend leaves theirs alone.
    if (main_->view()) main_->view()->selected = false;
    for (auto& o : overlays_)
        if (o->view()) o->view()->selected = false;
    if (host_ != nullptr) host_->invalidate(block_rect);
    return true;
}

bool CK_Block::left_ButtonDown(int x, int y) {
    bool hit = main_->view() && main_->view()->select_At({x, y});
    main_->end_Selection();
    for (auto& g : indicators_) {
        g->view()->selected = false;
        // The old mark is cleared first, and select_At is asked only while nothing has been hit,
        // so an earlier graph wins where several lie under the pointer.
        if (!hit && g->view()->select_At({x, y})) hit = true;
    }
    // Overlays come last: at most one of main view, indicators and overlays is hit.
    for (auto& o : overlays_) {
        if (!o->view()) continue;
        o->view()->selected = false;
        if (!hit && o->view()->select_At({x, y})) hit = true;
        o->end_Selection();
    }
    if (host_ != nullptr) host_->invalidate(block_rect);
    return hit;
}

int CK_Block::DealStandardMessage(int id, const WINDOWS_MSG& msg) {
    if (!main_) return -1;
    const plat::Point at{msg.x, msg.y};
    if (id == UM_LBUTTONDOWN || id == UM_RBUTTONDOWN || id == UM_RBUTTONUP)
        for (auto& o : overlays_)
            if (o->view()) o->view()->selected = false;
    // The drawn lines see the input first: a picked tool draws, a line is
    // grabbed, moved, deleted or its menu opened; a press they take ends the
    // cross-hair.
    if (line_ui_->on_Message(id, at, static_cast<int>(msg.nChar)) == 0) {
        if (id == UM_LBUTTONDOWN && cross_hair_on) switch_GraphInspect();
        return 0;
    }
    switch (id) {
    case UM_LBUTTONDOWN:
        // While the cross-hair is on, presses outside the block are handled too.
        if (!block_rect.contains(at) && !cross_hair_on) return -1;
        return left_ButtonDown(msg.x, msg.y) ? 0 : -1;
    case UM_LBUTTONUP:
        if (!block_rect.contains(at) && !cross_hair_on) return -1;
        if (lines_.on_LButtonUp(msg.x, msg.y)) return 0;
        for (auto& g : indicators_) g->update_Cursor();
        select_LegendIndicator(at);
        if (host_ != nullptr && legend_) host_->invalidate(legend_->get_Rect());
        return -1;
    case UM_LBUTTONDBLCLK:
        if (!block_rect.contains(at)) return -1;
        return LButtonDblClk(msg.x, msg.y) ? 0 : -1;
    case UM_RBUTTONDOWN:
        // On the legend's icon the press opens the menu closing an indicator.
        if (legend_ && legend_->on_RButtonDown(at)) return 0;
        // Otherwise it starts a range selection; the content takes it as well.
        if (block_rect.contains(at)) main_->start_Selection(at);
        return -1;
    case UM_RBUTTONUP:
        if (!main_->rect().contains(at)) return -1;
        return RButtonUp(msg.x, msg.y) ? 0 : -1;
    case UM_KEYDOWN:
        key_held = true;
        if (msg.nChar == kVkTab) {
            if (plat::isKeyDown(kVkAlt)) return -1;
            const std::wstring shown = get_IndexName(0);
            // Tab takes the main indicator away and remembers its name, and the next Tab brings it
            // back. An indicator with this one name is neither removed nor remembered, though the
            // key is still taken.
            if (!shown.empty() && shown != L"CGFX_XX") {
                remembered_indicator = shown;
                delete_Indicator(shown);
            } else if (shown.empty()) {
                add_MainIndex(remembered_indicator);
                if (inspect_) inspect_->update_Values();
            }
            return 0;
        }
        return key_Down(msg.nChar, msg.nRepCnt) ? 0 : -1;
    case UM_MOUSEMOVE:
        // The axis gets the move before the bounds check, so it also hears of a pointer outside
        // the block.
        if (axis_) axis_->on_MouseMove(msg.x, msg.y);
        if (!block_rect.contains(at) && !cross_hair_on) return -1;
        if (mine_) mine_->on_MouseMove(at);
        if (rating_) rating_->on_MouseMove(msg.x, msg.y);
        return mouse_Move(msg.nFlags, msg.x, msg.y) ? 0 : -1;
    case UM_KEYUP:
        key_held = false;
        return key_Up(msg.nChar) ? 0 : -1;
    case UM_MOUSELEAVE:
        // The value tag follows the pointer, not the key cursor.
        if (axis_ && !cross_hair_on) axis_->hide_CursorLabel();
        hide_Tips();
        if (mine_) mine_->on_MouseLeave();
        if (legend_) legend_->on_MouseLeave();
        return 0;
    case UM_MOVE:
        if (cross_hair_on && inspect_) inspect_->show_At(graph_rect, inspect_pos_.x, inspect_pos_.y);
        return -1;
    default:
        // The wheel and the right press are the content's.
        return -1;
    }
}
