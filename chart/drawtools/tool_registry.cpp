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
    {1,  "CSegmentLine",            2, L"线段",         false, 0, 0, nullptr, make_SegmentLine},
    {2,  "CStraightLine",           2, L"直线",         false, 0, 0, nullptr, make_StraightLine},
    {3,  "CArrowLine",              2, L"箭头",         false, 0, 0, nullptr, make_ArrowLine},
    {4,  "CRayLine",                2, L"射线",         false, 0, 0, nullptr, make_RayLine},
    {5,  "CParallelLine",           3, L"平行直线",     false, 0, 0, nullptr, make_ParallelLine},
    {6,  "CHorizonLine",            1, L"水平线",       false, 0, 0, nullptr, make_HorizonLine},
    {7,  "CArcLine",                2, L"圆弧线",       false, 0, 0, nullptr, make_ArcLine},
    {8,  "CEllipseLine",            2, L"圆或椭圆",     false, 0, 0, nullptr, make_EllipseLine},
    {9,  "CWaveChi",                3, L"波浪尺",       false, 0, 0, nullptr, make_WaveChi},
    {10, "CPercentLine",            2, L"黄金分割线",   false, 10, 0, nullptr, make_PercentLine},
    {11, "CPercentLine",            2, L"百分比线",     false, 11, 0, nullptr, make_PercentLine},
    {12, "CPeriodLine",             2, L"等周期线",     false, 0, 0, nullptr, make_PeriodLine},
    {13, "CFabonacciPeriodLine",    1, L"斐波拉契周期线", false, 0, 0, nullptr, make_FabonacciPeriodLine},
    {14, "CSpeedDownLine",          2, L"速阻线",       false, 0, 0, nullptr, make_SpeedDownLine},
    {15, "CPercentLine",            2, L"波段线",       false, 15, 0, nullptr, make_PercentLine},
    {16, "CRangeRuler",             2, L"幅度尺",       false, 0, 0, nullptr, make_RangeRuler},
    {17, "CPricePathLine",          3, L"价格通道线",   false, 0, 0, nullptr, make_PricePathLine},
    {18, "CLinearRecusive",         2, L"线性回归",     false, 0, 0, nullptr, make_LinearRecusive},
    {19, "CLinearRecusiveBelt",     6, L"线性回归带",   false, 0, 0, nullptr, make_LinearRecusiveBelt},
    {20, "CTextComment",            1, L"文字标注",     false, 0, 0, nullptr, make_TextComment},
    {21, "CRectangleLine",          2, L"矩形",         false, 0, 0, nullptr, make_RectangleLine},
    {22, "CImgLine",                1, L"上涨标记",     false, 0, 0, "pic/arrow-red.png", make_ImgLine},
    {23, "CImgLine",                1, L"下跌标记",     false, 0, 0, "pic/arrow-green.png", make_ImgLine},
    {24, "CVerticalLine",           1, L"垂直线",       false, 0, 0, nullptr, make_VerticalLine},
    {25, "C3LX",                    4, L"三浪线",       false, 0, 0, nullptr, make_3LX},
    {26, "C5LX",                    6, L"五浪线",       false, 0, 0, nullptr, make_5LX},
    {27, "C8LX",                    9, L"八浪线",       false, 0, 0, nullptr, make_8LX},
    {28, "CTouJianXing",            7, L"头肩形",       false, 0, 0, nullptr, make_TouJianXing},
    {29, "CMtouWdi",                5, L"M头W底线",     false, 0, 0, nullptr, make_MtouWdi},
    {30, "CTouchingGold",           2, L"点石成金线",   true, 0, 0, nullptr, make_TouchingGold},
    {31, "CGoldSeparateA",          2, L"黄金分割A",    true, 0, 0, nullptr, make_GoldSeparateA},
    {32, "CGoldSeparateB",          2, L"黄金分割B",    true, 0, 0, nullptr, make_GoldSeparateB},
    {33, "CFreeScale",              2, L"自由比例",     true, 0, 0, nullptr, make_FreeScale},
    {34, "CTransitionChi",          2, L"转折尺",       false, 0, 0, nullptr, make_TransitionChi},
    {35, "CMeasureTarget",          2, L"量度目标",     true, 1.0, 2.0, nullptr, make_MeasureTarget},
    {36, "CSolutionPoint",          2, L"解消点",       false, 0, 0, nullptr, make_SolutionPoint},
    {37, "CAreaRatio",              4, L"面积比例",     false, 0, 0, nullptr, make_AreaRatio},
    {38, "CFreeFabonacciLine",      3, L"自由费氏线",   true, 0, 0, nullptr, make_FreeFabonacciLine},
    {39, "CFibonacciTime",          2, L"费波纳契时间", true, 0, 0, nullptr, make_FibonacciTime},
    {40, "CFreePeriod",             1, L"自由周期",     true, 0, 0, nullptr, make_FreePeriod},
    {41, "CTimeChi",                2, L"时间尺",       false, 10, 0, nullptr, make_TimeChi},
    {42, "CPeriodChi",              3, L"周期尺",       true, 0, 0, nullptr, make_PeriodChi},
    {43, "CSymmetricLine",          2, L"对称线",       false, 0, 0, nullptr, make_SymmetricLine},
    {44, "CSymmetricAngleLine",     2, L"对称角度线",   false, 0, 0, nullptr, make_SymmetricAngleLine},
    {45, "CGannAngleLine",          2, L"江恩角度线",   false, 0, 0, nullptr, make_GannAngleLine},
    {46, "CGannBox",                2, L"江恩箱",       false, 0, 0, nullptr, make_GannBox},
    {47, "CRecusive_Path",          6, L"回归通道",     false, 0, 0, nullptr, make_RecusivePath},
    {48, "CStandard_Diff_Path",     6, L"标准差通道",   false, 0, 0, nullptr, make_StandardDiffPath},
    {49, "CAscend_Descend_Path",    2, L"上升通道",     true, 1, 0, nullptr, make_AscendDescendPath},
    {50, "CAscend_Descend_Path",    2, L"下降通道",     true, 0, 0, nullptr, make_AscendDescendPath},
    {51, "CAndrewFork",             3, L"安德鲁音叉线", false, 0, 0, nullptr, make_AndrewFork},
    {52, "CMultiplePath",           3, L"多通道线",     false, 0, 0, nullptr, make_MultiplePath},
    {53, "CFenceLine",              3, L"栅形线",       false, 0, 0, nullptr, make_FenceLine},
    {54, "CGannGrid",               2, L"江恩网格",     false, 0, 0, nullptr, make_GannGrid},
    {55, "CSpaceTimeRectangleLine", 2, L"时空矩形",     false, 0, 0, nullptr, make_SpaceTimeRectangleLine},
    {56, "CBoxLine",                2, L"箱体线",       false, 0, 0, nullptr, make_BoxLine},
    {57, "CTriangle",               3, L"三角形",       false, 0, 0, nullptr, make_Triangle},
    {58, "CParallelogram",          3, L"平行四边形",   false, 0, 0, nullptr, make_Parallelogram},
    {59, "CFibonacciCircle",        2, L"费波纳契圆",   false, 0, 0, nullptr, make_FibonacciCircle},
    {60, "CMultipleArc",            2, L"多圆弧",       false, 0, 0, nullptr, make_MultipleArc},
    {61, "CParabola",               2, L"抛物线",       true, 0, 0, nullptr, make_Parabola},
    {62, "CParabola3",              3, L"三点曲线",     false, 0, 0, nullptr, make_Parabola3},
    {63, "CSinusoidal",             2, L"正弦线",       false, 0, 0, nullptr, make_Sinusoidal},
    {64, "CLogarithmScrew",         2, L"对数螺旋线",   false, 0, 0, nullptr, make_LogarithmScrew},
    {65, "CSignComment",            1, L"符号",         false, 0, 0, nullptr, make_SignComment},
    {66, "CPriceLabel",             2, L"价格签条",     true, 0, 0, nullptr, make_PriceLabel},
}};
// clang-format on

}  // namespace

std::span<const ToolSpec> tool_Specs() { return kTools; }

const ToolSpec* tool_Spec(int type) {
    if (type < 1 || type > kToolTypeCount) return nullptr;
    return &kTools[static_cast<std::size_t>(type - 1)];
}

int count_Anchors(int type) {
    const ToolSpec* spec = tool_Spec(type);
    return spec ? spec->anchors : 0;
}

std::unique_ptr<CDrawLineFuncs> create_Tool(int type, CDrawLine* owner) {
    const ToolSpec* spec = tool_Spec(type);
    if (!spec || !spec->make) return nullptr;
    std::unique_ptr<CDrawLineFuncs> tool = spec->make(*spec);
    if (tool && spec->owns_line) tool->owner = owner;
    return tool;
}

std::wstring tool_BarText(int type) {
    const ToolSpec* spec = tool_Spec(type);
    return spec ? spec->bar_text : L"";
}

std::wstring get_ToolName(int type) { return type <= 23 ? tool_BarText(type) : std::wstring(); }
