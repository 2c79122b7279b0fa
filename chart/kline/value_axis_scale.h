#pragma once
// The numbers of a value axis: the value/row mapping, the tick generators
// (linear with nice steps, percentage around a base price, logarithmic) and
// the label texts. Headless: the axis templates (y_coordinate.h) hold one
// stValueAxisState and only paint what these functions answer.

#include <array>
#include <string>
#include <vector>

#include "chart_values.h"
#include "ui/types.h"

// Axis kinds.
inline constexpr int kAxisLinear = 1;
inline constexpr int kAxisPercent = 2;
inline constexpr int kAxisLog = 3;

// Where the axis stands beside its graph.
inline constexpr int kAxisLeft = 0;
inline constexpr int kAxisRight = 1;
inline constexpr int kAxisHidden = 3;

// A style that drops the one-pixel insets of the axis rectangle.
inline constexpr int kAxisStyleNoInset = 8;

// Colour slots read from the theme, in this order.
enum eAxisColour : int {
    AXIS_RISE = 0,        // "ShangZhangYanSe"
    AXIS_FLAT = 1,        // "PingPanYanSe"
    AXIS_FALL = 2,        // "XiaDieYanSe"
    AXIS_TEXT = 3,        // "ZuoBiaoYanSe"
    AXIS_BORDER = 4,      // "BianKuangYanSe"
    AXIS_LABEL_FRAME = 5, // "K-YouBiaoBianKuangYanSe"
    AXIS_LABEL_BACK = 6,  // "K-YouBiaoBeiJingYanSe"
    AXIS_LABEL_TEXT = 7,  // "K-YouBiaoWenBenYanSe"
};
inline constexpr int kAxisColourCount = 8;
// Theme keys of the colour slots.
extern const std::array<const wchar_t*, kAxisColourCount> kAxisColourKeys;

// Colour of the linear ticks and of the multiplier tick.
inline constexpr plat::Color kLinearTickColour = plat::rgb(204, 225, 255);
inline constexpr plat::Color kMultiplierTickColour = plat::rgb(255, 0, 0);

struct stValueAxisState {
    plat::Rect rect;  // where the axis is painted; empty for a hidden axis
    int mode = kAxisLinear;
    int style = 6;
    int side = kAxisRight;
    int graph_width = 0;
    int decimals = -1;  // -1: no labels
    int multiplier = 1;
    double high = kEmptyDouble;
    double low = kEmptyDouble;
    int bottom_margin = 0;
    int top_margin = 0;
    bool use_bottom_margin = true;
    bool use_top_margin = true;
    bool unit_marker = false;  // allows the multiplier tick
    // The linear ticks of a range on one side of zero stand on whole steps
    // rather than start at the high (an indicator's figures are seldom round).
    bool whole_steps = false;
    std::array<plat::Color, kAxisColourCount> colours{};
};

// A tick handed from a generator to the tick list.
struct stTickPosition {
    int y = 0;
    double value = 0;
    plat::Color colour = 0;
};

// The row of the empty marker.
inline constexpr int kNoValueRow = static_cast<int>(0x80000000u);

// Lays the axis out beside graph rectangle r, W pixels wide (the settings'
// axis text width): rectangle, graph width and margins.
void set_AxisRect(stValueAxisState& axis, const plat::Rect& r, int text_width);
// The axis rectangle extended over the graph (where the cursor label follows
// the pointer); empty for a hidden axis.
plat::Rect axis_CursorZone(const stValueAxisState& axis);

// Row of a value (half: round the half pixel up); kNoValueRow for the empty
// marker and for logarithms of values not above 0.
int axis_ValueToRow(const stValueAxisState& axis, bool half, double value);
// Value of a row; the empty marker without a range.
double axis_RowToValue(const stValueAxisState& axis, int y);

// The divisor of labels of large values: 1 below a million, else 10 to the
// number of digits of |high| / 1000000 (3.5e7 -> 100).
int axis_UnitOf(double high);

// The step shared by the linear and percentage generators; 0 when the range
// or the axis gives no ticks.
double axis_TickStep(const stValueAxisState& axis);

// Tick generators; false when they make no ticks.
bool gen_LinearTicks(const stValueAxisState& axis, std::vector<stTickPosition>& out);
bool calc_PercentTicks(const stValueAxisState& axis, std::vector<stTickPosition>& out, double base);
bool gen_LogTicks(const stValueAxisState& axis, std::vector<stTickPosition>& out);

// The label of a tick value (value / unit, the multiplier tick "×n", "%" in
// percentage mode); empty while the axis has no decimals.
std::wstring axis_TickText(const stValueAxisState& axis, double value);
// The cursor label text of a value; base is the close of the first shown
// bar (percentage mode). Empty without decimals or for a zero base.
std::wstring axis_CursorText(const stValueAxisState& axis, double value, double base);

// The boxed cursor label of text extent (cx, cy) at row y, and the area to
// restore before the next label.
struct stLabelBox {
    plat::Rect box;
    plat::Rect restore;
    bool fits = false;  // lies within the axis vertically
};
stLabelBox axis_LabelBox(const stValueAxisState& axis, int cx, int cy, int y);

// Columns of the grid dots of one row: every third pixel across the graph.
std::vector<int> axis_GridDotColumns(const stValueAxisState& axis);
