#pragma once
// One indicator pane under the time-share chart: an indicator (by formula
// name) computed over the main graph's minutes, drawn minute for minute on
// the time-share's x positions, with its value axis and a one-line legend.
// "VOL1" is the fixed volume pane: no legend and no close button.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "axis_draw.h"
#include "axis_tick.h"
#include "basic_block.h"
#include "chart/drawtools/draw_line_manager.h"
#include "chart_messages.h"
#include "fund_flow_source.h"
#include "self_graph_data.h"

class CTimeChartData;
class CDrawLineUi;
class CGraphLegendControlBase;
class CTradeSystem;

// The general value-axis ticks: a rounded step, at most one tick per 32
// pixels above the base, upwards from the base (moved up to a whole step)
// and then below it.
bool calc_GeneralTicks(int top, int bottom, double high, double low, double base, int digits,
                       std::vector<stAxisTick>& out);

// The pane name whose indicator reads fund-flow data.
inline constexpr const wchar_t* kFundFlowPaneName = L"机构筹码";

class CTimeSubBlock : public CBasic_Block {
public:
    CTimeSubBlock();
    ~CTimeSubBlock() override;

    // Builds the indicator over the main minute data; nothing without host or data.
    void create_SubBlock(plat::Window* host, const std::wstring& name, CTimeChartData* main);
    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    void set_Rect(const plat::Rect& rect) override;
    void update_Graphs() override { reload_Graph(); }
    int DealCommandMessage(int id) override;
    int DealCustomizedMessage(int id, std::intptr_t w, std::intptr_t l) override;
    int DealStandardMessage(int id, const WINDOWS_MSG& msg) override;
    void set_StockId(int id) override;
    std::wstring get_BlockName() const override { return name_; }

    void reload_Graph();
    void draw_Frame(plat::Canvas& dc) const;
    const std::wstring& get_Name() const { return name_; }
    CSelfGraph_Data* data() const { return data_.get(); }
    // Points of one output line: the x of each minute's slot's right edge
    // and the row of its value (-1 for an empty value).
    std::vector<plat::Point> line_Points(int line) const;
    // The same for the x of each shown minute, as bar_Xs gives them.
    std::vector<plat::Point> line_Points(int line, const std::vector<int>& xs) const;
    // The x of each shown minute's slot's right edge, first shown first.
    std::vector<int> bar_Xs() const;
    double high() const { return high_; }
    double low() const { return low_; }
    // The value axis's ticks as last painted.
    const std::vector<stAxisTick>& axis_Ticks() const { return ticks_; }
    bool inspect_open = false;
    // Cleared by the content for a small pane: its lines are neither loaded nor drawn.
    bool lines_enabled = true;
    CDrawLineManager& line_Manager() { return lines_; }
    bool is_Drawing() const { return drawing_; }

    // The fund-flow data of the "机构筹码" pane: asked when the goods is set
    // and again for each new minute the time-share gets (one request a
    // minute, none while the last is unanswered unless two minutes passed),
    // so the figures of the minutes that ended since come in.
    CFundFlowSource* fund_Flow() const { return fund_flow_.get(); }
    // The legend: the indicator's title and its values at the cursor minute
    // (the newest without one); none on "VOL1".
    CGraphLegendControlBase* legend() const { return legend_.get(); }

private:
    void on_DataChanged(int code);
    // The newest minute of the main data as date * 10000 + hhmm; 0 without one.
    std::int64_t newest_Minute() const;
    void ask_FundFlow();
    void follow_FundFlow();
    int row_Of(double value) const;
    void draw_Line(plat::Canvas& dc, int line, plat::Color colour, const std::vector<int>& xs) const;
    // The signal marks of a trading system's ENTERLONG .. EXITSHORT line.
    void draw_TradeMarks(plat::Canvas& dc, int line, const CTradeSystem* system, const std::vector<int>& xs) const;

    void on_DrawState(e_draw_state state);
    void update_LineMapping();

    CDrawLineManager lines_;
    std::unique_ptr<CDrawLineUi> line_ui_;
    std::vector<boost::signals2::scoped_connection> line_hooks_;
    bool lines_loaded_ = false;
    bool drawing_ = false;
    bool reload_pending_ = false;
    std::wstring name_;
    CTimeChartData* main_ = nullptr;
    std::unique_ptr<CSelfGraph_Data> data_;
    plat::Rect inner_;
    double high_;
    double low_;
    std::vector<stAxisTick> ticks_;
    CY_CoordinateView axis_view_;
    boost::signals2::connection data_connection_;
    std::unique_ptr<CFundFlowSource> fund_flow_;
    std::int64_t flow_asked_minute_ = 0;  // the newest minute when the figures were last asked
    std::int64_t flow_seen_minute_ = 0;   // the newest minute seen since
    int flow_minutes_waited_ = 0;         // new minutes seen while the request is unanswered
    bool flow_pending_ = false;
    std::unique_ptr<CGraphLegendControlBase> legend_;
};
