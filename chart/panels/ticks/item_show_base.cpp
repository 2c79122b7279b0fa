#include "item_show_base.h"

#include <algorithm>

#include "theme.h"

int itemshow_GroupCount(int width, int group_width) {
    if (group_width <= 0) return 1;
    int g = 1;
    while (static_cast<long long>(g + 1) * group_width < width) ++g;
    return g;
}

int itemshow_RowsFor(int room, int row_height) {
    if (room <= 0 || row_height <= 0) return -1;
    int rows = room / row_height;
    if (room % row_height == 0) --rows;
    return rows;
}

ItemshowFooterLayout itemshow_FooterLayout(const plat::Rect& row, bool with_legend, int keys_w, int buy_w,
                                           int sell_w) {
    ItemshowFooterLayout f;
    f.keys = row;
    if (!with_legend) return f;
    f.buy_text = {row.right - 10 - buy_w, row.top, row.right - 10, row.bottom};
    f.buy_box = {f.buy_text.left - 12, row.top + 5, f.buy_text.left - 2, row.bottom - 5};
    f.sell_text = {f.buy_box.left - 5 - sell_w, row.top, f.buy_box.left - 5, row.bottom};
    f.sell_box = {f.sell_text.left - 12, row.top + 5, f.sell_text.left - 2, row.bottom - 5};
    f.legend = (row.left + row.right) / 2 < f.sell_box.left;
    // The page keys stay readable: centred left of the legend when the
    // legend would cover them, and without the legend when even that room
    // is too small.
    if (f.legend && (row.left + row.right + keys_w) / 2 > f.sell_box.left - 4) {
        if (keys_w <= f.sell_box.left - 4 - row.left) f.keys.right = f.sell_box.left - 4;
        else f.legend = false;
    }
    return f;
}

Itemshowbase::Itemshowbase() : m_font(qvtheme::font(L"PVT-WenBenZiTi")) {}

Itemshowbase::~Itemshowbase() = default;

bool Itemshowbase::Create(plat::Window* host) {
    m_host = host;
    return true;
}

void Itemshowbase::set_StockId(std::uint32_t id) {
    m_stockId = id;
    m_firstItem = 0;
}

void Itemshowbase::SetRect(int left, int top, int right, int bottom) {
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    calc_Rows();
}

void Itemshowbase::calc_Columns(const plat::Font&) {}

void Itemshowbase::calc_Rows() {
    if (m_host == nullptr) return;
    calc_Columns(m_font);
    int room = m_bottom - m_top - 2;
    if (m_bFooter) room -= m_rowHeight;
    if (m_bTitle) room -= m_rowHeight;
    const int rows = itemshow_RowsFor(room, m_rowHeight);
    if (rows < 0) return;
    m_rows = rows;
    m_pageSize = m_groups * m_rows;
}

int Itemshowbase::apply_GroupRule() {
    m_groups = itemshow_GroupCount(m_right - m_left, m_groupWidth);
    return (m_right - (m_left + m_groups * m_groupWidth)) / m_groups;
}

plat::Rect Itemshowbase::draw_Footer(plat::Canvas& dc, plat::Rect r) {
    if (!m_bFooter) return r;
    const plat::Rect row{r.left, r.bottom - m_rowHeight, r.right, r.bottom};
    dc.save();
    dc.setFont(m_font);
    dc.setBkMode(plat::BkMode::Transparent);
    const plat::Color text = IGetColor(L"BiaoTiLanWenBenYanSe");
    dc.setTextColor(text);
    const std::wstring keys = L"上页/PgUp    下页/PgDn";
    const ItemshowFooterLayout f = itemshow_FooterLayout(row, m_bLegend, dc.textExtent(keys).cx,
                                                         dc.textExtent(L"买盘").cx, dc.textExtent(L"卖盘").cx);
    if (f.legend) {
        dc.fillRect(f.sell_box, IGetColor(L"PVT-XiaDieYanSe"));
        dc.fillRect(f.buy_box, IGetColor(L"PVT-ShangZhangYanSe"));
        dc.drawText(L"卖盘", f.sell_text, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        dc.drawText(L"买盘", f.buy_text, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    dc.drawText(keys, f.keys, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    dc.restore();
    r.bottom -= m_rowHeight;
    return r;
}

plat::Rect Itemshowbase::draw_Frame(plat::Color color, plat::Canvas& dc, plat::Rect r) {
    if (!m_bFrame) return r;
    dc.save();
    dc.setRop2(plat::Rop2::CopyPen);
    const int top = r.top + 1;
    const int bottom = r.bottom - 1;
    for (int g = 0; g < m_groups; ++g) {
        const int x0 = r.left + g * m_groupWidth;
        const int xr = x0 + m_groupWidth - 1;
        dc.setPen({plat::PenStyle::Solid, 0, color});
        dc.polyline({{xr, top}, {x0 + 1, top}, {x0 + 1, bottom}});
        dc.polyline({{xr, top}, {xr, bottom}, {x0 + 1, bottom}});
        if (m_bRowLines && m_rows > 1) {
            dc.setPen({plat::PenStyle::Dot, 1, color});
            for (int h = 1; h < m_rows; ++h) {
                const int y = top + (h + 1) * m_rowHeight;
                dc.line(x0 + 1, y, xr, y);
            }
        }
    }
    dc.restore();
    return {r.left, r.top + 1, r.right, r.bottom - 1};
}

plat::Rect Itemshowbase::cell_Rect(const std::vector<int>& widths, int column, int row, int x, int y) const {
    if (column < 0 || column >= static_cast<int>(widths.size())) return {};
    int left = x;
    for (int c = 0; c < column; ++c) left += widths[c];
    const int top = y + row * m_rowHeight;
    return {left, top, left + widths[column], top + m_rowHeight};
}

void Itemshowbase::draw_TitleRow(plat::Canvas& dc, const plat::Rect& frame, const std::vector<std::wstring>& titles,
                                 const std::vector<int>& widths, const std::vector<unsigned>& align) const {
    dc.save();
    dc.setFont(m_font);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(IGetColor(L"BiaoTiLanWenBenYanSe"));
    const plat::Color back = IGetColor(L"BiaoTiLanBeiJingYanSe");
    for (int g = 0; g < m_groups; ++g) {
        const plat::Rect band{frame.left + g * m_groupWidth + 2, frame.top + 1, frame.left + (g + 1) * m_groupWidth - 1,
                              frame.top + m_rowHeight};
        dc.fillRect(band, back);
        for (std::size_t c = 0; c < titles.size(); ++c) {
            const plat::Rect cell = cell_Rect(widths, static_cast<int>(c), 0, band.left, band.top);
            const unsigned a = c < align.size() ? align[c] : plat::DT_RIGHT;
            dc.drawText(titles[c], cell, a | plat::DT_VCENTER | plat::DT_SINGLELINE);
        }
    }
    dc.restore();
}

plat::Point Itemshowbase::item_Origin(int i, const plat::Rect& frame) const {
    if (m_rows <= 0) return {frame.left + 1, 0};
    const int group = i / m_rows;
    return {frame.left + group * m_groupWidth + 1, i % m_rows};
}
