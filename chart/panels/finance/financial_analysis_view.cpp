#include "financial_analysis_view.h"

#include <cmath>
#include <exception>

#include "financial_data.h"
#include "ui/canvas.h"

namespace {

constexpr plat::Color kFinanceZeroLine = 0x005B453F;
constexpr int kHangingBarLift = 20;

}  // namespace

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
    const std::string text = data_->get_XmlText();
    if (text.empty()) {
        message_ = kAnalysisNetworkError;
        return false;
    }
    try {
        read_FinanceSeasons(text, finance_seasons_);
    } catch (const std::exception&) {
        message_ = kAnalysisDocumentError;
        return false;
    }
    loaded_ = true;
    return true;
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
    const int y0 = (area_.top + area_.bottom + 20) / 2;
    dc.save();
    dc.setPen({plat::PenStyle::Solid, 0, kFinanceZeroLine});
    dc.line(area_.left, y0, area_.right, y0);
    dc.restore();
    return y0;
}

void CFinancialAnalysis_View::draw_View(plat::Canvas* dc) {
    if (dc == nullptr) return;
    calc_HostGeometry();
    dc->save();
    dc->setFont(font_);
    // Values sit on the pane's own background, never on a text box.
    dc->setBkMode(plat::BkMode::Transparent);
    if (calc_SeasonRects()) {
        const int y0 = draw_ZeroLine(*dc);
        for (const auto& column : columns_) {
            dc->save();
            dc->intersectClipRect(column.rect);
            const int n = static_cast<int>(column.values.size());
            for (int i = 0; i < n; ++i) {
                const auto& v = column.values[static_cast<std::size_t>(i)];
                plat::Rect bar = calc_ColumnRect(i, n, column.rect);
                if (y0 != 0) {
                    const bool rising = v.ratio > 0;
                    if (rising) {
                        bar.bottom = y0;
                    } else {
                        bar.top = y0;
                        bar.bottom -= kHangingBarLift;
                    }
                    const int h = static_cast<int>(std::fabs(v.ratio) * static_cast<float>(bar.bottom - bar.top));
                    draw_PictureBar(h, bar, *dc, pictures_[v.series], rising);
                    if (rising)
                        draw_BarText(*dc, v, {bar.left, column.rect.top, bar.right, y0 - h - 3}, plat::DT_BOTTOM);
                    else
                        draw_BarText(*dc, v, {bar.left, y0 + h + 3, bar.right, column.rect.bottom}, plat::DT_TOP);
                } else {
                    const int h = static_cast<int>(v.ratio * static_cast<float>(bar.bottom - bar.top));
                    draw_PictureBar(h, bar, *dc, pictures_[v.series], true);
                    draw_BarText(*dc, v, {bar.left, column.rect.top, bar.right, bar.bottom - h - 3}, plat::DT_BOTTOM);
                }
            }
            draw_Label(*dc, column);
            dc->restore();
        }
        int right = title_.right;
        for (int series : {kSeriesCashFlow, kSeriesRevenue, kSeriesEps})
            right = draw_LegendItem(*dc, {title_.left, title_.top, right, title_.bottom}, series);
    } else {
        draw_Message(*dc);
    }
    dc->restore();
}
