#pragma once
// One tick, label or separator of an axis list.

#include <string>

#include "ui/types.h"

struct stAxisTick {
    int x = 0;  // column of a time label or separator
    int y = 0;  // row of a value tick
    std::wstring text;  // empty for a separator
    // Time axis: the label marks a break (noon, a session or day end) and
    // its grid line is solid. Value axis: the tick takes no grid dot.
    bool noon_break = false;
    bool text_shown = true;
    plat::Color colour = 0;
    int kind = 0;  // separator kind; the K-line axis makes kQuarterSeparator
};

inline constexpr int kQuarterSeparator = 6;
