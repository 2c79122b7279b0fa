/*
 * Draws a back-test chart as a cumulative profit line, a scatter of trade returns or a return
 * histogram, and maps the mouse back to a day or return band for the caption. Layout fixes the
 * plot rectangle, Prepare derives the figures once, and the painters turn values into pixels
 * through that rectangle and XScale. SlotAt applies the same scale in reverse, so drawing and hit
 * testing have to change together.
 */
#include "evaldesk/runs/evl_chart_ctrl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ctime>

#include "draw_helpers.h"
#include "evaldesk/runs/wide_format.h"
#include "ui/canvas.h"

namespace {

constexpr plat::Color kEvlBack = plat::rgb(16, 19, 25);
constexpr plat::Color kEvlPlot = plat::rgb(10, 12, 16);
constexpr plat::Color kEvlFrame = plat::rgb(70, 80, 98);
constexpr plat::Color kEvlGrid = plat::rgb(70, 78, 94);
constexpr plat::Color kEvlText = plat::rgb(200, 210, 230);
constexpr plat::Color kEvlRise = plat::rgb(255, 60, 60);
constexpr plat::Color kEvlFall = plat::rgb(0, 200, 80);
constexpr plat::Color kEvlCaption = plat::rgb(110, 170, 255);
constexpr std::int64_t kEvlDay = 86400;

std::wstring evlDate(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return {};
    return evaldesk::wideFormat(L"%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::int64_t evlNewYear(int year) {
    std::tm tm{};
    // A tm_mday left at zero would mean the last day of the previous December.
    tm.tm_year = year - 1900;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

void evlDottedH(plat::Canvas& g, int left, int right, int y) {
    for (int x = left; x < right; x += 4) g.setPixel(x, y, kEvlGrid);
}

void evlDottedV(plat::Canvas& g, int x, int top, int bottom) {
    for (int y = top; y < bottom; y += 4) g.setPixel(x, y, kEvlGrid);
}

// The chart's own colours for the caption's red, green and blue.
plat::Color evlShade(std::uint32_t colour) {
    // These are the chart model's 0x00BBGGRR values; any other colour, its blue included, becomes
    // the caption colour.
    if (colour == 0x0000FF) return kEvlRise;
    if (colour == 0x008000) return kEvlFall;
    return kEvlCaption;
}

}  // namespace

void CEvlChartCtrl::Layout() {
    const plat::Rect c = clientRect();
    // The date labels under the plot need a line of text's height.
    m_rcPlot = plat::Rect{c.left + 55, c.top + 25, c.right - 65, c.bottom - 20};
    // A window smaller than the margins still gets a plot of 2 by 2 pixels, so the rectangle never
    // has a negative size and the isEmpty() checks don't trigger a new layout each time.
    if (m_rcPlot.width() < 2) m_rcPlot.right = m_rcPlot.left + 2;
    if (m_rcPlot.height() < 2) m_rcPlot.bottom = m_rcPlot.top + 2;
}

void CEvlChartCtrl::Prepare() {
    // The figures are kept until the flag is cleared, so a change to the trades, trade count,
    // times or capital shows only after m_bPrepared is reset.
    if (m_bPrepared) return;
    m_data = evaldesk::prepare_eval_chart(m_trades, m_nTradeCount, m_tmStart, m_tmEnd, m_fCapital);
    m_bPrepared = true;
}

// Pixels per slot: one bin in mode 2, one day otherwise. A plot 602 wide with 300 days gives 2
// pixels a day, the other 2 pixels being left for the frame. Without days the scale is 0, which
// SlotAt reports as no slot.
double CEvlChartCtrl::XScale() const {
    if (m_nMode == 2) return static_cast<double>(m_rcPlot.width()) / (2 * m_data.band_half);
    return m_data.day_count > 0 ? static_cast<double>(m_rcPlot.width() - 2) / m_data.day_count : 0.0;
}

int CEvlChartCtrl::SlotAt(plat::Point p) const {
    const double scale = XScale();
    // The scale test also prevents a division by zero below.
    if (!m_rcPlot.contains(p) || scale < FLT_MIN) return -1;
    // Must match the origins used for drawing. At 2 pixels a day, a mouse 101 pixels right of the
    // plot's left edge is on day 50.
    const int origin = m_nMode == 2 ? m_rcPlot.left : m_rcPlot.left + 1;
    return static_cast<int>((p.x - origin) / scale);
}

std::wstring CEvlChartCtrl::Caption() const { return evaldesk::eval_chart_caption(m_data, m_nMode, m_nHover); }

void CEvlChartCtrl::OnMouseMove(plat::Point p) {
    // The mouse can move over the chart before its first paint has laid it out.
    if (m_rcPlot.isEmpty()) Layout();
    const int slot = SlotAt(p);
    // Histogram positions snap to the start of their ten-bin band, the unit the caption describes.
    m_nHover = slot < 0 ? -1 : (m_nMode == 2 ? slot / 10 * 10 : slot);
    // Only the caption strip depends on the hover position, so the plot need not be redrawn.
    invalidate(plat::Rect{clientRect().left, clientRect().top, clientRect().right, m_rcPlot.top - 2}, true);
}

void CEvlChartCtrl::PaintCaption(plat::Canvas& g) {
    const int x = m_nMode == 2 ? m_rcPlot.left + 5 : 10;
    const plat::Rect strip{x, clientRect().top + 5, clientRect().right, m_rcPlot.top - 2};
    g.fillRect(strip, kEvlBack);
    std::uint32_t colour = 0;
    const std::wstring text = evaldesk::eval_chart_caption(m_data, m_nMode, m_nHover, &colour);
    g.setTextColor(m_nHover < 0 ? kEvlCaption : evlShade(colour));
    g.textOut(x, clientRect().top + 5, text);
}

void CEvlChartCtrl::PaintTimeAxis(plat::Canvas& g) {
    const int y = m_rcPlot.bottom + 2;
    // Short ranges get five dates at even quarters; longer ones get the two end dates and a line
    // for each new year.
    if (m_data.last_year - m_data.first_year <= 3) {
        for (int k = 0; k < 5; ++k) {
            // The last label uses m_tmEnd itself, because the integer quarters can fall a few
            // seconds short of it.
            const std::int64_t t = k < 4 ? m_tmStart + k * ((m_tmEnd - m_tmStart) / 4) : m_tmEnd;
            const std::wstring label = evlDate(t);
            const int x = static_cast<int>(k * m_rcPlot.width() / 4.0 + m_rcPlot.left - g.textExtent(label).cx / 2.0);
            g.textOut(x, y, label);
            evlDottedV(g, x, m_rcPlot.top, m_rcPlot.bottom);
        }
        return;
    }
    const std::wstring first = evlDate(m_tmStart), last = evlDate(m_tmEnd);
    g.textOut(m_rcPlot.left - g.textExtent(first).cx / 2, y, first);
    g.textOut(m_rcPlot.right, y, last);
    int previousEnd = m_rcPlot.left;
    const double scale = XScale();
    for (int year = m_data.first_year + 1; year <= m_data.last_year; ++year) {
        // Counted in whole days from the start, like the day slots, so the line shares their
        // scale: day 400 at half a pixel a day lies 201 pixels right of the plot's left edge.
        const std::int64_t day = (evlNewYear(year) - m_tmStart) / kEvlDay;
        const int x = static_cast<int>(day * scale + m_rcPlot.left + 1);
        evlDottedV(g, x, m_rcPlot.top, m_rcPlot.bottom);
        const std::wstring label = std::to_wstring(year);
        const int width = g.textExtent(label).cx;
        // A year label is dropped when it would run into the previous one or past the right edge,
        // where the end date stands. Its dotted line is drawn all the same.
        if (x > previousEnd && x + width < m_rcPlot.right) {
            g.textOut(x, y, label);
            previousEnd = x + width;
        }
    }
}

// a and b are the tops of the left percent axis and the right amount axis. Both run symmetrically
// about zero, so one set of five lines at -a, -a/2, 0, a/2 and a serves the two.
void CEvlChartCtrl::PaintValueAxis(plat::Canvas& g, double a, double b) {
    const int baseline = m_rcPlot.bottom - 3;
    // The 5 pixels are 3 below the baseline and 2 at the top; Paint repeats this formula and must
    // stay in step. With height 205 and a = 10, a percent takes 10 pixels, so 5 % lies 150 above
    // the baseline.
    const double yScale = (m_rcPlot.height() - 5) / (2 * a);
    for (int k = 0; k <= 4; ++k) {
        const double v = k * a / 2 - a;
        const int y = static_cast<int>(baseline - (v + a) * yScale);
        // The model's floor of 0.001 on the axis tops keeps a/2 well above this tolerance, so only
        // the middle line is drawn solid.
        if (std::fabs(v) < 0.00001) {
            plat::Pen pen;
            pen.color = kEvlFrame;
            g.setPen(pen);
            g.line(m_rcPlot.left, y, m_rcPlot.right, y);
        } else {
            evlDottedH(g, m_rcPlot.left, m_rcPlot.right, y);
        }
        const std::wstring left = evaldesk::wideFormat(L"%+.1f%%", v);
        const std::wstring right = evaldesk::wideFormat(L"%+.0f", k * b / 2 - b);
        const plat::Size extent = g.textExtent(left);
        g.textOut(m_rcPlot.left - extent.cx - 2, y - extent.cy / 2, left);
        g.textOut(m_rcPlot.right + 2, y - extent.cy / 2, right);
    }
}

void CEvlChartCtrl::PaintHistogram(plat::Canvas& g) {
    const double xScale = XScale();
    const double yScale = static_cast<double>(m_rcPlot.height() - 2) / m_data.largest_bin;
    for (int k = 0; k < 5; ++k) {
        // largest_bin is a multiple of 10, so the fifths are whole numbers and the labels exact:
        // 20 gives 4, 8, 12, 16 and 20.
        const double value = k < 4 ? (k + 1) * static_cast<double>(m_data.largest_bin) / 5 : m_data.largest_bin;
        const int y = static_cast<int>(m_rcPlot.bottom - (k + 1) * m_rcPlot.height() / 5.0);
        const std::wstring label = evaldesk::wideFormat(L"%.0f", value);
        const plat::Size extent = g.textExtent(label);
        g.textOut(m_rcPlot.left - extent.cx - 2, y - extent.cy / 2, label);
        // The fifth level is the plot's top edge, where the frame already runs.
        if (k < 4) evlDottedH(g, m_rcPlot.left, m_rcPlot.right, y);
    }
    evlDottedV(g, static_cast<int>(m_data.band_half * xScale + m_rcPlot.left), m_rcPlot.top, m_rcPlot.bottom);
    plat::Pen tick;
    tick.color = kEvlFrame;
    g.setPen(tick);
    // One tick per ten bins: band_half 30 gives seven, labelled -30 to 30.
    for (int i = 0; i <= 2 * m_data.band_half / 10; ++i) {
        const int x = static_cast<int>(i * 10 * xScale + m_rcPlot.left);
        g.line(x, m_rcPlot.bottom, x, m_rcPlot.bottom + 3);
        const std::wstring label = std::to_wstring((i - m_data.band_half / 10) * 10);
        g.textOut(x - g.textExtent(label).cx / 2, m_rcPlot.bottom + 4, label);
    }
    for (size_t i = 0; i < m_data.bins.size(); ++i) {
        if (m_data.bins[i] <= 0) continue;
        const int left = static_cast<int>(i * xScale + m_rcPlot.left);
        const int right = static_cast<int>((i + 1) * xScale + m_rcPlot.left);
        const int top = static_cast<int>(m_rcPlot.bottom - m_data.bins[i] * yScale);
        const bool rising = static_cast<int>(i) >= m_data.band_half;
        // The inset leaves a gap between bars, while the lower limit of left + 2 keeps a bar one
        // pixel wide when the bins are very narrow.
        g.fillRect(plat::Rect{left + 1, top, std::max(left + 2, right - 1), m_rcPlot.bottom}, rising ? kEvlRise : kEvlFall);
    }
}

void CEvlChartCtrl::Paint(plat::Canvas& g) {
    if (m_rcPlot.isEmpty()) Layout();
    // Has to run before any painter, since XScale and the axes read m_data.
    Prepare();
    g.fillRect(clientRect(), kEvlBack);
    g.fillRect(m_rcPlot, kEvlPlot);
    g.frameRect(m_rcPlot, kEvlFrame);
    g.setFont(ui::DefaultFont());
    g.setBkMode(plat::BkMode::Transparent);
    g.setTextColor(kEvlText);
    if (m_nMode == 2) {
        PaintHistogram(g);
    } else {
        PaintTimeAxis(g);
        // In mode 0 the two axes show the same curve, as percent of capital and as an amount: a
        // peak of 400 on capital 1000 gives a = 40 and b = 400. In mode 1 the dots follow the
        // percent axis only.
        const double a = m_nMode == 0 ? m_data.max_cum_rate : m_data.max_return;
        const double b = m_nMode == 0 ? m_data.max_cum_profit : m_data.max_profit;
        PaintValueAxis(g, a, b);
        const int origin = m_rcPlot.left + 1, baseline = m_rcPlot.bottom - 3;
        const double xScale = XScale();
        if (m_nMode == 0 && !m_data.day_values.empty()) {
            // The line turns red above zero and green below it.
            const double yScale = (m_rcPlot.height() - 5) / (2 * b);
            plat::Pen pen;
            pen.color = kEvlText;
            pen.width = 1;
            float previous = 0;
            plat::Point last{};
            for (size_t i = 0; i < m_data.day_values.size(); ++i) {
                const float v = m_data.day_values[i];
                const plat::Point p{static_cast<int>(i * xScale + origin), static_cast<int>(baseline - (v + b) * yScale)};
                if (i > 0) {
                    // The colour changes only on leaving zero or crossing it, and the crossing
                    // segment takes the new colour. A day at exactly zero keeps the current one.
                    if (previous <= 0 && v > 0) pen.color = kEvlRise;
                    if (previous >= 0 && v < 0) pen.color = kEvlFall;
                    g.setPen(pen);
                    g.line(last.x, last.y, p.x, p.y);
                }
                // Updated for the first day too, which draws nothing but gives the next segment
                // its starting point.
                last = p;
                previous = v;
            }
        } else if (m_nMode == 1) {
            const double yScale = (m_rcPlot.height() - 5) / (2 * a);
            for (size_t i = 0; i < m_data.returns.size(); ++i) {
                const int x = static_cast<int>(m_data.days[i] * xScale + origin);
                const int y = static_cast<int>(baseline - (a + m_data.returns[i]) * yScale);
                const float r = m_data.returns[i];
                const plat::Color edge = r > 0 ? kEvlRise : r < 0 ? kEvlFall : kEvlText;
                // Filling before framing lets a later marker cover an earlier one, so overlapping
                // trades stay readable. The frame reaches one pixel further right and down, which
                // centres it on the point.
                g.fillRect(plat::Rect{x - 2, y - 2, x + 2, y + 2}, kEvlPlot);
                g.frameRect(plat::Rect{x - 2, y - 2, x + 3, y + 3}, edge);
            }
        }
    }
    // Painted last, so its strip covers any part of the axis labels that reaches above the plot.
    PaintCaption(g);
}
