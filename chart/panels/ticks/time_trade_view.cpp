/*
 * Lays out and draws the tick window held by the data object, which it reads and never changes.
 * Choosing a goods fetches its record and rebuilds the columns, whose widths stay 0 until
 * calc_Columns measures them with a font. Paint then works from the outside in: footer, frame,
 * title row and rows, each drawn in the rectangle the earlier step left. Column keys tie the parts
 * together, as both the width sharing and the cell drawing look columns up by key.
 */
#include "time_trade_view.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "chart_data_api.h"
#include "datahelpers/qvtime.h"
#include "qvutility.h"
#include "theme.h"
#include "tick_goods.h"
#include "time_trade_data.h"

std::wstring timetrade_OpenCloseText(unsigned kind) {
    static const std::array<const wchar_t*, 9> texts = {L"--",   L"多开", L"空开", L"多平", L"空平",
                                                        L"双开", L"双平", L"多换", L"空换"};
    // Kind 3 gives 多平; 9 and above lie past the table and give an empty text.
    return kind < texts.size() ? texts[kind] : L"";
}

std::wstring timetrade_TimeText(std::int64_t time, std::int64_t previous) {
    const std::tm t = qvtime_to_tm(static_cast<qvtime>(time));
    const std::tm p = qvtime_to_tm(static_cast<qvtime>(previous));
    wchar_t buffer[16];
    // After a tick at 09:30:15, one at 09:30:18 shows as ":18", while one at 09:31:02 is written
    // in full.
    if (t.tm_hour == p.tm_hour && t.tm_min == p.tm_min) std::swprintf(buffer, 16, L":%02d", t.tm_sec);
    else std::swprintf(buffer, 16, L"%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

CTimeTradeViewEx::CTimeTradeViewEx(CTimeTradeData* data) : m_data(data) { m_bLegend = false; }

CTimeTradeViewEx::~CTimeTradeViewEx() = default;

void CTimeTradeViewEx::set_StockId(std::uint32_t id) {
    m_stockId = id;
    m_firstItem = 0;
    m_goods = chartDataApi().fetchCommodity ? chartDataApi().fetchCommodity(id) : nullptr;
    init_Columns();
}

void CTimeTradeViewEx::init_Columns() {
    m_columns.clear();
    // Without a goods record this is false, so the direction column is added as for a stock.
    const bool index = m_goods && tick_IsIndexKind(m_goods->type);
    // The samples are never drawn: their extent sets the column width, so each should be as wide
    // as the longest text expected in its column.
    m_columns.push_back({"ShiJian", L"时间", L"19:00:00"});
    m_columns.push_back({"ZuiXinJia", L"最新价", L" 90000.00"});
    m_columns.push_back({"XianLiang", L"现量", index ? L"1234567" : L" 199   "});
    // The number-of-trades column needs a trade-count flag that this
    // system's goods records do not carry, so it is never added.
    if (!index) m_columns.push_back({"BuySellFangXiang", L"买卖", L"买入"});
}

void CTimeTradeViewEx::measure_Columns(const plat::Font& font) {
    m_groupWidth = 0;
    int height = 0;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        Column& col = m_columns[c];
        if (col.title.empty()) continue;
        const plat::Size title = plat::textExtent(font, col.title);
        const int w = std::max(title.cx, plat::textExtent(font, col.sample).cx);
        // The last column takes the width of the one before it, not that of its own texts. For an
        // index that makes volume as wide as price; otherwise direction is as wide as volume.
        col.width = (c + 1 == m_columns.size() && c > 0) ? m_columns[c - 1].width : w + 1;
        m_groupWidth += col.width + 2;
        height = title.cy;
    }
    m_rowHeight = height + 2;
}

void CTimeTradeViewEx::calc_Columns(const plat::Font& font) {
    if (m_columns.empty()) init_Columns();
    // Measuring sets every width anew, so the spare pixels added below do not pile up when this
    // runs again.
    measure_Columns(font);
    int spare = apply_GroupRule();
    if (spare < 0) {
        // Narrower than one group: the price and volume columns, measured
        // with a leading blank of slack, give up the shortfall between them.
        spare = -((-spare + 1) / 2) * 2;
    }
    m_groupWidth += spare;
    // The direction column keeps its measured width, because it was copied from volume before the
    // spare was shared out.
    for (Column& col : m_columns)
        if (col.key == "ZuiXinJia" || col.key == "XianLiang") col.width += spare / 2;
}

void CTimeTradeViewEx::Paint(plat::Canvas& dc) {
    const plat::Rect view = view_Rect();
    dc.save();
    // The clip keeps cells that are wider than the view from drawing outside it; restore at the
    // end lifts it again.
    dc.intersectClipRect(view);
    plat::Rect r = draw_Footer(dc, view);
    r = draw_Frame(IGetColor(L"BianKuangYanSe"), dc, r);
    std::vector<int> widths;
    for (const Column& c : m_columns) widths.push_back(c.width);
    if (m_bTitle) {
        std::vector<std::wstring> titles;
        for (const Column& c : m_columns) titles.push_back(c.title);
        draw_TitleRow(dc, r, titles, widths, std::vector<unsigned>(titles.size(), plat::DT_RIGHT));
    }
    draw_Rows(dc, r, m_bTitle ? r.top + m_rowHeight : r.top);
    dc.restore();
}

void CTimeTradeViewEx::draw_Rows(plat::Canvas& dc, const plat::Rect& frame, int top) {
    if (m_data == nullptr || m_rows <= 0) return;
    int count = 0;
    // The shared pointer keeps this window alive for the whole drawing.
    const auto window = m_data->get_Result(count);
    if (!window || count == 0) return;
    dc.save();
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(m_font);
    std::vector<int> widths;
    for (const Column& c : m_columns) widths.push_back(c.width);
    const plat::Color up = IGetColor(L"ShangZhangYanSe");
    const plat::Color down = IGetColor(L"XiaDieYanSe");
    const plat::Color flat = IGetColor(L"PingPanYanSe");
    const plat::Color time_color = IGetColor(L"ZuoBiaoYanSe");
    const plat::Color index_volume = IGetColor(L"Q-ColorID4");
    const plat::Color big_volume = IGetColor(L"PVT-BigVolumeYanSe");
    const int kind = m_goods ? m_goods->type : -1;
    // With no goods record the volumes take the index colour.
    const bool index_like = !m_goods || tick_IsIndexKind(kind);
    const unsigned align = plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE;
    const int digits = m_data->digits();
    // With 25 ticks, a first item of 0 and a page of 40, 25 rows are drawn. If the first item lies
    // past the count, n is negative and the loop does not run.
    const int n = std::min(count - m_firstItem, m_pageSize);
    dc.setTextColor(0);  // one colour carries from cell to cell
    for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(m_firstItem + i);
        const stDeal_T& tick = window->items[k];
        const plat::Point origin = item_Origin(i, frame);
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            const plat::Rect cell = cell_Rect(widths, static_cast<int>(c), origin.y, origin.x, top);
            const std::string& key = m_columns[c].key;
            std::wstring text;
            if (key == "ShiJian") {
                // A time of -1 ends the list: this tick and those after it are not drawn. The
                // restore pairs with the save above, so each early return needs it.
                if (tick.time == -1) {
                    dc.restore();
                    return;
                }
                // The first row has no row above it and is compared with the unset time, which
                // also keeps k - 1 from going below 0.
                const std::int64_t previous =
                    i == 0 ? static_cast<std::int64_t>(kQvtimeUnset) : window->items[k - 1].time;
                text = timetrade_TimeText(tick.time, previous);
                dc.setTextColor(time_color);
            } else if (key == "ZuiXinJia") {
                if (tick.price == kNoPrice) {
                    text = L"--";
                } else {
                    text = tick_PriceText(tick.price, digits);
                }
                // The colour compares the price with the last close, not with the previous tick.
                dc.setTextColor(tick.price > window->last_close ? up : tick.price < window->last_close ? down : flat);
            } else if (key == "XianLiang") {
                if (tick.volume == -1) {
                    dc.restore();
                    return;
                }
                const std::int64_t v = roudned_off(static_cast<double>(tick.volume), m_data->volume_Unit());
                text = std::to_wstring(v);
                // The limit of 500 applies to the rounded value, not to the raw volume. A smaller
                // volume sets no colour here and so keeps that of the price cell before it.
                if (index_like) dc.setTextColor(index_volume);
                else if (v >= 500) dc.setTextColor(big_volume);
            } else if (key == "BuySellFangXiang") {
                // Futures are tested first, since their text comes from trade_type2 and not from
                // trade_type1. Odd kinds take the rising colour and even ones the falling: 1 (多开)
                // is up, 2 (空开) is down.
                if (tick_IsFuturesKind(kind)) {
                    text = timetrade_OpenCloseText(tick.trade_type2);
                    dc.setTextColor((tick.trade_type2 & 1u) != 0 ? up : down);
                } else if (tick.trade_type1 == 2) {
                    text = L"买入";
                    dc.setTextColor(up);
                } else if (tick.trade_type1 == 1 || tick.trade_type1 == 3) {
                    text = L"卖出";
                    dc.setTextColor(down);
                } else {
                    // No colour is set, so the dashes keep the colour of the volume cell.
                    text = L"--";
                }
            } else if (key == "ChengJiaoBiShu") {
                text = std::to_wstring(tick.deal_count);
                dc.setTextColor(flat);
            }
            dc.drawText(text, cell, align);
        }
    }
    dc.restore();
}
