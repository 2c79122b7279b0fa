#pragma once
// CEvlChartCtrl: the back-test result chart in three modes: 0 "收益" the
// cumulative profit over time (red above zero, green below), 1 "分布"
// every closed trade's return over time, 2 "频谱" the histogram of trade
// returns in 1 % bands; axes, labels and a caption for the year or band
// under the mouse. The figures come from prepare_eval_chart.
//
// Threads: UI thread only.

#include <vector>

#include "evaldesk/runs/evaluation_chart_model.h"
#include "evaldesk/runs/line_chart_window.h"

class CEvlChartCtrl : public evaldesk::LineChartWindow {
public:
    // Inputs, written by the result window (then Prepare before a repaint).
    int m_nMode = 0;
    int m_nTradeCount = 0;
    std::vector<stTradeTestResultDetail> m_trades;
    std::int64_t m_tmStart = 0, m_tmEnd = 0;
    float m_fCapital = 100.0f;
    bool m_bPrepared = false;
    int m_nHover = -1;

    void Prepare();
    const evaldesk::EvalChartData& Data() const { return m_data; }
    plat::Rect PlotRect() const { return m_rcPlot; }
    // The slot under a client point (a day in modes 0 and 1, a 1 % band in
    // mode 2), -1 outside the plot.
    int SlotAt(plat::Point p) const;
    std::wstring Caption() const;

protected:
    void Paint(plat::Canvas& g) override;
    void Layout() override;
    void OnMouseMove(plat::Point p) override;

private:
    void PaintTimeAxis(plat::Canvas& g);
    void PaintValueAxis(plat::Canvas& g, double a, double b);
    void PaintHistogram(plat::Canvas& g);
    void PaintCaption(plat::Canvas& g);
    double XScale() const;

    evaldesk::EvalChartData m_data;
    plat::Rect m_rcPlot;
};
