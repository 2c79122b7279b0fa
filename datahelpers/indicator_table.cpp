/*
 * Describes the built-in indicators as constant data: names, default parameters, input columns,
 * outputs, usage text and the kernel that computes them. CIndexFormula::Load searches the table by
 * name and copies the entry it finds. Kernels address parameters, inputs and outputs by position
 * alone, so the order inside an entry must match the indexes its kernel uses.
 */
#include "datahelpers/indicators.h"

namespace indicators {
namespace {

// For entries without a usage text; a real string, because Load measures it with wcslen.
constexpr const wchar_t* kNone = L"无";

// Usage texts: what each indicator measures and how it is read.
constexpr const wchar_t* kUsageMACD =
    L"MACD（指数平滑异同平均线）以快慢两条指数平滑均线的差值DIFF及其平滑线DEA衡量价格趋势的方向与力度。"
    L"用法：1.DIFF与DEA均在零轴之上并向上移动时为多头市场，在零轴之下并向下移动时为空头市场；"
    L"2.DIFF向上突破DEA为买入信号，向下跌破DEA为卖出信号；"
    L"3.MACD柱由负转正表示上涨动能增强，由正转负表示下跌动能增强；"
    L"4.价格创新高而DIFF未创新高为顶背离，价格创新低而DIFF未创新低为底背离。"
    L"参数SHORT、LONG为快慢均线周期，M为DEA的平滑周期。";
// N drives all three smoothing passes. A triple average going from 10 to 10.1 gives a TRIX of 1;
// the first bar has no predecessor and is missing.
constexpr const wchar_t* kUsageTRIX =
    L"TRIX（三重指数平滑平均线）对收盘价做三次指数平滑后取其变化率，滤去短期波动，显示中长期趋势。"
    L"用法：1.TRIX由下向上穿过TRMA为买入信号；2.TRIX由上向下穿过TRMA为卖出信号；"
    L"3.TRIX在零轴之上运行表示中期趋势向上，在零轴之下表示趋势向下；"
    L"4.价格与TRIX出现背离时应警惕趋势反转。参数N为平滑周期，M为TRMA的平均周期。";
// The deviation divides by N, not N - 1. A mean of 10 with deviation 0.5 and P 2 gives bands at 11
// and 9, missing before bar index N - 1.
constexpr const wchar_t* kUsageBOLL =
    L"BOLL（布林带）以N日均线为中轨，以中轨加减P倍标准差为上下轨，描述价格的波动区间。"
    L"用法：1.价格在中轨之上运行为强势，在中轨之下运行为弱势；"
    L"2.价格触及上轨后回落为短线卖出参考，触及下轨后回升为短线买入参考；"
    L"3.带宽收窄表示波动减小、行情可能即将选择方向，带宽扩大表示趋势正在展开；"
    L"4.价格沿上轨或下轨持续运行时，不宜逆势操作。";
// A smoothed rise of 3 against a smoothed absolute change of 4 gives 75; without any movement the
// value is missing.
constexpr const wchar_t* kUsageRSI =
    L"RSI（相对强弱指标）以一段时间内上涨幅度之和占总波动幅度的比例衡量买卖双方的力量对比。"
    L"用法：1.RSI在80以上为超买区，价格可能回落；在20以下为超卖区，价格可能反弹；"
    L"2.短期RSI上穿长期RSI为买入信号，下穿为卖出信号；"
    L"3.RSI在50附近表示多空平衡；4.价格创新高而RSI未创新高为顶背离，反之为底背离。"
    L"参数N1、N2、N3为三条RSI的计算周期。";
// J is 3K - 2D, so K 90 and D 60 give 150, which is how it leaves the range 0 to 100.
constexpr const wchar_t* kUsageKDJ =
    L"KDJ（随机指标）以当前收盘价在N日最高价与最低价之间的位置（RSV）为基础，经平滑得到K、D，再由K、D得到J。"
    L"用法：1.K、D在80以上为超买区，在20以下为超卖区；"
    L"2.K线向上穿过D线为买入信号，向下穿过D线为卖出信号；"
    L"3.J值大于100或小于0时表示价格处于极端状态，可能出现反转；"
    L"4.在超卖区形成的金叉与在超买区形成的死叉更为可靠。参数N为RSV周期，M1、M2为K、D的平滑周期。";
// N is the window of the movement sums; M is both the averaging period of ADX and the distance
// back to the second ADX value that ADXR averages in.
constexpr const wchar_t* kUsageDMI =
    L"DMI（趋向指标）由上升方向线PDI、下降方向线MDI、趋向平均值ADX及其评估值ADXR组成，判断趋势的方向与强弱。"
    L"用法：1.PDI上穿MDI为买入信号，MDI上穿PDI为卖出信号；"
    L"2.ADX持续上升表示趋势在加强，ADX下降表示趋势减弱或进入盘整；"
    L"3.ADX在20以下时方向线的交叉信号可靠性较低；4.ADX由高位拐头向下常预示行情即将反转。";
// A close of 11 over an average of 10 gives 10 percent.
constexpr const wchar_t* kUsageBIAS =
    L"BIAS（乖离率）表示收盘价偏离其移动平均线的百分比，反映价格偏离平均成本的程度。"
    L"用法：1.正乖离过大表示价格远高于均线，有回落的可能；负乖离过大表示价格远低于均线，有反弹的可能；"
    L"2.乖离率由负转正表示价格站上均线，由正转负表示跌破均线；"
    L"3.不同品种与不同周期的合理乖离范围不同，应结合历史数据判断。参数L1、L2、L3为三条均线的周期。";
// DDD is a plain price difference, not a percentage, so its size depends on the price level.
constexpr const wchar_t* kUsageDMA =
    L"DMA（平均线差）以短期均线与长期均线之差DDD及其平均值AMA研判趋势的变化。"
    L"用法：1.DDD向上穿过AMA为买入信号；2.DDD向下穿过AMA为卖出信号；"
    L"3.DDD与AMA在零轴之上运行表示短期均线位于长期均线之上，趋势偏强，在零轴之下则趋势偏弱；"
    L"4.DDD与价格走势背离时应注意反转。参数SHORT、LONG为两条均线周期，M为AMA的平均周期。";
// The kernel also shifts each average by its period / 2.5 + 1 bars, cut to an integer: 3, 5 and 9
// bars for the defaults 5, 10 and 20.
constexpr const wchar_t* kUsageCR =
    L"CR（能量指标）以前一日的中间价为基准，比较N日内多方力量与空方力量之和，衡量价格的动能。"
    L"用法：1.CR在150以上为超买，价格可能回落；在40以下为超卖，价格可能反弹；"
    L"2.CR由低位向上穿过MA1、MA2、MA3时为买入参考，由高位向下跌破各均线时为卖出参考；"
    L"3.CR与价格同步创新高时趋势可延续，出现背离时应警惕反转。参数N为计算周期，M1、M2、M3为三条均线的周期。";
// 30 rising and 20 falling members count as 10 for the bar before averaging.
constexpr const wchar_t* kUsageOBOS =
    L"OBOS（超买超卖指标）以指数成分股中上涨家数与下跌家数之差的移动平均衡量整个市场的冷热程度，仅适用于大盘指数。"
    L"用法：1.OBOS大于零且持续上升表示市场处于强势；小于零且持续下降表示市场处于弱势；"
    L"2.OBOS过高表示市场超买，过低表示市场超卖，均可能出现反转；"
    L"3.指数创新高而OBOS未创新高为顶背离。参数N为平均周期。";
// 9 rising closes in 12 bars give 75. The first N bars are missing, since each comparison needs
// the close before it.
constexpr const wchar_t* kUsagePSY =
    L"PSY（心理线）统计N日内收盘价上涨的天数占N日的百分比，反映投资者的心理倾向。"
    L"用法：1.PSY在75以上为超买，投资者过于乐观，价格可能回落；在25以下为超卖，价格可能反弹；"
    L"2.PSY在25至75之间表示多空力量均衡；"
    L"3.PSY连续出现两次以上的低点为买入参考，连续出现两次以上的高点为卖出参考。参数N为统计周期。";
// The kernel stops at the first period of 0: with 5, 10, 0, 30, 60 only two lines are computed and
// the others stay missing.
constexpr const wchar_t* kUsageMA =
    L"MA（均线）为收盘价在一段时间内的简单算术平均，反映该时段内的平均持仓成本与趋势方向。"
    L"用法：1.价格由下向上突破均线为买入参考，由上向下跌破均线为卖出参考；"
    L"2.短期均线上穿长期均线形成金叉为买入信号，下穿形成死叉为卖出信号；"
    L"3.多条均线由短到长自上而下排列为多头排列，反之为空头排列。参数为各条均线的周期，为0时不计算该线。";
// The factor starts at 0.02, grows by 0.02 a bar up to 0.2 and restarts on a reversal. From SAR 10
// with an extreme of 11, the first step gives 10.02.
constexpr const wchar_t* kUsageSAR =
    L"SAR（抛物转向）在每根K线上给出一个止损价位，随价格运动与时间推移以加速因子逐步逼近价格，价格触及该价位时趋势反转。"
    L"用法：1.价格向上突破SAR为买入信号，此后SAR位于价格下方并逐日上移；"
    L"2.价格向下跌破SAR为卖出信号，此后SAR位于价格上方并逐日下移；"
    L"3.SAR可作为持仓的止损位置。参数N为计算初始极值的周期。";

// Each count stands before its list and bounds the loops in Load, so both must change together.
// New entries belong at the end to keep the existing numbers. An output with an empty name is
// still an array its kernel fills, such as the 0, 1 or 2 per bar that MAVOL derives from open and
// close.
const Definition kTable[kCount] = {
    {L"MACD", L"指数平滑异同平均线", 0, 3, {{L"SHORT", 12}, {L"LONG", 26}, {L"M", 9}}, 1, {40}, 3,
     {{L"DIFF", 1}, {L"DEA", 1}, {L"MACD", 4}}, kUsageMACD, MACD},
    {L"TRIX", L"三重指数平滑平均线", 0, 2, {{L"N", 12}, {L"M", 20}}, 1, {40}, 2, {{L"TRIX", 1}, {L"TRMA", 1}},
     kUsageTRIX, TRIX},
    {L"BOLL", L"布林带", 0, 2, {{L"N", 20}, {L"P", 2}}, 1, {40}, 3, {{L"MID", 1}, {L"UPPER", 1}, {L"LOWER", 1}},
     kUsageBOLL, BOLL},
    {L"RSI", L"相对强弱指标", 0, 3, {{L"N1", 6}, {L"N2", 12}, {L"N3", 24}}, 1, {40}, 3,
     {{L"RSI1", 1}, {L"RSI2", 1}, {L"RSI3", 1}}, kUsageRSI, RSI},
    {L"KDJ", L"随机指标", 0, 3, {{L"N", 9}, {L"M1", 3}, {L"M2", 3}}, 3, {40, 37, 38}, 3,
     {{L"K", 1}, {L"D", 1}, {L"J", 1}}, kUsageKDJ, KDJ},
    {L"DMI", L"趋向指标(标准)", 0, 2, {{L"N", 14}, {L"M", 6}}, 3, {40, 37, 38}, 4,
     {{L"PDI", 1}, {L"MDI", 1}, {L"ADX", 1}, {L"ADXR", 1}}, kUsageDMI, DMI},
    {L"BIAS", L"乖离率", 0, 3, {{L"L1", 6}, {L"L2", 12}, {L"L3", 24}}, 1, {40}, 3,
     {{L"BIAS1", 1}, {L"BIAS2", 1}, {L"BIAS3", 1}}, kUsageBIAS, BIAS},
    {L"DMA", L"平均线差", 0, 3, {{L"SHORT", 10}, {L"LONG", 50}, {L"M", 10}}, 1, {40}, 2,
     {{L"DDD", 1}, {L"AMA", 1}}, kUsageDMA, DMA},
    {L"CR", L"CR能量指标", 0, 4, {{L"N", 26}, {L"M1", 5}, {L"M2", 10}, {L"M3", 20}}, 3, {40, 37, 38}, 4,
     {{L"CR", 1}, {L"MA1", 1}, {L"MA2", 1}, {L"MA3", 1}}, kUsageCR, CR},
    {L"OBOS", L"超买超卖", 0, 1, {{L"N", 10}}, 2, {105, 106}, 2, {{L"OBOS", 1}, {L"", 7}}, kUsageOBOS, OBOS},
    {L"PSY", L"心理线", 0, 1, {{L"N", 12}}, 1, {40}, 1, {{L"PSY", 1}}, kUsagePSY, PSY},
    {L"MA", L"均线", 1, 5, {{L"MA5", 5}, {L"MA10", 10}, {L"MA20", 20}, {L"MA30", 30}, {L"MA60", 60}}, 1, {40}, 5,
     {{L"MA5", 1}, {L"MA10", 1}, {L"MA20", 1}, {L"MA30", 1}, {L"MA60", 1}}, kUsageMA, MA},
    {L"MAVOL", L"成交量均线", 2, 2, {{L"MA5", 5}, {L"MA10", 10}}, 3, {42, 40, 36}, 4,
     {{L"VOL", 5}, {L"", 0}, {L"MAVOL1", 1}, {L"MAVOL2", 1}}, kNone, MAVOL},
    {L"AVGVOL", L"均价成交量", 3, 0, {}, 4, {42, 40, 34, 43}, 3, {{L"VOL", 5}, {L"", 0}, {L"AVG", 0}}, kNone,
     AVGVOL},
    {L"VOLRATE", L"量比", 3, 0, {}, 3, {42, 99, 373}, 1, {{L"VOLRATE", 1}}, kNone, VOLRATE},
    {L"SAR", L"抛物转向", 0, 1, {{L"N", 10}}, 4, {40, 37, 38, 34}, 2, {{L"SAR", 11}, {L"", 0}}, kUsageSAR, SAR},
};

}  // namespace

// The array is static, so the pointer stays valid for the whole run; callers bound their loop with
// kCount.
const Definition* Table() { return kTable; }

}  // namespace indicators
