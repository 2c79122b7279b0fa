/*
 * Orders a line's ends by swapping whole points, so (5,9)-(5,2) becomes (5,2)-(5,9), and draws
 * nothing on a null canvas.
 */
#include "qvline.h"

#include <utility>

#include "ui/canvas.h"

void QvLine::Set(int ax, int ay, int bx, int by) {
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    const bool swap = (x1 == x2) ? (y2 < y1) : (x2 < x1);
    if (swap) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
}

void QvLine::Draw(plat::Canvas* dc) const {
    if (dc == nullptr) return;
    dc->moveTo(x1, y1);
    dc->lineTo(x2, y2);
}
