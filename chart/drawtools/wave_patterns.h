#pragma once
// Chart patterns as polylines through a fixed number of anchors, their turning
// points lettered A, B, C...: three-wave (25), five-wave (26), eight-wave
// (27), head-and-shoulders (28) and M-top/W-bottom (29).

#include <vector>

#include "draw_line_funcs.h"

class CWavePattern : public CDrawLineFuncs {
public:
    explicit CWavePattern(int anchors) : anchors_(anchors) {}
    bool hit_Test(plat::Canvas* dc, const plat::Point& cursor, CLineData& line) override;
    bool draw_Line(plat::Canvas* dc, CLineData& line, bool xor_mode, bool erase_last, bool show_handles,
                   bool use_moved, bool highlight, bool selected) override;
    int anchors() const { return anchors_; }

    struct Letter {
        wchar_t letter;
        plat::Point at;  // top-left of the letter
    };
    // Letters of points 1..N-1: above a point higher than the one before it
    // (`h` the text height), below otherwise.
    static std::vector<Letter> letters(const std::vector<plat::Point>& points, int count, int h);

private:
    int anchors_;
};

class C3LX : public CWavePattern {
public:
    C3LX() : CWavePattern(4) {}
};
class C5LX : public CWavePattern {
public:
    C5LX() : CWavePattern(6) {}
};
class C8LX : public CWavePattern {
public:
    C8LX() : CWavePattern(9) {}
};
class CTouJianXing : public CWavePattern {
public:
    CTouJianXing() : CWavePattern(7) {}
};
class CMtouWdi : public CWavePattern {
public:
    CMtouWdi() : CWavePattern(5) {}
};

