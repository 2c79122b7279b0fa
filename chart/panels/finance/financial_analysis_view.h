#pragma once
// The financial analysis view of a financial pane: per quarterly report
// season three picture bars (earnings per share, main revenue, cash flow
// per share) under the season's quarter; with values of both signs a zero
// line splits the pane, positive bars rise above it and the others hang
// below. Cumulative reports are left out.
//
// Threads: UI thread only. The data object is not owned and outlives the view.

#include <vector>

#include "holder_analysis_view.h"

class CFinancialAnalysis_View : public CHolderAnalysis_View {
public:
    explicit CFinancialAnalysis_View(CFinancial_Data* data);
    ~CFinancialAnalysis_View() override;

    // The zero line's y, or 0 when no line is drawn.
    int draw_ZeroLine(plat::Canvas& dc) override;

    bool has_positive() const { return has_positive_; }
    bool has_negative() const { return has_negative_; }
    const std::vector<stFinanceSeason>& finance_seasons() const { return finance_seasons_; }

protected:
    bool parse_Data() override;
    bool calc_Layout() override;
    void draw_Bar(plat::Canvas& dc, const stSeriesValue& v, plat::Rect bar, const plat::Rect& column, int y0) override;
    std::vector<int> legend_Series() const override;

private:
    bool has_positive_ = false;
    bool has_negative_ = false;
    std::vector<stFinanceSeason> finance_seasons_;
};
