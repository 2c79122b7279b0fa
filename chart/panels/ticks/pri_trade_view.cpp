/*
 * Lays out the four columns and paints the visible levels. calc_Columns sizes the columns from
 * titles and sample texts, then fits them to the room the group rule reports. Paint takes footer
 * and frame off the area first, reads the levels afresh and hands what is left to draw_Rows. There
 * one magnification is worked out for the whole page before the rows are drawn, so their bars can
 * be compared with each other.
 */
#include "pri_trade_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart_data_api.h"
#include "pri_trade_data.h"
#include "qvutility.h"
#include "text/number_text.h"
#include "theme.h"
#include "tick_goods.h"

namespace {

// Padding that columns 0, 1 and 3 keep when space runs short; they start with 10, so each can give
// up 7.
constexpr int kPriMinPadding = 3;

int pritrade_Clamp32(double v) {
    // Written as a negation so that NaN also ends here. Values beyond int become 0 as well, since
    // converting them would be undefined.
    if (!(v >= 0)) return 0;
    if (v > static_cast<double>(std::numeric_limits<int>::max())) return 0;
    return static_cast<int>(v);
}

}  // namespace

int pritrade_BarScale(const stPriceLevel* levels, int count, int first, int page, std::int64_t total) {
    if (levels == nullptr) return 1;
    const int n = std::min(count, page);
    std::int64_t largest = 0;
    for (int k = first; k < first + n && k < count; ++k) largest = std::max(largest, levels[k].volume());
    if (largest <= 0) return 1;
    const double factor = static_cast<double>(total) / static_cast<double>(largest);
    // Truncating keeps the longest bar inside its cell: a total of 10000 over a largest level of
    // 3000 gives 3, and that level fills 0.9 of the width. The cap at 1e9 keeps the conversion
    // within int.
    return factor < 1 ? 1 : static_cast<int>(std::min(factor, 1e9));
}

PriBarLengths pritrade_BarLengths(const stPriceLevel& level, std::int64_t total, int factor, int width) {
    const std::int64_t volume = level.volume();
    // A level larger than the day's total gets no bar, and the zero tests guard the divisions
    // below.
    if (volume > total || volume == 0 || total == 0) return {};
    PriBarLengths out;
    out.length = pritrade_Clamp32(static_cast<double>(factor) * static_cast<double>(volume) /
                                  static_cast<double>(total) * width);
    // Taken from the truncated length, so the two parts add up to the whole. Volume 500 with sell
    // 200, total 10000, factor 4 and width 60 gives length 12 and sell 4, leaving 8 for buy.
    out.sell = pritrade_Clamp32(static_cast<double>(level.sell) / static_cast<double>(volume) * out.length);
    return out;
}

PriTradeView::PriTradeView(CPriTradeData* data)
    : m_data(data), m_titles{L"价格", L"成交量", L"比  例", L"占比率%"}, m_widths(4, 0) {}

PriTradeView::~PriTradeView() = default;

void PriTradeView::calc_Columns(const plat::Font& font) {
    const auto goods = chartDataApi().fetchCommodity ? chartDataApi().fetchCommodity(m_stockId) : nullptr;
    const bool index = goods && tick_IsIndexKind(goods->type);
    const std::wstring samples[4] = {index ? L"90000.00" : L"9000,00", L"9000000", L"900000      ", L"100%   "};
    m_groupWidth = 0;
    int height = 0;
    int content[4] = {};
    for (int c = 0; c < 4; ++c) {
        const plat::Size title = plat::textExtent(font, m_titles[c]);
        // Measured on fixed samples, not on the data, so the widths stay put as prices and volumes
        // change.
        content[c] = std::max(title.cx, plat::textExtent(font, samples[c]).cx);
        m_widths[c] = content[c] + 10;
        m_groupWidth += content[c] + 12;
        height = title.cy;
    }
    m_rowHeight = height + 2;
    const int spare = apply_GroupRule();
    if (spare > 0) {
        m_groupWidth += spare;
        // An odd pixel goes to the group alone: a spare of 7 adds 3 to each of these columns and 7
        // to the group.
        m_widths[1] += spare / 2;
        m_widths[2] += spare / 2;
    } else if (spare < 0) {
        // Narrower than one group (the panel's fixed width with a wide
        // font): the bar column gives up its blank sample first, down to
        // its title, then the other columns their padding, so the numbers
        // and the share column stay whole.
        int shortfall = -spare;
        const int bar_floor = plat::textExtent(font, m_titles[2]).cx + 6;
        const int from_bar = std::min(shortfall, std::max(0, m_widths[2] - bar_floor));
        m_widths[2] -= from_bar;
        shortfall -= from_bar;
        // With 10 pixels still short, the price column gives 7, the volume column 3 and the share
        // column nothing.
        for (int c : {0, 1, 3}) {
            const int cut = std::min(shortfall, std::max(0, m_widths[c] - content[c] - kPriMinPadding));
            m_widths[c] -= cut;
            shortfall -= cut;
        }
        // Takes off only what the columns really gave up, so the group stays wider than the room
        // if they could not cover it all.
        m_groupWidth -= -spare - shortfall;
    }
}

void PriTradeView::Paint(plat::Canvas& dc) {
    const plat::Rect view = view_Rect();
    dc.save();
    dc.intersectClipRect(view);
    plat::Rect r = draw_Footer(dc, view);
    r = draw_Frame(IGetColor(L"BianKuangYanSe"), dc, r);
    if (m_bTitle)
        draw_TitleRow(dc, r, m_titles, m_widths, {plat::DT_RIGHT, plat::DT_RIGHT, plat::DT_CENTER, plat::DT_RIGHT});
    // Read anew at each paint, because a fetch since the last one has invalidated the old pointer.
    m_levels = m_data ? m_data->get_Records(m_count) : nullptr;
    m_totalVolume = m_data ? m_data->total_Volume() : 0;
    // draw_Rows divides by the total and uses m_data unchecked; this test covers both.
    if (m_levels != nullptr && m_totalVolume != 0) draw_Rows(dc, r, m_bTitle ? r.top + m_rowHeight : r.top);
    dc.restore();
}

void PriTradeView::draw_Rows(plat::Canvas& dc, const plat::Rect& frame, int top) {
    if (m_rows <= 0) return;
    // Scaled to the levels on this page, so the same level's bar can change length after
    // scrolling.
    m_barScale = pritrade_BarScale(m_levels, m_count, m_firstItem, m_pageSize, m_totalVolume);
    dc.save();
    dc.setFont(m_font);
    dc.setBkMode(plat::BkMode::Transparent);
    const std::uint32_t ref = m_data->reference_Price();
    const int digits = m_data->digits();
    const plat::Color up = IGetColor(L"PVT-ShangZhangYanSe");
    const plat::Color flat = IGetColor(L"PVT-PingPanYanSe");
    const plat::Color down = IGetColor(L"PVT-XiaDieYanSe");
    const plat::Color volume_color = IGetColor(L"Q-ColorID4");
    const plat::Color latest_back = IGetColor(L"PVG-XinJiaBeiJingSe");
    const unsigned right = plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE;
    // Negative when the first item lies beyond a shrunken list; the loop then draws nothing.
    const int n = std::min(m_count - m_firstItem, m_pageSize);
    for (int i = 0; i < n; ++i) {
        const int k = m_firstItem + i;
        const stPriceLevel& level = m_levels[k];
        const plat::Point origin = item_Origin(i, frame);
        // Without a reference price each level takes the rising colour.
        const plat::Color price_color =
            (ref == 0 || level.price > ref) ? up : (level.price == ref ? flat : down);
        // Column 0: the price, its cell lit behind the text on the latest price.
        plat::Rect cell = cell_Rect(m_widths, 0, origin.y, origin.x, top);
        const std::wstring price = tick_PriceText(level.price, digits);
        if (k == m_data->latest_Row()) {
            const int w = dc.textExtent(price).cx + 1;
            dc.fillRect({cell.right - w, cell.top, cell.right, cell.bottom}, latest_back);
        }
        dc.setTextColor(price_color);
        dc.drawText(price, cell, right);
        // Column 1: the volume in the goods' unit.
        cell = cell_Rect(m_widths, 1, origin.y, origin.x, top);
        cell.right -= 1;
        dc.setTextColor(volume_color);
        dc.drawText(std::to_wstring(roudned_off(static_cast<double>(level.volume()), m_data->volume_Unit())), cell,
                    right);
        // Column 2: the sell/buy bar.
        cell = cell_Rect(m_widths, 2, origin.y, origin.x, top);
        cell.left += 3;
        // Measured after the inset of 3, so the bar ends within the cell.
        const PriBarLengths bar = pritrade_BarLengths(level, m_totalVolume, m_barScale, cell.right - cell.left);
        if (bar.length > 0) {
            dc.fillRect({cell.left, cell.top + 5, cell.left + bar.sell, cell.bottom - 5}, down);
            dc.fillRect({cell.left + bar.sell, cell.top + 5, cell.left + bar.length, cell.bottom - 5}, up);
        }
        // Column 3: the level's share of the day's volume.
        cell = cell_Rect(m_widths, 3, origin.y, origin.x, top);
        dc.setTextColor(price_color);
        const double share = static_cast<double>(level.volume()) / static_cast<double>(m_totalVolume) * 100.0;
        dc.drawText(plat::text::fixedDecimals(share, 2) + L"%", cell, right);
    }
    dc.restore();
}
