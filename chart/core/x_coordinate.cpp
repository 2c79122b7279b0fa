#include "x_coordinate.h"

namespace xaxis {

void dotColumn(plat::Canvas& dc, int x, int from, int to, plat::Color colour) {
    for (int y = from; y < to; y += 3) dc.setPixel(x, y, colour);
}

int& lastQuarterMonth() {
    static int month = 0;
    return month;
}

}  // namespace xaxis
