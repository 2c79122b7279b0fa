#pragma once
// A cut line of a layout node, in page-window client coordinates. Vertical
// when both ends share x (it separates columns), horizontal otherwise (it
// separates rows). Setting the ends orders them: top first for a vertical
// line, left first for any other.

#include "ui/types.h"

namespace plat {
class Canvas;
}

class QvLine {
public:
    QvLine() = default;
    QvLine(int x1, int y1, int x2, int y2) { Set(x1, y1, x2, y2); }
    virtual ~QvLine() = default;
    QvLine(const QvLine&) = default;
    QvLine& operator=(const QvLine&) = default;

    void Set(int x1, int y1, int x2, int y2);
    bool IsVertical() const { return x1 == x2; }
    bool IsHorizon() const { return x1 != x2; }
    int GetX() const { return x1; }
    int GetY() const { return y1; }
    // The same coordinate for both ends.
    void SetX(int x) { x1 = x2 = x; }
    void SetY(int y) { y1 = y2 = y; }
    plat::Point GetStart() const { return {x1, y1}; }
    plat::Point GetEnd() const { return {x2, y2}; }
    // A line from the first end to the second with the current pen.
    void Draw(plat::Canvas* dc) const;

    friend bool operator==(const QvLine& a, const QvLine& b) {
        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    }

private:
    int x1 = -1;
    int y1 = -1;
    int x2 = -1;
    int y2 = -1;
};
