/*
 * Shows how the successful and failed entries of a test spread over time, as two polylines with
 * scales and a caption. SetData copies a distribution and keeps its largest count, which scales
 * both curves. Layout fixes the plot and caption rectangles; Paint and OnMouseMove call it
 * themselves while the plot is still empty. A mouse move turns the point into a bucket and
 * repaints the caption alone, whose texts come from CaptionRange and CaptionCount.
 */
#include "evaldesk/runs/expl_chart_ctrl.h"

#include <ctime>

#include "draw_helpers.h"
#include "evaldesk/runs/wide_format.h"
#include "ui/canvas.h"

namespace {

constexpr plat::Color kExplBack = plat::rgb(16, 19, 25);
constexpr plat::Color kExplPlot = plat::rgb(10, 12, 16);
constexpr plat::Color kExplFrame = plat::rgb(70, 80, 98);
constexpr plat::Color kExplGrid = plat::rgb(70, 78, 94);
constexpr plat::Color kExplText = plat::rgb(200, 210, 230);
constexpr plat::Color kExplSuccess = plat::rgb(255, 60, 60);
constexpr plat::Color kExplFailure = plat::rgb(0, 200, 80);
constexpr int kExplBuckets = evaldesk::SuccessDistribution::kBuckets;

std::wstring explDate(int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return {};
    return evaldesk::wideFormat(L"%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace

// The hover goes back to the whole range, because a bucket index of the old distribution would
// caption the wrong dates in the new one.
void CExplChartCtrl::SetData(const evaldesk::SuccessDistribution& data) {
    m_data = data;
    m_nLargest = data.largest();
    m_nHover = -1;
    invalidate();
}

void CExplChartCtrl::Layout() {
    const plat::Rect c = clientRect();
    // The plot keeps its fixed width and is centred: a client 500 wide leaves 50 on each side. In
    // a narrower client the left edge moves outside. The bottom stays at least 2 below the plot's
    // top however low the window is.
    const int left = c.left + (c.width() - kPlotWidth) / 2;
    m_rcPlot = plat::Rect{left, c.top + 20, left + kPlotWidth, std::max(c.top + 22, c.bottom - 20)};
    m_rcCaption = plat::Rect{m_rcPlot.left + 15, c.top + 3, c.right, c.top + 19};
}

// With 80 buckets in 400 pixels a bucket is 5 wide, so an offset of 12 gives bucket 2. The upper
// limit puts pixels left over by the integer width into the last bucket.
int CExplChartCtrl::BucketAt(plat::Point p) const {
    const int width = BucketWidth();
    if (width <= 0 || !m_rcPlot.contains(p)) return -1;
    return std::min((p.x - m_rcPlot.left) / width, kExplBuckets - 1);
}

void CExplChartCtrl::SetHoverBucket(int bucket) {
    m_nHover = bucket >= 0 && bucket < kExplBuckets ? bucket : -1;
    invalidate(m_rcCaption, true);
}

void CExplChartCtrl::OnMouseMove(plat::Point p) {
    if (m_rcPlot.isEmpty()) Layout();
    SetHoverBucket(BucketAt(p));
}

std::wstring CExplChartCtrl::CaptionRange() const {
    if (m_nHover < 0) return explDate(m_data.begin_time) + L"-" + explDate(m_data.end_time);
    const int64_t from = m_data.bucket_start[static_cast<size_t>(m_nHover)];
    // A bucket ends where the next one starts; the last has no successor and ends with the range.
    const int64_t to = m_nHover + 1 < kExplBuckets ? m_data.bucket_start[static_cast<size_t>(m_nHover + 1)] : m_data.end_time;
    return explDate(from) + L"-" + explDate(to);
}

int CExplChartCtrl::CaptionCount(int series) const {
    if (series < 0 || series > 1) return 0;
    return m_nHover < 0 ? m_data.total(series) : m_data.counts[static_cast<size_t>(series)][static_cast<size_t>(m_nHover)];
}

void CExplChartCtrl::PaintCaption(plat::Canvas& g) {
    g.fillRect(m_rcCaption, kExplBack);
    g.setFont(ui::DefaultFont());
    g.setBkMode(plat::BkMode::Transparent);
    int x = m_rcCaption.left;
    const std::pair<std::wstring, plat::Color> parts[] = {
        {L"时间段: " + CaptionRange(), kExplText},
        {evaldesk::wideFormat(L"成功指示: %d", CaptionCount(0)), kExplSuccess},
        {evaldesk::wideFormat(L"失败指示: %d", CaptionCount(1)), kExplFailure},
    };
    for (const auto& [text, colour] : parts) {
        g.setTextColor(colour);
        g.textOut(x, m_rcCaption.top, text);
        x += g.textExtent(text).cx + 10;
    }
}

void CExplChartCtrl::Paint(plat::Canvas& g) {
    if (m_rcPlot.isEmpty()) Layout();
    g.fillRect(clientRect(), kExplBack);
    g.fillRect(m_rcPlot, kExplPlot);
    g.frameRect(m_rcPlot, kExplFrame);
    PaintCaption(g);
    if (m_nLargest <= 0) return;
    g.setTextColor(kExplText);
    const int width = m_rcPlot.width(), height = m_rcPlot.height();
    // Dates under the plot: every 20 buckets, then the range end.
    for (int k = 0; k < 5; ++k) {
        // Twenty buckets are a quarter of the 80, so the label for bucket 20 is centred at a
        // quarter of the width.
        const int64_t t = k < 4 ? m_data.bucket_start[static_cast<size_t>(k * 20)] : m_data.end_time;
        const std::wstring label = explDate(t);
        const int x = m_rcPlot.left + k * width / 4 - g.textExtent(label).cx / 2;
        g.textOut(x, m_rcPlot.bottom + 2, label);
    }
    // Counts left of the plot, dotted lines at the first four; below five
    // entries whole numbers would round the fifths to repeated labels.
    std::wstring previous;
    for (int k = 1; k <= 5; ++k) {
        // A largest count of 3 gives 0.6, 1.2, 1.8, 2.4 and 3.0; one of 10 gives 2, 4, 6, 8 and
        // 10.
        const double value = k < 5 ? k * static_cast<double>(m_nLargest) / 5 : m_nLargest;
        const int y = m_rcPlot.bottom - k * height / 5;
        const std::wstring label = evaldesk::wideFormat(m_nLargest < 5 ? L"%.1f" : L"%.0f", value);
        const plat::Size extent = g.textExtent(label);
        if (label != previous) g.textOut(m_rcPlot.left - extent.cx - 4, y - extent.cy / 2, label);
        previous = label;
        if (k < 5)
            for (int x = m_rcPlot.left + 1; x < m_rcPlot.right - 1; x += 4) g.setPixel(x, y, kExplGrid);
    }
    const int bucket = BucketWidth();
    // The failures go first, so the success line stays visible where the two coincide.
    for (int series : {1, 0}) {
        // The extra first point lies on the base line, so the curve rises from zero at the first
        // bucket.
        std::vector<plat::Point> points{{m_rcPlot.left + bucket / 2, m_rcPlot.bottom - 1}};
        for (int i = 0; i < kExplBuckets; ++i) {
            const int count = m_data.counts[static_cast<size_t>(series)][static_cast<size_t>(i)];
            // The product is formed in 64 bits, since a large count times the height could
            // overflow an int before the division.
            const int y = m_rcPlot.bottom - 1 - static_cast<int>(static_cast<long long>(count) * (height - 2) / (m_nLargest + 1));
            points.push_back({m_rcPlot.left + i * bucket + bucket / 2, y});
        }
        plat::Pen pen;
        pen.color = series == 0 ? kExplSuccess : kExplFailure;
        pen.width = 1;
        g.setPen(pen);
        g.polyline(points);
    }
}
