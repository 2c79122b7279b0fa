#pragma once
// One cell of the status-bar quote strip: a commodity's name, latest price
// and change, the change on its own background with a red (rise) or green
// (fall) arrow. The values are the data service's column records, kept by
// title id (8 name, 39 latest price, 90 change).
//
// UI thread only.

#include <cstdint>
#include <map>
#include <string>

#include "feedgate/api/title_records.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/image.h"
#include "ui/types.h"

// How the change column shows: the text drawn (a fall drops its leading
// minus sign, the arrow says it), its theme colour, which arrow (0 none,
// 1 the green fall arrow, 2 the red rise arrow) and the text's offset from
// the end of the labels.
struct QuoteStripChangeLook {
    std::wstring text;
    std::wstring colorKey;
    int arrow = 0;
    int offset = 4;
};
QuoteStripChangeLook QuoteStripLookOfChange(const stTitleFetchData& change);

class CQuoteStatusItem {
public:
    static constexpr int kNameTitle = 8;
    static constexpr int kPriceTitle = 39;
    static constexpr int kChangeTitle = 90;

    // Font from the theme, the three starting cells and the pictures of the
    // system data folder (a picture that does not load is not drawn).
    explicit CQuoteStatusItem(std::uint32_t commodity);

    // The sum of each cell's text width + 4, plus 22.
    int GetWidth() const;
    // Hovered: the point lies within the width the item needs from the
    // cell's left edge (not the whole cell).
    bool HitTest(plat::Point p);
    void Paint(plat::Canvas& dc) const;

    std::uint32_t commodity;
    plat::Rect cell;  // host client coordinates; empty when not shown
    plat::Font font;
    bool hovered = false;
    std::map<int, stTitleFetchData> cells;
    plat::Image changeBackground;
    plat::Image fallArrow;
    plat::Image riseArrow;
};
