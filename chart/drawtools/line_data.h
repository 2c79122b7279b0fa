#pragma once
// The record of one drawn line, its anchors, the block's coordinate mapping
// as a line sees it, and the store's group of lines of one block.
//
// Anchors are kept in chart units relative to a reference bar (anchor_ref):
// the x of an anchor counts bars back from that bar, so a line stays on its
// bars when new bars arrive. pixel_points are rebuilt from points whenever the
// mapping or the rectangle changes.
//
// Threads: UI thread only; the style defaults are process-wide and unlocked.

#include <cstdint>
#include <string>
#include <vector>

#include "feedgate/api/enums.h"
#include "ui/types.h"

// One anchor: x, y and two further doubles. In points/last_points/move_points
// the further doubles are zero; the reference anchor keeps the bar's time in
// the third and a copy of its value in the fourth.
struct CFeedport {
    double x = 0;
    double y = 0;
    double time = 0;
    double value2 = 0;
    friend bool operator==(const CFeedport&, const CFeedport&) = default;
};
static_assert(sizeof(CFeedport) == 32);

// One bar of a range as the block reports it (prices already divided by the
// goods' decimals); x is the bar's centre pixel, -1 when it is not shown.
struct st_Midas_data {
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double position = 0;
    int x = -1;
};

// The block's mapping: values at the top and bottom edges, bar positions at
// the right and left edges, number of bars. The rectangle is each line's own.
struct st_CoordMapping {
    double top_value = 0;
    double bottom_value = 0;
    double right_x = 0;
    double left_x = 0;
    double bar_count = 0;
    double spare1 = 0;
    double spare2 = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Equal on the five doubles that position a line; spares and rectangle are
// not compared.
bool is_SameMapping(const st_CoordMapping& a, const st_CoordMapping& b);

// The font as a line keeps it: only the height and the face are stored.
struct LineFont {
    int height = 12;
    std::wstring face = L"宋体";
    friend bool operator==(const LineFont&, const LineFont&) = default;
};

inline constexpr plat::Color kNoTextBackground = 0xFFFFFFFFu;

struct CLineData {
    CLineData();
    // Copies leave regression_data, midas_data and label empty (a new copy)
    // or unchanged (an assigned one): they are the block's per-paint results.
    CLineData(const CLineData& other);
    CLineData& operator=(const CLineData& other);
    CLineData(CLineData&&) = default;
    CLineData& operator=(CLineData&&) = default;

    std::int32_t type = 2;
    std::int32_t style = 0;
    plat::Color color = 0x0000FFFF;
    plat::Color control_point_color = 0x00FF00FF;
    std::int32_t line_width = 3;
    LineFont font;
    std::wstring text;
    plat::Color text_color = 0x0000FFFF;
    plat::Color text_bk_color = kNoTextBackground;
    plat::Rect draw_rect;
    bool visible = true;
    double bar_pixels = 0;
    std::int32_t draw_state = 0;
    std::vector<plat::Point> pixel_points;
    std::vector<CFeedport> points;
    std::vector<const plat::Point*> series_points;
    std::vector<st_Midas_data> regression_data;
    std::vector<st_Midas_data> midas_data;
    std::wstring label;
    std::int32_t label_segments[8] = {};
    std::vector<plat::Point> last_pixel_points;
    std::vector<CFeedport> last_points;
    std::vector<plat::Point> move_pixel_points;
    std::vector<CFeedport> move_points;
    std::vector<plat::Point> spare_pixel_points;
    CFeedport anchor_ref;

private:
    void copyKeptFields(const CLineData& other);
};

// The last applied style: every new record starts from these. A style applied
// to a text tool (types 20 and 65) sets the text defaults, any other the pen
// defaults.
struct LineStyleDefaults {
    std::int32_t style = 0;
    plat::Color color = 0x0000FFFF;
    std::int32_t line_width = 3;
    std::int32_t font_height = 12;
    plat::Color text_color = 0x0000FFFF;
    plat::Color text_bk_color = kNoTextBackground;
};
LineStyleDefaults& line_StyleDefaults();
void remember_StyleDefaults(const CLineData& applied);

// The lines of one block of one goods and period, as the store keeps them.
struct st_LineGroup {
    std::uint32_t goods_id = 0;
    eTimePeriod_T period = PERIOD_NONE;
    std::string block_name;
    std::vector<CLineData> lines;
};
