#pragma once
// Drawing helpers of the shareholder and financial analysis views: the
// season groups placed under the K-line bars, their split into bar columns,
// one picture bar, one legend item of the title line and a value's text.
// The geometry functions are headless so tests call them directly.
//
// Threads: UI thread only (they draw inside the view's paint).

#include <cstdint>
#include <string>
#include <vector>

#include "ui/types.h"

namespace plat {
class Canvas;
class Image;
}  // namespace plat

// Series keys of the analysis views.
enum eAnalysisSeries : int {
    kSeriesHolders = 0,
    kSeriesPersonNum = 1,
    kSeriesEps = 2,
    kSeriesRevenue = 3,
    kSeriesProfit = 4,
    kSeriesCashFlow = 5,
    kSeriesDebt = 6,
};

struct stSeriesValue {
    int series = 0;
    double value = 0;
    float ratio = 0;
    // False when the ratio would divide by zero: the bar stays empty and its
    // text is "--".
    bool defined = true;
};

// One placed report season: the group spans from the left edge of
// `first_bar`'s slot (-1: the drawing area's left edge) to the left edge of
// `last_bar`'s slot.
struct stSeasonColumn {
    std::int64_t date = 0;
    int first_bar = -1;
    int last_bar = -1;
    plat::Rect rect;
    std::wstring label;
    std::vector<stSeriesValue> values;
};

// Sets every column's rect from the bar pitch (gap + body) and the host
// chart's first shown bar; false when there is no column.
bool calc_SeasonRects(std::vector<stSeasonColumn>& columns, const plat::Rect& area, float body, int gap,
                      int first_shown);

// The i-th of n bar columns of a season group: 54 pixels each, centred, when
// they fit, else an equal split of the group.
plat::Rect calc_ColumnRect(int i, int n, const plat::Rect& group);

// One picture bar of height h in a bar column, at most 20 pixels wide and
// centred; rising bars stand on the column's bottom, the others hang from
// its top. A null picture draws nothing.
void draw_PictureBar(int h, const plat::Rect& column, plat::Canvas& dc, const plat::Image& picture, bool rising);

// One legend item drawn leftwards from r.right: the title right-aligned,
// then a colour square to its left. Answers the next item's right edge.
int draw_LegendItem(plat::Canvas& dc, const plat::Rect& r, plat::Color colour, const std::wstring& title);

// A value's text: integers for the holder counts, 万/亿 for large amounts,
// two decimals otherwise.
std::wstring format_Value(double v, int series);
