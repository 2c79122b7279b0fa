#pragma once
// CExplChartCtrl: the success test's distribution chart. Two series over
// 80 time buckets of the test range (successful entries red, the others
// green), count and date scales, and a caption with the range (or the
// bucket under the mouse) and both totals.
//
// Threads: UI thread only.

#include <string>

#include "evaldesk/runs/line_chart_window.h"
#include "evaldesk/runs/success_report.h"

class CExplChartCtrl : public evaldesk::LineChartWindow {
public:
    static constexpr int kPlotWidth = 400;

    void SetData(const evaldesk::SuccessDistribution& data);
    const evaldesk::SuccessDistribution& Data() const { return m_data; }
    // The plot area and the caption's texts, for the window's owner and tests.
    plat::Rect PlotRect() const { return m_rcPlot; }
    int BucketWidth() const { return m_rcPlot.width() / evaldesk::SuccessDistribution::kBuckets; }
    // -1 shows the whole range.
    void SetHoverBucket(int bucket);
    std::wstring CaptionRange() const;
    int CaptionCount(int series) const;
    // The bucket under a client point, -1 outside the plot.
    int BucketAt(plat::Point p) const;

protected:
    void Paint(plat::Canvas& g) override;
    void Layout() override;
    void OnMouseMove(plat::Point p) override;

private:
    void PaintCaption(plat::Canvas& g);
    evaldesk::SuccessDistribution m_data;
    int m_nLargest = 0;
    int m_nHover = -1;
    plat::Rect m_rcPlot, m_rcCaption;
};
