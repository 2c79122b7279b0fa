/*
 * Looks up the fixed properties of a drawing tool by its type number and builds the tool object
 * from them. Every query goes through tool_Spec, which takes the row at position type - 1, so the
 * rows must stay in type order without gaps. create_Tool hands the row it found to that row's
 * maker and then, for tools that need it, attaches the owning line. A new tool needs its header
 * included here, because make_Tool constructs the class and so must see its full definition, and a
 * new row at the end together with a larger kToolTypeCount.
 */
#include "tool_registry.h"

#include <array>

#include "channels.h"
#include "curves.h"
#include "draw_line_funcs.h"
#include "gann.h"
#include "measuring.h"
#include "ratio_lines.h"
#include "regression.h"
#include "rulers.h"
#include "shapes.h"
#include "straight_lines.h"
#include "text_notes.h"
#include "time_cycles.h"
#include "wave_patterns.h"

namespace {

using namespace drawtools;

// clang-format off
const std::array<ToolSpec, kToolTypeCount> kTools = {{
    {1,  "CSegmentLine",            2, L"线段",         false, 0, 0, nullptr, make_Tool<CSegmentLine>},
    {2,  "CStraightLine",           2, L"直线",         false, 0, 0, nullptr, make_Tool<CStraightLine>},
    {3,  "CArrowLine",              2, L"箭头",         false, 0, 0, nullptr, make_Tool<CArrowLine>},
    {4,  "CRayLine",                2, L"射线",         false, 0, 0, nullptr, make_Tool<CRayLine>},
    {5,  "CParallelLine",           3, L"平行直线",     false, 0, 0, nullptr, make_Tool<CParallelLine>},
    {6,  "CHorizonLine",            1, L"水平线",       false, 0, 0, nullptr, make_Tool<CHorizonLine>},
    {7,  "CArcLine",                2, L"圆弧线",       false, 0, 0, nullptr, make_Tool<CArcLine>},
    {8,  "CEllipseLine",            2, L"圆或椭圆",     false, 0, 0, nullptr, make_Tool<CEllipseLine>},
    {9,  "CWaveChi",                3, L"波浪尺",       false, 0, 0, nullptr, make_Tool<CWaveChi>},
    {10, "CPercentLine",            2, L"黄金分割线",   false, 10, 0, nullptr, make_PercentLine},
    {11, "CPercentLine",            2, L"百分比线",     false, 11, 0, nullptr, make_PercentLine},
    {12, "CPeriodLine",             2, L"等周期线",     false, 0, 0, nullptr, make_Tool<CPeriodLine>},
    {13, "CFabonacciPeriodLine",    1, L"斐波拉契周期线", false, 0, 0, nullptr, make_Tool<CFabonacciPeriodLine>},
    {14, "CSpeedDownLine",          2, L"速阻线",       false, 0, 0, nullptr, make_Tool<CSpeedDownLine>},
    {15, "CPercentLine",            2, L"波段线",       false, 15, 0, nullptr, make_PercentLine},
    {16, "CRangeRuler",             2, L"幅度尺",       false, 0, 0, nullptr, make_Tool<CRangeRuler>},
    {17, "CPricePathLine",          3, L"价格通道线",   false, 0, 0, nullptr, make_Tool<CPricePathLine>},
    {18, "CLinearRecusive",         2, L"线性回归",     false, 0, 0, nullptr, make_Tool<CLinearRecusive>},
    {19, "CLinearRecusiveBelt",     6, L"线性回归带",   false, 0, 0, nullptr, make_Tool<CLinearRecusiveBelt>},
    {20, "CTextComment",            1, L"文字标注",     false, 0, 0, nullptr, make_Tool<CTextComment>},
    {21, "CRectangleLine",          2, L"矩形",         false, 0, 0, nullptr, make_Tool<CRectangleLine>},
    {22, "CImgLine",                1, L"上涨标记",     false, 0, 0, "pic/arrow-red.png", make_ImgLine},
    {23, "CImgLine",                1, L"下跌标记",     false, 0, 0, "pic/arrow-green.png", make_ImgLine},
    {24, "CVerticalLine",           1, L"垂直线",       false, 0, 0, nullptr, make_Tool<CVerticalLine>},
    {25, "C3LX",                    4, L"三浪线",       false, 0, 0, nullptr, make_Tool<C3LX>},
    {26, "C5LX",                    6, L"五浪线",       false, 0, 0, nullptr, make_Tool<C5LX>},
    {27, "C8LX",                    9, L"八浪线",       false, 0, 0, nullptr, make_Tool<C8LX>},
    {28, "CTouJianXing",            7, L"头肩形",       false, 0, 0, nullptr, make_Tool<CTouJianXing>},
    {29, "CMtouWdi",                5, L"M头W底线",     false, 0, 0, nullptr, make_Tool<CMtouWdi>},
    {30, "CTouchingGold",           2, L"点石成金线",   true, 0, 0, nullptr, make_Tool<CTouchingGold>},
    {31, "CGoldSeparateA",          2, L"黄金分割A",    true, 0, 0, nullptr, make_Tool<CGoldSeparateA>},
    {32, "CGoldSeparateB",          2, L"黄金分割B",    true, 0, 0, nullptr, make_Tool<CGoldSeparateB>},
    {33, "CFreeScale",              2, L"自由比例",     true, 0, 0, nullptr, make_Tool<CFreeScale>},
    {34, "CTransitionChi",          2, L"转折尺",       false, 0, 0, nullptr, make_Tool<CTransitionChi>},
    {35, "CMeasureTarget",          2, L"量度目标",     true, 1.0, 2.0, nullptr, make_Tool<CMeasureTarget>},
    {36, "CSolutionPoint",          2, L"解消点",       false, 0, 0, nullptr, make_Tool<CSolutionPoint>},
    {37, "CAreaRatio",              4, L"面积比例",     false, 0, 0, nullptr, make_Tool<CAreaRatio>},
    {38, "CFreeFabonacciLine",      3, L"自由费氏线",   true, 0, 0, nullptr, make_Tool<CFreeFabonacciLine>},
    {39, "CFibonacciTime",          2, L"费波纳契时间", true, 0, 0, nullptr, make_Tool<CFibonacciTime>},
    {40, "CFreePeriod",             1, L"自由周期",     true, 0, 0, nullptr, make_Tool<CFreePeriod>},
    {41, "CTimeChi",                2, L"时间尺",       false, 10, 0, nullptr, make_TimeChi},
    {42, "CPeriodChi",              3, L"周期尺",       true, 0, 0, nullptr, make_Tool<CPeriodChi>},
    {43, "CSymmetricLine",          2, L"对称线",       false, 0, 0, nullptr, make_Tool<CSymmetricLine>},
    {44, "CSymmetricAngleLine",     2, L"对称角度线",   false, 0, 0, nullptr, make_Tool<CSymmetricAngleLine>},
    {45, "CGannAngleLine",          2, L"江恩角度线",   false, 0, 0, nullptr, make_Tool<CGannAngleLine>},
    {46, "CGannBox",                2, L"江恩箱",       false, 0, 0, nullptr, make_Tool<CGannBox>},
    {47, "CRecusive_Path",          6, L"回归通道",     false, 0, 0, nullptr, make_Tool<CRecusive_Path>},
    {48, "CStandard_Diff_Path",     6, L"标准差通道",   false, 0, 0, nullptr, make_Tool<CStandard_Diff_Path>},
    {49, "CAscend_Descend_Path",    2, L"上升通道",     true, 1, 0, nullptr, make_AscendDescendPath},
    {50, "CAscend_Descend_Path",    2, L"下降通道",     true, 0, 0, nullptr, make_AscendDescendPath},
    {51, "CAndrewFork",             3, L"安德鲁音叉线", false, 0, 0, nullptr, make_Tool<CAndrewFork>},
    {52, "CMultiplePath",           3, L"多通道线",     false, 0, 0, nullptr, make_Tool<CMultiplePath>},
    {53, "CFenceLine",              3, L"栅形线",       false, 0, 0, nullptr, make_Tool<CFenceLine>},
    {54, "CGannGrid",               2, L"江恩网格",     false, 0, 0, nullptr, make_Tool<CGannGrid>},
    {55, "CSpaceTimeRectangleLine", 2, L"时空矩形",     false, 0, 0, nullptr, make_Tool<CSpaceTimeRectangleLine>},
    {56, "CBoxLine",                2, L"箱体线",       false, 0, 0, nullptr, make_Tool<CBoxLine>},
    {57, "CTriangle",               3, L"三角形",       false, 0, 0, nullptr, make_Tool<CTriangle>},
    {58, "CParallelogram",          3, L"平行四边形",   false, 0, 0, nullptr, make_Tool<CParallelogram>},
    {59, "CFibonacciCircle",        2, L"费波纳契圆",   false, 0, 0, nullptr, make_Tool<CFibonacciCircle>},
    {60, "CMultipleArc",            2, L"多圆弧",       false, 0, 0, nullptr, make_Tool<CMultipleArc>},
    {61, "CParabola",               2, L"抛物线",       true, 0, 0, nullptr, make_Tool<CParabola>},
    {62, "CParabola3",              3, L"三点曲线",     false, 0, 0, nullptr, make_Tool<CParabola3>},
    {63, "CSinusoidal",             2, L"正弦线",       false, 0, 0, nullptr, make_Tool<CSinusoidal>},
    {64, "CLogarithmScrew",         2, L"对数螺旋线",   false, 0, 0, nullptr, make_Tool<CLogarithmScrew>},
    {65, "CSignComment",            1, L"符号",         false, 0, 0, nullptr, make_Tool<CSignComment>},
    {66, "CPriceLabel",             2, L"价格签条",     true, 0, 0, nullptr, make_Tool<CPriceLabel>},
}};
// clang-format on

}  // namespace

// The span is a view of a constant table that lives as long as the program, so callers may keep it
// and have nothing to free. Element i describes type i + 1. If kToolTypeCount grows without a
// matching row, the array still compiles and ends in a zeroed row with null text and a null maker;
// a surplus row is a compile error.
std::span<const ToolSpec> tool_Specs() { return kTools; }

// Finds the row by position and does not compare its type field, so a row out of place would
// silently describe another tool. The pointer refers to the static table and must not be deleted.
const ToolSpec* tool_Spec(int type) {
    // The range test has to come before the subtraction: type 0 would give -1, which becomes a
    // huge index once converted to size_t.
    if (type < 1 || type > kToolTypeCount) return nullptr;
    // Type 24 reads index 23, the CVerticalLine row, and type 66 reads index 65, the last one.
    return &kTools[static_cast<std::size_t>(type - 1)];
}

// Each row asks for at least one anchor, so 0 can only mean an unknown type. The numbers have to
// agree with what the tool classes demand: type 28 gives 7 here, and CTouJianXing passes the same
// 7 to CWavePattern.
int count_Anchors(int type) {
    const ToolSpec* spec = tool_Spec(type);
    return spec ? spec->anchors : 0;
}

// The caller becomes the sole owner of the returned object, and each call builds a new one, so
// state held in a tool, such as the last label of CSymmetricLine, is not shared between lines.
std::unique_ptr<CDrawLineFuncs> create_Tool(int type, CDrawLine* owner) {
    const ToolSpec* spec = tool_Spec(type);
    // All present rows have a maker; the second test covers a row added before its class exists.
    if (!spec || !spec->make) return nullptr;
    // The maker gets the whole row because several types can share one. Types 10, 11 and 15 all
    // use make_PercentLine and differ in arg1, which holds their own type number; makers from
    // make_Tool ignore the row.
    std::unique_ptr<CDrawLineFuncs> tool = spec->make(*spec);
    // The owner arrives only after construction, so a tool's constructor cannot use it. It is
    // passed on unchecked, null included, and just for rows with owns_line set; types 38 to 40 are
    // among them, as they snap their columns through it.
    if (tool && spec->owns_line) tool->owner = owner;
    return tool;
}

// Copies the text into a new string. A row's bar_text must not be null, even for a tool without a
// caption, because building a std::wstring from a null pointer is undefined; use an empty literal
// instead.
std::wstring tool_BarText(int type) {
    const ToolSpec* spec = tool_Spec(type);
    return spec ? spec->bar_text : L"";
}

// The limit is on the type, not on whether a text exists: type 23 returns its caption, while type
// 24 returns an empty string although its row has one. Zero and negative types pass the comparison
// but come back empty from tool_BarText.
std::wstring get_ToolName(int type) { return type <= 23 ? tool_BarText(type) : std::wstring(); }
