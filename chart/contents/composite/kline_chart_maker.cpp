// The K-line charts of the composite contents.
#include "chart_makers.h"
#include "k_content.h"

namespace {

// What both composites ask of a small K-line chart.
CK_Content* kline_Small(bool passive) {
    // The caller takes ownership of the chart. Both makers call Create last, after these settings
    // are in place.
    auto* chart = new CK_Content(5);
    CK_SerializeData& p = *chart->GetSerializaPtr();
    p.ModifyShare = true;
    p.is_ShowKMenu = false;
    p.type_DblClk = 0;
    p.large_Graph = 0;
    p.Internd_Count = 80;
    // True for grid cells, whose commodities the grid hands out through RecvLinkInfo; false for
    // the pair's chart, which is also sent fetchgoodsdata.
    p.Passive = passive;
    p.DrawBorder = false;
    p.Index_M = L"MA";
    return chart;
}

}  // namespace

QvContent* make_GridKLine(plat::Window* host, int period) {
    CK_Content* chart = kline_Small(true);
    CK_SerializeData& p = *chart->GetSerializaPtr();
    p.is_ShowMineInfo = false;
    p.Time_Unit = period;
    p.topicFlag = true;
    chart->Create(host);
    return chart;
}

QvContent* make_PairKLine(plat::Window* host) {
    CK_Content* chart = kline_Small(false);
    chart->Create(host);
    return chart;
}

bool is_KLineChart(const QvContent* chart) { return dynamic_cast<const CK_Content*>(chart) != nullptr; }

int kline_Period(const QvContent* chart) {
    // The cast gives null for a null pointer as well as for another chart kind, so both answer
    // period 1.
    const auto* k = dynamic_cast<const CK_Content*>(chart);
    return k ? k->get_timeUnit() : 1;
}
