/*
 * Works out where the season groups of a financial pane stand, and paints and labels what goes in
 * them. calc_SeasonRects places each group along the bars, calc_ColumnRect splits a group into its
 * value columns, and draw_PictureBar fills one column. draw_LegendItem and format_Value supply the
 * legend and the value texts. The functions share only the constants below, so the room reserved
 * for a group matches the columns cut from it.
 */
#include "analysis_draw.h"

#include <algorithm>
#include <cwchar>

#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/theme.h"

namespace {

constexpr int kAnalysisColumnWidth = 54;
constexpr int kAnalysisColumnTop = 32;
constexpr int kAnalysisBarWidth = 20;
constexpr int kSeasonEdgeMargin = 8;
constexpr plat::Color kAnalysisLegendText = 0x00A38A84;

}  // namespace

// Writes only the rect of each column. With body 6 and gap 2 the pitch is 8, so bar 15 with
// first_shown 10 starts 40 pixels right of area.left. A negative bar maps to area.left itself.
bool calc_SeasonRects(std::vector<stSeasonColumn>& columns, const plat::Rect& area, float body, int gap,
                      int first_shown) {
    if (columns.empty()) return false;
    const double pitch = static_cast<double>(gap) + static_cast<double>(body);
    const auto x_of = [&](int bar) {
        if (bar < 0) return area.left;
        return static_cast<int>(pitch * (bar - first_shown) + area.left);
    };
    // A season cut by the pane's left edge keeps a margin from it and room
    // for its values side by side, so that its label and value texts neither
    // touch the frame nor run into each other.
    const int leftmost = std::min(area.left + kSeasonEdgeMargin, area.right);
    for (auto& column : columns) {
        int right = x_of(column.last_bar);
        // The left edge is held at the margin or beyond, and does not pass the right edge unless
        // that edge lies before the margin.
        const int left = std::min(std::max(x_of(column.first_bar), leftmost), std::max(right, leftmost));
        const int block = kAnalysisColumnWidth * static_cast<int>(column.values.size());
        // Only a season that began before the first shown bar is widened. With area.left 0, left
        // 8, right 40 and three values, it needs 162 pixels and right moves to 170, or to
        // area.right if that comes first.
        if (column.first_bar < first_shown && right - left < block) right = std::max(right, std::min(area.right, left + block));
        column.rect = {left, area.top, right, area.bottom};
    }
    return true;
}

// With no columns the answer has zero width, which also avoids the division by n. A 200-pixel
// group with two columns centres its 108 pixels, so the first column starts 46 in. A 100-pixel
// group with three shares the width at 33 each, leaving one pixel over.
plat::Rect calc_ColumnRect(int i, int n, const plat::Rect& group) {
    plat::Rect r{group.left, group.top + kAnalysisColumnTop, group.left, group.bottom};
    if (n <= 0) return r;
    // A group never runs right to left; a degenerate one gives empty columns.
    const unsigned w = static_cast<unsigned>(std::max(0, group.right - group.left));
    const unsigned block = static_cast<unsigned>(kAnalysisColumnWidth * n);
    if (w > block) {
        const int left = group.left + static_cast<int>((w - block) / 2);
        r.left = left + kAnalysisColumnWidth * i;
        r.right = r.left + kAnalysisColumnWidth;
    } else {
        const int each = static_cast<int>(w / static_cast<unsigned>(n));
        r.left = group.left + i * each;
        r.right = group.left + (i + 1) * each;
    }
    return r;
}

// A rising bar stands on the column's bottom; any other hangs from its top. In a 54-pixel column
// the bar is 20 wide and starts 17 in; a column under 20 is filled across.
void draw_PictureBar(int h, const plat::Rect& column, plat::Canvas& dc, const plat::Image& picture, bool rising) {
    const int width = column.right - column.left;
    const int d = std::min(width, kAnalysisBarWidth);
    const int left = column.left + (width - d) / 2;
    const int top = rising ? column.bottom - h : column.top;
    if (picture.isNull() || d <= 0 || h <= 0) return;
    GdiplusPaintHelper(dc, picture, {left, top, left + d, top + h});
}

// Lays the item out from the right and returns the x where a next item to the left may end. With r
// from 0 to 100, height 20 and a title 40 wide, the text spans 56 to 96, the square 41 to 52, and
// the answer is 37.
int draw_LegendItem(plat::Canvas& dc, const plat::Rect& r, plat::Color colour, const std::wstring& title) {
    dc.save();
    dc.setBrush({plat::BrushStyle::Solid, colour});
    dc.setPen({plat::PenStyle::Solid, 0, IGetColor(L"BeiJingYanSe")});
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(kAnalysisLegendText);

    constexpr unsigned kFlags = plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_RIGHT;
    plat::Rect text{r.left, r.top + 2, r.right - 4, r.bottom};
    dc.drawText(title, text, kFlags | plat::DT_CALCRECT);
    const int text_width = text.right - text.left;
    const int text_height = text.bottom - text.top;
    // The measuring call changes the rectangle, so it is anchored to the right edge again before
    // the real drawing.
    text.right = r.right - 4;
    text.left = text.right - text_width;
    text.bottom = text.top + text_height;
    dc.drawText(title, text, kFlags);

    const int title_height = r.bottom - r.top;
    int g = std::min((r.right - r.left) - text_width, title_height);
    // The unsigned comparison also catches a negative g, from a title wider than r, and gives it
    // the same 11 pixels; sizes 0 to 10 stay.
    if (static_cast<unsigned>(g) > 10u) g = 11;
    const int square_top = r.top + (title_height - g) / 2;
    dc.rectangle({text.left - g - 4, square_top, text.left - 4, square_top + g});

    dc.restore();
    return text.left - g - 8;
}

std::wstring format_Value(double v, int series) {
    wchar_t buffer[1024];
    switch (series) {
        case kSeriesHolders:
        case kSeriesPersonNum:
            std::swprintf(buffer, std::size(buffer), L"%d", static_cast<int>(v));
            break;
        case kSeriesRevenue:
        case kSeriesProfit:
        case kSeriesDebt:
            // Amounts change unit only above each limit: 25000 gives 2.5万, 350000000 gives 3.5亿,
            // while exactly 10000 stays 10000.00.
            if (v > 10000) {
                const double wan = v / 10000;
                if (wan > 10000)
                    std::swprintf(buffer, std::size(buffer), L"%.1f亿", wan / 10000);
                else
                    std::swprintf(buffer, std::size(buffer), L"%.1f万", wan);
            } else {
                std::swprintf(buffer, std::size(buffer), L"%.2f", v);
            }
            break;
        default:
            std::swprintf(buffer, std::size(buffer), L"%.2f", v);
            break;
    }
    return buffer;
}
