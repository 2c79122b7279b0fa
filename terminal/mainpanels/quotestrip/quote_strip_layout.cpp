/*
 * Works out how many items the strip can show, then divides its width evenly among them.
 */
#include "quote_strip_layout.h"

std::vector<plat::Rect> QuoteStripCellRects(std::size_t items, int itemWidth, const plat::Rect& strip) {
    std::vector<plat::Rect> cells(items);
    const int width = strip.right - strip.left;
    if (items == 0 || width <= 0) return cells;
    const unsigned n = static_cast<unsigned>(items);
    const unsigned W = static_cast<unsigned>(width);
    unsigned shown = n;
    if (itemWidth > 0 && n * static_cast<unsigned>(itemWidth) >= W) {
        const unsigned b = static_cast<unsigned>(itemWidth);
        // n * b is at least W here, so the unsigned subtraction cannot wrap. Four items of 100 in
        // 250: 150 / 100 + 1 = 2 are cut and 2 share 125 each.
        const unsigned cut = (n * b - W) / b + 1;
        shown = cut < n ? n - cut : 1;
    }
    const int share = static_cast<int>(W / shown);
    for (unsigned k = 0; k < shown; ++k) {
        const int x = strip.left + static_cast<int>(k) * share;
        if (x > strip.right) break;
        cells[k] = plat::Rect{x + 1, strip.top, x + share - 8, strip.bottom};
    }
    return cells;
}
