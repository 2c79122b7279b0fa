#pragma once
// The drawn lines of one chart block: reads them from the store when the
// block shows a goods, hands them back when it leaves it, positions them with
// the block's mapping, paints them and relays their requests to the block.
//
// Threads: UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw_line_signals.h"

class CDrawLine;
class CDrawLineSerialize;
namespace plat {
class Window;
class Canvas;
class Cursor;
}

class CDrawLineManager : public DrawLineSignals {
public:
    // `store` defaults to the process's store.
    explicit CDrawLineManager(CDrawLineSerialize* store = nullptr);
    // Hands the complete lines back to the store.
    virtual ~CDrawLineManager();
    CDrawLineManager(const CDrawLineManager&) = delete;
    CDrawLineManager& operator=(const CDrawLineManager&) = delete;

    void set_Wnd(plat::Window* w);
    void set_Rect(int left, int top, int right, int bottom);
    const plat::Rect& get_Rect() const { return rect_; }
    // Positions every line; in the time-share block also drops lines whose
    // newest anchor lies ten trading days (2400 minutes) or more back.
    void set_CoordMapping(const st_CoordMapping& mapping, bool force);
    void refresh_Lines();
    void draw_Lines(plat::Canvas* dc);
    // Replaces the lines by the stored ones; goods id 0 keeps the current lines.
    void load_Lines(const std::string& block_name, std::uint32_t goods_id, eTimePeriod_T period);
    void save_Lines();
    // Makes a line of the record; null when the block cannot hold that type
    // (tools that need the K-line block's data, elsewhere): nothing is kept.
    CDrawLine* add_Line(const CLineData& record);

    // Mouse input of the block's pane, in the window's client coordinates.
    // A press with a drawing tool selected continues the line being placed
    // or starts a new one; without one it starts moving or reshaping the line
    // under the point. True when used.
    bool on_LButtonDown(int x, int y);
    bool on_LButtonUp(int x, int y);
    bool on_MouseMove(int x, int y);
    bool on_MouseLeave();

    // Asked for the text and style of a new text note (the style dialog) and
    // for the sign of a new sign note (the symbol picker); false: cancelled.
    std::function<bool(CLineData&)> ask_TextNote;
    std::function<bool(std::wstring&)> ask_Symbol;

    // Nothing when a drawing tool is selected; otherwise selects the line
    // under the point.
    bool select_LineAt(int x, int y);
    bool delete_SelectedLines();
    bool delete_AllLines();
    bool cancel_Drawing();
    bool get_SelectedLineData(CLineData& out) const;
    bool set_SelectedStyle(const CLineData& style_record);
    bool apply_ShowState();

    // The block attaches its answers to the requests of the lines.
    using Connection = boost::signals2::connection;
    Connection connect_PointSignal(const decltype(sig_BarPoints)::slot_type& s) { return sig_BarPoints.connect(s); }
    Connection connect_AnchorSignal(const decltype(sig_PosToTime)::slot_type& s) { return sig_PosToTime.connect(s); }
    Connection connect_AnchorSignal2(const decltype(sig_TimeToPos)::slot_type& s) { return sig_TimeToPos.connect(s); }
    Connection connect_BarRangeSignal(const decltype(sig_BarRange)::slot_type& s) { return sig_BarRange.connect(s); }
    Connection connect_MidasFromSignal(const decltype(sig_MidasFrom)::slot_type& s) { return sig_MidasFrom.connect(s); }
    Connection connect_MidasRangeSignal(const decltype(sig_MidasRange)::slot_type& s) {
        return sig_MidasRange.connect(s);
    }
    Connection connect_ShownXRangeSignal(const decltype(sig_ShownXRange)::slot_type& s) {
        return sig_ShownXRange.connect(s);
    }
    Connection connect_AxisKindSignal(const decltype(sig_AxisKind)::slot_type& s) { return sig_AxisKind.connect(s); }
    Connection connect_PointToValueSignal(const decltype(sig_PointToValue)::slot_type& s) {
        return sig_PointToValue.connect(s);
    }
    Connection connect_ValueToPointSignal(const decltype(sig_ValueToPoint)::slot_type& s) {
        return sig_ValueToPoint.connect(s);
    }
    Connection connect_ShownCountSignal(const decltype(sig_ShownCount)::slot_type& s) {
        return sig_ShownCount.connect(s);
    }
    Connection connect_QuoteFieldSignal(const decltype(sig_QuoteField)::slot_type& s) {
        return sig_QuoteField.connect(s);
    }
    Connection connect_StateSignal(const decltype(sig_DrawState)::slot_type& s) { return sig_DrawState.connect(s); }

    const std::vector<std::unique_ptr<CDrawLine>>& lines() const { return lines_; }
    bool disabled = false;
    bool capturing() const { return capturing_; }
    // The cursor the manager shows now (the arrow, the pencil or a line's move cursor).
    const plat::Cursor& current_Cursor() const;

private:
    void invalidate();
    void take_Capture();
    void release_Capture();
    void show_Cursor();
    void start_Note(int type, const plat::Point& p);
    void erase_Line(CDrawLine* line);
    // A change the user made goes to the goods' file at once.
    void commit_Lines();

    struct Cursors;
    std::unique_ptr<Cursors> cursors_;
    std::unique_ptr<CDrawLine> prototype_;
    bool capturing_ = false;
    bool capture_allowed_ = true;

    std::vector<std::unique_ptr<CDrawLine>> lines_;
    plat::Rect rect_;
    plat::Window* window_ = nullptr;
    st_CoordMapping mapping_;
    std::uint32_t goods_id_ = 0;
    eTimePeriod_T period_ = PERIOD_NONE;
    std::string block_name_;
    CDrawLineSerialize* store_;
};
