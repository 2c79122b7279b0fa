#pragma once
// The series of an indicator view: one record per kept formula output with
// its points in pixels, the placement of rows and columns, the hit test and
// the status text of a failed run. Headless; the view fills the records
// from the formula results and paints them (series_painter.h).

#include <cstdint>
#include <string>
#include <vector>

#include "basic_view.h"

// Line styles of plain outputs.
enum eSeriesStyle : int {
    SERIES_LINE = 1,
    SERIES_STICK = 2,
    SERIES_COLORSTICK = 3,
    SERIES_VOLSTICK = 4,
    SERIES_LINESTICK = 5,
    SERIES_CROSSDOT = 6,
    SERIES_CIRCLEDOT = 7,
    SERIES_POINTDOT = 8,
    SERIES_LINEDASH = 9,
    SERIES_LINEDOT = 10,
    SERIES_LINEDASHDOT = 11,
};

// Bar directions of the "Flags" series.
inline constexpr int kFlagFlat = 0;
inline constexpr int kFlagFalling = 1;
inline constexpr int kFlagRising = 2;

struct stSeriesPoint {
    double value = kEmptyDouble;  // the empty marker: the bar has no value
    int direction = kFlagFlat;
    int x = 0;
    int y = -1;  // negative: no row
    int mark = 0;                       // condition marks: 0 none, 1 red, 2 green
    double trade_price = kEmptyDouble;  // trading systems: the price the signal trades at
    int trade_x = 0;
    int trade_y = -1;
    // Drawing functions: the condition, two anchors, integer parameters, a
    // width factor and a text.
    bool condition = false;
    plat::Point anchor1{0, -1};
    plat::Point anchor2{0, -1};
    int param = 0;
    int param2 = 0;
    int param3 = 0;
    double factor = 0;
    std::wstring text;
};

struct stSeriesItem {
    std::wstring name;
    int style = SERIES_LINE;
    int shift = 0;
    int width = 1;
    plat::Color colour = 0;
    bool drawing = false;
    int drawing_kind = 0;
    std::vector<stSeriesPoint> points;
    int formula_kind = 0;  // 0 indicator, 1 condition selection, 2 trading system, 3 colour K-line
    int signal = 0;
    int trade_price_rule = 0;
};

// The pen width of a formula output's signed width byte: LINETHICKn (2n)
// gives 2n - 1, no word (0) one pixel, LINETHICK0 (-2) stays negative.
int series_Width(int width_byte);

// Rows of every point (place_Series): no value -> -1; one-value range -> the
// middle row; else linear or logarithmic with the half-pixel bias. Nothing
// when the range is not usable.
void place_SeriesRows(std::vector<stSeriesItem>& series, const stViewMapping& m, bool half);
// Columns of one series' points that have a row: the bar middles from the
// area's left, moved right by the series' shift. A trade price of a rule
// trading on the next bar stands one bar further right.
void place_SeriesColumns(stSeriesItem& series, const stViewMapping& m);

// Trading-system signals by output name: 0 ENTERLONG, 1 EXITLONG,
// 2 ENTERSHORT, 3 EXITSHORT; -1 for any other name.
int trade_Signal(const std::wstring& name);
// True for the trade price rules 5..9, which trade on the bar after the signal.
inline bool trades_NextBar(int rule) { return rule >= 5 && rule <= 9; }
// The price of a trade price rule from a bar's open, high, low and close.
double trade_RulePrice(int rule, double open, double high, double low, double close);

// The bar under x (from the area's left) and the series hit there; -1 when
// none. With bar_only the bar alone is answered (limited to the last bar).
int hit_SeriesAt(const std::vector<stSeriesItem>& series, const stViewMapping& m, int shown_count, int x, int y,
                 bool bar_only, int& series_number);

// The status text of a run code: empty for 0, the indicator name with
// "指标," and the reason for the known codes, else the engine's error text.
std::wstring make_StatusText(const std::wstring& indicator, int code, const std::wstring& error_text);
