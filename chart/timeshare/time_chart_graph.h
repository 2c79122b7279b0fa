#pragma once
// One price graph of the time-share block: a minute data object (the main
// goods' CTimeChartData or an overlay's CModalAdd_TimeData, owned), its
// price view and its value range; it fetches on data messages and paints
// its frame and view.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>

#include "inspect_config.h"
#include "time_chart_data.h"
#include "time_chart_view.h"

class CTimeShareBuoy;

class CTimeChartGraph {
public:
    // The main graph (main == nullptr) or an overlay over the main data.
    CTimeChartGraph(plat::Window* host, CTimeChartData* main = nullptr);
    ~CTimeChartGraph();
    CTimeChartGraph(const CTimeChartGraph&) = delete;
    CTimeChartGraph& operator=(const CTimeChartGraph&) = delete;

    void paint(plat::Canvas& dc, const plat::Rect& update);
    void set_StockId(std::uint32_t id);
    // 45423 for this graph's goods (low 16 bits) and 45431: 0, else -1.
    int deal_DataMessage(std::uint32_t message, std::uintptr_t w, std::intptr_t l);
    bool point_to_Index(int& index, int x, int y) const;
    bool index_to_Point(int index, plat::Point& out);
    void set_Rect(const plat::Rect& rect);
    // Fetches whole days and takes the data's range.
    void update_Range();
    void set_Range(double high, double low);
    // Shows (or hides) the average line and the sticks by goods.
    void set_MarketFlags(std::uint32_t id);
    // The data's symmetric range, low clipped at 0, on the scale and the view.
    void take_DataRange();

    CTimeChartData* data() const { return data_.get(); }
    CTimeChartView* view() const { return view_.get(); }
    std::uint32_t stock_id() const { return stock_id_; }
    double high() const { return high_; }
    double low() const { return low_; }
    plat::Rect rect() const { return rect_; }
    bool paint_border = true;
    // Whether a hover over the graph shows the minute's tip.
    bool hover_tips = true;
    // The tip of the minute whose price point lies under p (made on first
    // use with the data-window rows); hidden elsewhere. True when shown.
    bool show_Buoy(const plat::Point& p, const InspectConfig& config);
    bool hide_Buoy();
    CTimeShareBuoy* buoy() const { return buoy_.get(); }

private:
    plat::Window* host_;
    bool overlay_;
    std::unique_ptr<CTimeChartData> data_;
    std::unique_ptr<CTimeChartView> view_;
    std::unique_ptr<CTimeShareBuoy> buoy_;
    plat::Rect rect_;
    std::uint32_t stock_id_ = 0;
    double high_;
    double low_;
};

// Goods ids whose main graph draws the red-green sticks.
bool shows_RedGreenSticks(std::uint32_t id);
