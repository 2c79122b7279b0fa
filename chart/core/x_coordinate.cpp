/*
 * Draws the dotted column behind vertical grid lines and holds the month that K-line label
 * building receives by reference between calls.
 */
#include "x_coordinate.h"

#include <algorithm>

namespace xaxis {

void dotColumn(plat::Canvas& dc, int x, int from, int to, plat::Color colour) {
    std::vector<plat::Point> dots;
    dots.reserve(static_cast<std::size_t>(std::max(0, (to - from + 2) / 3)));
    for (int y = from; y < to; y += 3) dots.push_back({x, y});
    dc.setPixels(dots, colour);
}

int& lastQuarterMonth() {
    static int month = 0;
    return month;
}

}  // namespace xaxis
