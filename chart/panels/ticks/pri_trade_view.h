#pragma once
// The price table view: per traded price the price, the volume, a bar
// splitting the volume into its sell side (left) and buy side, and its
// share of the day's volume, in the column groups of Itemshowbase.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "item_show_base.h"

class CPriTradeData;
struct stPriceLevel;

// The bar magnification: the day's volume over the largest volume of the
// levels shown, at least 1, truncated.
int pritrade_BarScale(const stPriceLevel* levels, int count, int first, int page, std::int64_t total);
// Lengths of a level's bar in a cell `width` pixels wide: whole and sell
// part; both 0 when nothing is drawn.
struct PriBarLengths {
    int length = 0;
    int sell = 0;
};
PriBarLengths pritrade_BarLengths(const stPriceLevel& level, std::int64_t total, int factor, int width);

class PriTradeView : public Itemshowbase {
public:
    explicit PriTradeView(CPriTradeData* data);
    ~PriTradeView() override;

    void Paint(plat::Canvas& dc) override;
    void calc_Columns(const plat::Font& font) override;

    const std::vector<int>& column_Widths() const { return m_widths; }

private:
    void draw_Rows(plat::Canvas& dc, const plat::Rect& frame, int top);

    CPriTradeData* m_data;  // not owned
    int m_barScale = 1;
    std::vector<std::wstring> m_titles;
    std::vector<int> m_widths;
    const stPriceLevel* m_levels = nullptr;
    int m_count = 0;
    std::int64_t m_totalVolume = 0;
};
