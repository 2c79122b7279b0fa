// The time-share charts of the composite contents. Compiles alone: see
// chart_makers.h.
#include "chart_makers.h"
#include "time_chart_content.h"

// p refers to the chart's own settings, so they are in place before Create runs.
QvContent* make_GridTimeShare(plat::Window* host) {
    auto* chart = new CTimeChartContent();
    CTimeSerializeData& p = *chart->GetSerializaPtr();
    p.ShowTopic = true;
    p.Passive = true;
    p.large_Graph = 0;
    p.DrawBorder = true;
    chart->Create(host);
    return chart;
}

// Unlike the grid version it turns the topic off and sets MenuType; Passive and DrawBorder keep
// the values the chart starts with.
QvContent* make_PairTimeShare(plat::Window* host) {
    auto* chart = new CTimeChartContent();
    CTimeSerializeData& p = *chart->GetSerializaPtr();
    p.ShowTopic = false;
    p.MenuType = 1;
    p.large_Graph = 0;
    chart->Create(host);
    return chart;
}
