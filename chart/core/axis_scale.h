#pragma once
// The value-axis scale record and its bounds rule, shared by every value
// axis of every block (one record per graph).

#include <string>

struct stAxisScale {
    int price_decimals = 0;  // set by the owning graph; the bounds rule ignores it
    int divisions = 10;
    double last_high = 0;
    double last_low = 0;
    double tick_high = 0;
    double tick_low = 0;
    double shown_high = 0;
    double shown_low = 0;
    float fill_ratio = 1.0f;  // share of the axis the data fills when rounding
    std::wstring name;        // "RSI", "VOL", "VOL1", "OPEN_INTEREST" have rules of their own
    bool round = false;
};

// Divisions 10, every bound the empty marker, fill ratio percent / 100.
stAxisScale make_AxisScale(int percent, const std::wstring& name, bool round);
// Takes a new data range: ignored when both ends moved less than 1.1e-6; an
// empty end clears the tick and shown bounds (keeping the last range);
// otherwise the bounds are computed and shown.
void set_AxisScaleRange(stAxisScale& scale, double high, double low);
// Sets the tick bounds for the range.
void calc_AxisBounds(stAxisScale& scale, double high, double low);
// Snaps v up or down to the grid unit the range calls for, unless it lies
// within 0.01 of a unit above a grid line.
double round_AxisValue(bool up, double value, double range);
