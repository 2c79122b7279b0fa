/*
 * Holds the state and drawing steps that the two fund-flow views build on. A derived view fills
 * columns_, sets its areas and then calls calc_ColumnWidth, which supplies the widths and text
 * height the table drawing relies on. The header, separator and row functions return the y at
 * which the next part can start, so a Paint chains them from top to bottom. New data arrives
 * through the update signal, which calls the virtual update_Data.
 */
#include "financial_view.h"

#include <algorithm>

#include "breakeven_data.h"
#include "theme.h"
#include "ui/window.h"

// Derived constructors call init_Columns themselves, since a virtual call made from here would
// reach the empty base version.
CFinancial_View::CFinancial_View(plat::Window* host, CBreakeven_Data* data)
    : font_(qvtheme::font(L"FINA-WenBenZiTi")), host_(host), data_(data) {
    if (data_) update_connection_ = data_->connect_Update([this] { update_Data(); });
}

// A plain signals2 connection does not disconnect when it is destroyed. Without this call the
// signal would go on calling a lambda that holds a dead this.
CFinancial_View::~CFinancial_View() { update_connection_.disconnect(); }

void CFinancial_View::Paint(plat::Canvas&) {}
void CFinancial_View::set_Rect(const plat::Rect& area) { view_area_ = area; }
void CFinancial_View::update_Data() {}
void CFinancial_View::init_Columns() {}

// An unknown name gives 0, which is black, and is not added to the table.
plat::Color CFinancial_View::colour_Of(const std::wstring& name) const {
    const auto it = colours_.find(name);
    return it == colours_.end() ? 0 : it->second;
}

// Measures each text column by its sample plus 3 pixels, then stretches the text columns when
// there is room. With a sum of 100 in a table 200 wide the factor is 2: the swatch stays at 15 and
// the other 85 become 170. Widths start from the samples on each call, so repeated resizing does
// not accumulate.
void CFinancial_View::calc_ColumnWidth() {
    if (columns_.empty() || table_area_.isEmpty()) return;
    int sum = 0;
    for (auto& column : columns_) {
        if (column.key != L"TuShi") {
            const plat::Size size = plat::textExtent(font_, column.sample);
            column.width = size.cx + 3;
            text_height_ = size.cy;
        }
        sum += column.width;
    }
    const int table_width = table_area_.width();
    // Columns wider than the table keep their measured widths; they are not shrunk.
    if (sum <= 0 || sum > table_width) return;
    const float factor = static_cast<float>(table_width) / static_cast<float>(sum);
    for (auto& column : columns_)
        if (column.key != L"TuShi") column.width = static_cast<int>(static_cast<float>(column.width) * factor);
}

int CFinancial_View::draw_Header(plat::Canvas& dc, int left, int top) {
    if (columns_.empty()) return 0;
    dc.setFont(font_);
    int x = left;
    for (const auto& column : columns_) {
        const plat::Rect cell{x, top, x + column.width, top + text_height_};
        // Moves on before the skip, so a column without a visible title still takes up its width.
        x += column.width;
        if (column.text.empty() || !column.show) continue;
        dc.setTextColor(0x55E1F8);
        dc.drawText(column.text, cell, kViewCentredNoClip);
    }
    return top + text_height_ + 3;
}

int CFinancial_View::draw_Separator(plat::Canvas& dc, plat::Point from, plat::Point to) {
    dc.setPen(plat::Pen{plat::PenStyle::Solid, 1, IGetColor(L"BianKuangYanSe")});
    dc.line(from.x, from.y, to.x, to.y);
    return from.y + 3;
}

// Cells are matched to columns by index, so rows must follow the column order. Five rows in 100
// pixels are 20 high with gaps of 2, which ends the last one at 108; the caller's clip cuts the
// excess. The empty check also protects the division by the row count.
int CFinancial_View::draw_Rows(plat::Canvas& dc, const plat::Rect& rect) {
    if (columns_.empty() || rows_.empty()) return 0;
    const int row_height = std::max(text_height_, rect.height() / static_cast<int>(rows_.size()));
    plat::Color colour = 0xFFE1CC;
    dc.setFont(font_);
    int y = rect.top;
    int bottom = rect.top;
    for (const auto& row : rows_) {
        int x = rect.left;
        for (std::size_t n = 0; n < row.size() && n < columns_.size(); ++n) {
            const stViewCell& cell = row[n];
            const plat::Rect box{x, y, x + columns_[n].width, y + row_height};
            x += columns_[n].width;
            if (cell.key == L"TuShi") {
                if (cell.text != L"合计") draw_Swatch(dc, box, colours_[cell.text]);
                continue;
            }
            if (cell.text.empty() || !cell.show) continue;
            // The colour is declared outside the loop, so it holds for the total's figures and for
            // rows after it, not just for this cell.
            if (cell.key == L"MingCheng" && cell.text == L"合计") colour = total_colour_;
            dc.setTextColor(colour);
            dc.drawText(cell.text, box, kViewCentredNoClip);
        }
        bottom = y + row_height;
        y = bottom + 2;
    }
    return bottom + 2;
}

void CFinancial_View::draw_Swatch(plat::Canvas& dc, const plat::Rect& rect, plat::Color colour) {
    dc.save();
    dc.intersectClipRect(rect);
    // A square of at most 11 pixels: in a box of 15 by 20 it sits 2 pixels from the left and 4
    // from the top.
    const int side = std::min({rect.width(), rect.height(), 11});
    const int left = rect.left + (rect.width() - side) / 2;
    const int top = rect.top + (rect.height() - side) / 2;
    dc.setPen(plat::Pen{plat::PenStyle::Solid, 1, IGetColor(L"BeiJingYanSe")});
    dc.setBrush(plat::Brush{plat::BrushStyle::Solid, colour});
    dc.rectangle({left, top, left + side, top + side});
    dc.restore();
}

void CFinancial_View::draw_Pie(plat::Canvas& dc, const plat::Rect& rect, std::vector<stPieSlice> slices) {
    dc.save();
    dc.setAntialias(true);
    dc.intersectClipRect(rect);
    // One pixel smaller on each side than the clip, which keeps the smoothed edge inside it.
    const plat::Rect ellipse{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    float start = 0;
    dc.setPen(plat::Pen{plat::PenStyle::Null, 0, 0});
    for (const auto& slice : slices) {
        // Written as a negation so that a NaN sweep is skipped as well as a zero one.
        if (!(static_cast<float>(slice.sweep) > 1e-7f)) continue;
        dc.setBrush(plat::Brush{plat::BrushStyle::Solid, slice.colour & 0x00FFFFFF});
        dc.pie(ellipse, start, static_cast<float>(slice.sweep));
        // Each slice starts where the last drawn one ended: after a sweep of 108 the next begins
        // at 108 degrees.
        start += static_cast<float>(slice.sweep);
    }
    dc.restore();
}

void CFinancial_View::draw_Status(plat::Canvas& dc, const plat::Rect& rect) {
    dc.save();
    dc.setFont(font_);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(IGetColor(L"ZuoBiaoYanSe"));
    dc.drawText(status_, rect, kViewCentred);
    dc.restore();
}
