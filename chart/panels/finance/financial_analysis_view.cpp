/*
 * Draws the quarterly finance seasons by replacing the base view's parsing, layout, bar and legend
 * steps. parse_Data fills the season list, calc_Layout turns it into columns and sign flags, and
 * draw_ZeroLine derives the line's y from those flags. draw_Bar expects that y; 0 means no line,
 * and the base class then draws the bar.
 */
#include "financial_analysis_view.h"

#include <cmath>

#include "financial_data.h"
#include "ui/canvas.h"

namespace {

constexpr plat::Color kFinanceZeroLine = 0x005B453F;
constexpr int kHangingBarLift = 20;

}  // namespace

// Connects in this body because virtual calls made while the base is being constructed would not
// reach this class's overrides.
CFinancialAnalysis_View::CFinancialAnalysis_View(CFinancial_Data* data) : CHolderAnalysis_View(WithoutData{}) {
    connect_Data(data);
}

CFinancialAnalysis_View::~CFinancialAnalysis_View() {
    connection_.disconnect();
    finance_seasons_.clear();
}

bool CFinancialAnalysis_View::parse_Data() {
    if (data_ == nullptr) return false;
    finance_seasons_.clear();
    return read_Document([this](const std::string& text) { read_FinanceSeasons(text, finance_seasons_); });
}

bool CFinancialAnalysis_View::calc_Layout() {
    stFinanceLayout layout;
    const bool placed = data_ != nullptr &&
                        layout_FinanceColumns(finance_seasons_, data_->get_QuarterMarks(), data_->get_FirstIndex(), layout);
    columns_ = std::move(layout.columns);
    has_positive_ = layout.has_positive;
    has_negative_ = layout.has_negative;
    return placed;
}

int CFinancialAnalysis_View::draw_ZeroLine(plat::Canvas& dc) {
    if (!has_positive_ || !has_negative_) return 0;
    // The line lies 10 pixels below the middle: an area from 0 to 200 puts it at 110.
    const int y0 = (area_.top + area_.bottom + 20) / 2;
    dc.save();
    dc.setPen({plat::PenStyle::Solid, 0, kFinanceZeroLine});
    dc.line(area_.left, y0, area_.right, y0);
    dc.restore();
    return y0;
}

void CFinancialAnalysis_View::draw_Bar(plat::Canvas& dc, const stSeriesValue& v, plat::Rect bar,
                                       const plat::Rect& column, int y0) {
    if (y0 == 0) {
        CHolderAnalysis_View::draw_Bar(dc, v, bar, column, y0);
        return;
    }
    // Gains rise from the zero line, losses hang from it.
    const bool rising = v.ratio > 0;
    if (rising) {
        bar.bottom = y0;
    } else {
        bar.top = y0;
        bar.bottom -= kHangingBarLift;
    }
    // With y0 at 110 and a bar from 0 to 200, a ratio of 0.5 gives a height of 55 upwards, while
    // -0.5 gives 35 downwards, since the lift keeps 20 pixels below for the text.
    const int h = static_cast<int>(std::fabs(v.ratio) * static_cast<float>(bar.bottom - bar.top));
    draw_PictureBar(h, bar, dc, pictures_[v.series], rising);
    if (rising)
        draw_BarText(dc, v, {bar.left, column.top, bar.right, y0 - h - 3}, plat::DT_BOTTOM);
    else
        draw_BarText(dc, v, {bar.left, y0 + h + 3, bar.right, column.bottom}, plat::DT_TOP);
}

std::vector<int> CFinancialAnalysis_View::legend_Series() const { return {kSeriesCashFlow, kSeriesRevenue, kSeriesEps}; }
