#pragma once
// The legend line at the top of a graph or block: per indicator its title
// (name and parameters) and the values of its output lines at the cursor
// bar, each in the line's colour. CLegend_View is one indicator's item;
// CGraphLegendControl lays items out, paints them and fills the cells of
// the item it shows from the graph's data.
//
// Threads: UI thread only. The owner window and the data are not owned.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "ui/font.h"
#include "ui/types.h"

namespace plat {
class Canvas;
class Window;
}
class CProSticks_Data;
class CSelfGraph_Data;
class QvTimer;

struct stLegendCell {
    std::wstring text;
    plat::Color colour = 0;
};

// "NAME " without parameters, "NAME(12,26,9)  " with them; a parameter with
// a fractional part has 2 decimals. Empty for an empty name.
std::wstring make_LegendTitle(const std::wstring& name, const std::vector<float>& params);
// v with `digits` decimals when it has a fractional part, else none.
std::wstring format_LegendNumber(double value, int digits);
// The text of a number without the minus sign of a value that rounds to zero.
std::wstring without_NegativeZero(std::wstring text);
// "N:value " of line `line` at shown bar `position` (the first line starts
// with the bar's date or time); ": --" for a missing value.
std::wstring format_LegendValue(const CSelfGraph_Data& data, const std::wstring& indicator, int position, int line);
// A value of an indicator's line as its hover tip shows it: volumes in
// their units for the volume-like indicators, else with the source's
// decimals.
std::wstring format_TipValue(const CSelfGraph_Data& data, const std::wstring& indicator, double value);
// The title with its first "&" doubled, so it is not taken as a mnemonic.
std::wstring escape_Ampersand(std::wstring text);

class CLegend_View {
public:
    explicit CLegend_View(plat::Window* owner);
    virtual ~CLegend_View() = default;

    int get_Width() const;
    void Paint(plat::Canvas& dc);
    // The formula kind's icon at the left of the view; the width it takes
    // (0 without the icon strip or a kind).
    int draw_Icon(plat::Canvas& dc) const;

    plat::Window* owner = nullptr;
    plat::Rect rect;
    plat::Rect text_area;
    plat::Font font;
    std::wstring name;
    std::vector<stLegendCell> cells;
    int kind = -1;  // formula kind; -1 until known
};

class CGraphLegendControlBase {
public:
    CGraphLegendControlBase(plat::Window* owner, bool icon);
    virtual ~CGraphLegendControlBase();
    CGraphLegendControlBase(const CGraphLegendControlBase&) = delete;
    CGraphLegendControlBase& operator=(const CGraphLegendControlBase&) = delete;

    // Hands `view` to this control to lay out and paint; the own view goes.
    void add_View(bool closable, std::unique_ptr<CLegend_View> view);
    // Takes the own view away (to be added to a block's legend); the shown
    // view stays and keeps being filled.
    std::unique_ptr<CLegend_View> release_View() { return std::move(own_view_); }
    void remove_View(const std::wstring& name);
    void set_Name(const std::wstring& name);
    void update_Legend();
    void set_Rect(const plat::Rect& r);
    plat::Rect get_Rect() const;
    void Paint(plat::Canvas& dc, const plat::Rect& update);
    // Repaints the items at once on the owner's back buffer, clipped to the
    // legend (the cross-hair moves without a full repaint); nothing until
    // the first item has texts.
    void refresh();
    void set_Data(CSelfGraph_Data* data) { data_ = data; }
    // The pro-sticks series whose bar values the "乾坤烛" legend shows.
    void set_ProSticks(const CProSticks_Data* data) { sticks_ = data; }
    // The hover pop-up of a cloud indicator's item; true when one is pending.
    bool on_MouseMove(int x, int y);
    // The indicator whose title lies under the point; empty when none.
    std::wstring name_At(plat::Point client) const;
    // Drops the hover state: the pending pop-up and a shown one.
    void on_MouseLeave();
    void stop_Tip();
    void on_Timer();
    // On the block icon: the menu closing one of the items; true when the
    // point was on the icon.
    bool on_RButtonDown(plat::Point client);
    const plat::Rect& icon_rect() const { return icon_rect_; }
    const std::wstring& tip_url() const { return tip_url_; }
    const plat::Rect& tip_rect() const { return tip_rect_; }
    bool tip_pending() const;
    CLegend_View* shown_View() const { return shown_view_; }
    const std::vector<std::pair<bool, CLegend_View*>>& items() const { return items_; }

    // Fired with the name of an indicator to close.
    boost::signals2::signal<void(const std::wstring&)> command_signal;
    int goods_id = 0;
    int line_height = 17;
    std::array<plat::Color, 10> colours{};

private:
    void set_Cells();

    std::unique_ptr<CLegend_View> own_view_;
    CLegend_View* shown_view_ = nullptr;
    CSelfGraph_Data* data_ = nullptr;
    const CProSticks_Data* sticks_ = nullptr;
    plat::Window* owner_;
    plat::Rect rect_;
    std::vector<std::pair<bool, CLegend_View*>> items_;  // owned views
    std::wstring name_;
    bool icon_;
    plat::Rect icon_rect_;
    plat::Rect tip_rect_;
    std::wstring tip_url_;
    std::unique_ptr<QvTimer> tip_timer_;
};

// The pro-sticks legend's values of record `l`: " date 开:... 高:... 低:...
// 收:... 聚焦点(量):...(count) 活跃区:... - ..."; prices divided by 100.
std::wstring format_StickLegend(const CProSticks_Data& data, int l);

// The address of an indicator's cloud page for a goods:
// "<base>/kmrinner/right/Alert3?name=<name up to its "(", escaped>&si=<goods>".
std::string legend_TipUrl(const std::string& base, const std::wstring& name, int goods_id);

template <class V = CLegend_View>
class CGraphLegendControl : public CGraphLegendControlBase {
public:
    using CGraphLegendControlBase::CGraphLegendControlBase;
};
