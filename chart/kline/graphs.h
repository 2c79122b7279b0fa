#pragma once
// Graphs: one data object and one view in one rectangle of a block, with
// the value-axis scale of the pair. CK_Graph draws the main K-line or an
// overlaid goods; CSelf_Graph draws one indicator with its legend. The
// block creates them, lays them out, merges their ranges and paints them.
//
// Threads: UI thread only. The host window is not owned; data, view, scale
// and legend are owned by the graph.

#include <cstdint>
#include <memory>
#include <string>

#include "axis_scale.h"
#include "close_view.h"
#include "feedgate/api/enums.h"
#include "inspect_config.h"
#include "k_view.h"
#include "legend.h"
#include "self_graph_data.h"
#include "self_graph_view.h"

class CBuoy_InspectCore;
class CProSticks_Data;
class CProSticks_ViewCore;
class CGraphBasicData;
class CK_Data;
class CModalAdd_Data;
class QvWindowTip;
class CSelfGraph_Data;
namespace plat {
class Window;
}

// Drawing kinds of a K-line graph.
inline constexpr int kGraphCandles = 5;
inline constexpr int kGraphBars = 6;
inline constexpr int kGraphCloseLine = 7;

// Arrival codes of UM_KDATACOMING's first parameter.
inline constexpr int kArrivalPulled = 0;
inline constexpr int kArrivalPushed = 1;
inline constexpr int kArrivalReload = 2;

class CK_GraphCore {
public:
    CK_GraphCore();
    virtual ~CK_GraphCore();
    CK_GraphCore(const CK_GraphCore&) = delete;
    CK_GraphCore& operator=(const CK_GraphCore&) = delete;

    // The main candlestick graph: K-line data subscribed on the host.
    void create(plat::Window* host);
    // An overlaid goods drawn as candles (5), bars (6) or a close line (7).
    void create_Overlay(plat::Window* host, int kind, CK_Data* source);
    // Takes data made elsewhere (tests, a stand-in of the data service).
    void adopt(plat::Window* host, std::unique_ptr<CK_Data> data, int kind);

    void set_Rect(const plat::Rect& r);
    void set_Goods(std::uint32_t id);
    void set_Period(eTimePeriod_T period);
    int take_Data(int arrival);
    void refresh(bool push);
    // The tick bounds of the shown bars' range; empty markers without data.
    void get_Range(double& high, double& low);
    void get_PercentRange(float& high, float& low);
    bool get_BarPoint(int bar, plat::Point& out);
    bool hit_Bar(int& out, int x, int y);
    void Paint(const plat::Rect& update, plat::Canvas& dc);
    bool export_Data();

    // Range selection with the right button: the block starts it at a press
    // and ends it at a left press; a right drag (key flags MK_RBUTTON alone)
    // of more than one bar slot moves its end. Other flags drive the hover
    // data window. True when the move was used.
    void start_Selection(plat::Point p);
    bool end_Selection();
    bool on_MouseMove(int key_flags, int x, int y);
    void draw_Selection(plat::Canvas& dc);
    // The start and end texts and, in a box three text lines high, the
    // statistics; without `dc` only whether the box spans more than a bar.
    bool draw_RangeInfo(plat::Canvas* dc, bool draw);
    // With a selection wider than a bar: the "区间放大" menu at the point;
    // true when the menu was offered.
    bool on_RButtonUp(plat::Point client);
    // Shows just the selected bars.
    void zoom_Range();
    // Hides a shown hover data window and forgets where it was.
    void hide_Buoy();
    // The block's data-window rows, for the hover window (not owned).
    void set_InspectRows(const InspectConfig* rows) { inspect_rows_ = rows; }
    CBuoy_InspectCore* buoy() const { return buoy_.get(); }
    int hovered_bar() const { return hovered_bar_; }
    // Pixels of one bar with its gap; 0 before the first layout.
    float bar_Slot();
    bool selecting() const { return selecting_; }
    plat::Point selection_start() const { return sel_start_; }
    plat::Point selection_end() const { return sel_end_; }

    CK_Data* data() const { return data_.get(); }
    CK_ViewCore* view() const { return view_.get(); }
    // The close line of an overlay of kind 7; null otherwise.
    CClose_ViewCore* close_view() const { return close_view_.get(); }
    stAxisScale* scale() const { return scale_.get(); }
    const plat::Rect& rect() const { return rect_; }
    int kind() const { return kind_; }

protected:
    void draw_RangeStats(plat::Canvas& dc, int b1, int b2);
    // The hover data window of a bar (no button dragging a selection).
    bool on_Hover(int x, int y);

    plat::Rect rect_;
    std::uint32_t goods_ = 0;
    int period_ = 0;
    int kind_ = kGraphCandles;
    int fill_percent_ = 85;
    bool fetch_flag_ = true;
    bool selecting_ = false;
    plat::Point sel_start_{0, 0};
    plat::Point sel_end_{0, 0};
    plat::Window* host_ = nullptr;
    std::unique_ptr<CK_Data> data_;
    std::unique_ptr<CK_ViewCore> view_;
    std::unique_ptr<CClose_ViewCore> close_view_;
    std::unique_ptr<stAxisScale> scale_;
    const InspectConfig* inspect_rows_ = nullptr;
    std::unique_ptr<CBuoy_InspectCore> buoy_;
    int hovered_bar_ = -1;
};

template <class T, class V>
class CK_Graph : public CK_GraphCore {};

// The Ichimoku chart's name: its graph always shows this formula.
inline constexpr const wchar_t* kKinkoHyoName = L"一目均衡图";

class CSelf_GraphCore {
public:
    CSelf_GraphCore();
    virtual ~CSelf_GraphCore();
    CSelf_GraphCore(const CSelf_GraphCore&) = delete;
    CSelf_GraphCore& operator=(const CSelf_GraphCore&) = delete;

    // `minutes` answers for a time-share source (minute_SourceHooks), empty
    // over bars.
    void create(plat::Window* host, CGraphBasicData* source, TimeShareSourceHooks minutes);
    // The Ichimoku chart: its formula runs over the pro-sticks series, which
    // must outlive the graph.
    void create_KinkoHyo(plat::Window* host, CProSticks_Data* sticks);
    bool is_KinkoHyo() const { return kinko_; }
    // The Ichimoku graph ignores the name and keeps its own.
    void set_Formula(const std::wstring& name, const std::wstring& group);
    void set_Rect(const plat::Rect& r);
    // Runs the formula again and takes its range; false when it made no lines.
    bool update_Range();
    // After the source's bars changed: as update_Range, but the formula runs
    // only when it has not run since the source's latest change (the data
    // follows its source's signal and may have run already).
    bool follow_Source();
    void get_Range(double& high, double& low);
    void draw_Graph(const plat::Rect& update, plat::Canvas& dc);
    void set_Goods(int id);
    void set_StockId(std::uint32_t id) { set_Goods(static_cast<int>(id)); }
    // Recomputes the indicator: range, legend texts, a repaint.
    bool reload_Data() { return update_Range(); }
    // The legend texts for the current bar.
    void update_Legend() {
        if (legend_) legend_->update_Legend();
    }
    void update_Cursor();
    // The hover tip of the line value under the pointer; true when a tip
    // was shown or removed.
    bool on_MouseMove(int x, int y);
    // Destroys a visible hover tip.
    void hide_Tip();
    QvWindowTip* tip() const { return tip_.get(); }

    CSelfGraph_Data* data() const { return data_.get(); }
    CSelfGraph_ViewCore* view() const { return view_.get(); }
    stAxisScale* scale() const { return scale_.get(); }
    CGraphLegendControlBase* legend() const { return legend_.get(); }
    const plat::Rect& rect() const { return rect_; }

protected:
    int goods_ = 0;
    plat::Rect rect_;
    plat::Window* host_ = nullptr;
    std::unique_ptr<CSelfGraph_Data> data_;
    std::unique_ptr<CSelfGraph_ViewCore> view_;
    std::unique_ptr<stAxisScale> scale_;
    std::unique_ptr<CGraphLegendControlBase> legend_;
    std::unique_ptr<QvWindowTip> tip_;
    bool kinko_ = false;

private:
    // The explanation pop-up follows bar `position` (from the first shown).
    void refresh_Explain(int position);
    // Takes the data's range (running the formula first with `compute`).
    bool take_Range(bool compute);
};

template <class T, class V>
class CSelf_Graph : public CSelf_GraphCore {};

// The pro-sticks indicator "乾坤烛" over the main K-line data: its series
// from the web service, its view and its legend item.
class CProSticks_Graph {
public:
    CProSticks_Graph();
    virtual ~CProSticks_Graph();
    CProSticks_Graph(const CProSticks_Graph&) = delete;
    CProSticks_Graph& operator=(const CProSticks_Graph&) = delete;

    void create(plat::Window* host, CK_Data* source);
    void set_Rect(const plat::Rect& r);
    void Paint(const plat::Rect& update, plat::Canvas& dc);
    // Starts loading the series; false when nothing was started.
    bool update_Range();
    // The series' data changed: the view is redrawn over the new range.
    void on_DataChanged(int code);
    void get_Range(double& high, double& low);

    CProSticks_Data* data() const { return data_.get(); }
    CProSticks_ViewCore* view() const { return view_.get(); }
    stAxisScale* scale() const { return scale_.get(); }
    CGraphLegendControlBase* legend() const { return legend_.get(); }
    const plat::Rect& rect() const { return rect_; }

private:
    plat::Rect rect_;
    plat::Window* host_ = nullptr;
    std::unique_ptr<stAxisScale> scale_;
    std::unique_ptr<CProSticks_Data> data_;
    std::unique_ptr<CProSticks_ViewCore> view_;
    std::unique_ptr<CGraphLegendControlBase> legend_;
    boost::signals2::scoped_connection data_connection_;
};
