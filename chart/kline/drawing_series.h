#pragma once
// The drawing functions of indicator formulas (DRAWICON, STICKLINE,
// DRAWTEXT, FILLRGN, KLINE, PLAYSOUND and the others): the points of a
// drawing output built from its drawing record, their columns, and the
// painters of each kind.

#include <filesystem>
#include <string>

#include "indicator_series.h"
#include "ui/canvas.h"
#include "ui/image.h"

class CFncDrawItem;

// Drawing kinds.
enum eDrawKind : int {
    DRAW_ICON = 1,
    DRAW_LINE = 2,
    DRAW_POLYLINE = 3,
    DRAW_STICKLINE = 4,
    DRAW_TEXT = 5,
    DRAW_TEXTEX = 6,
    DRAW_PLAYSOUND = 10,
    DRAW_YITEXT = 11,
    DRAW_NUMBER = 12,
    DRAW_VERTLINE = 13,
    DRAW_PARTLINE = 14,
    DRAW_FILLRGN = 15,
    DRAW_EXPLAIN = 16,
    DRAW_EXPLAINEX = 17,
    DRAW_EXPLAINICON = 18,
    DRAW_KLINE = 19,
    DRAW_GBK = 20,
    DRAW_BKBMP = 21,
    DRAW_SL = 22,
    DRAW_STICKLINEUD = 25,
    DRAW_STICKLINEEX = 26,
    DRAW_PLANELINEEX = 27,
    DRAW_FILLRGNEX = 28,
};

// What a drawing build reads besides the record: the shown bars, the
// mapping of the moment and the K-line closes (KLINE directions).
struct stDrawContext {
    int first = 0;
    int last = -1;
    stViewMapping mapping;
};

// The DRAWYITEXT text of a code: a hexagram name when `type` is not 0,
// else a stem-branch name; empty for a code without a name.
std::wstring format_YiText(double code, int type);

// Fills the points of a drawing output; false when the kind draws nothing.
bool build_DrawSeries(const CFncDrawItem& record, const stDrawContext& ctx, stSeriesItem& series);
// Columns of a drawing series' anchors before a paint.
void place_DrawColumns(stSeriesItem& series, const stViewMapping& m);

// A file a formula names (DRAWBKBMP pictures, PLAYSOUND sounds) inside
// `folder`: the name must be a relative path without ".." parts or a drive;
// `extension` is added when the last part has none. Empty when the name is
// refused or the file does not exist.
std::filesystem::path formula_ResourceFile(const std::filesystem::path& folder, const std::wstring& name,
                                           const wchar_t* extension);
// The text of DRAWNUMBER: the number with `precision` decimals, at most 127
// characters.
std::wstring format_DrawNumber(double number, int precision);

struct stDrawPaint {
    plat::Rect area;
    float body = 0;
    int gap = 0;
    plat::Color rise = 0, fall = 0, flat = 0;
    bool solid_rise = false, solid_fall = true;
    plat::Font font;
    const plat::Image* icons = nullptr;    // the DRAWICON strip
    std::filesystem::path resource_folder;  // formula_Icon
};

// Paints one drawing series by its kind.
void paint_DrawSeries(plat::Canvas& dc, const stSeriesItem& series, const stDrawPaint& ctx);
