/*
 * Holds the table of built-in words and answers lookups by id, by word and by row index. On first
 * use the constant rows are copied into parallel vectors for export, signatures and handlers, and
 * an id index is built beside them. One row index is valid across all three vectors, which is how
 * a lexer word leads to an id, the id to a signature for the parser, and the id to a bound
 * handler. Help-only entries share one id and stay out of both lookups. Apart from the handlers,
 * nothing here changes the tables after they are built.
 */
#include "quantcore/language/function_table.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace quantcore {
namespace {

// One source row of the table, filled by position in kRows, so a new field must be added at the
// matching place in each row. The constructor of Tables splits it: the descriptive fields go to
// the exported entry, the last two to the signature.
struct FunctionRow {
    // Number under which the parser emits a call and a handler is bound. It must be unique except
    // for the help-only value, which many rows share; Tables refuses any other repetition.
    int32_t id;
    // Primary word, written in upper case where it has Latin letters. Lookup compares it exactly,
    // so a source word has to be upper-cased before it is looked up.
    const wchar_t* name;
    // Second word for the same built-in, such as O for OPEN or IIF for IF, or null when there is
    // none. Code that compares words must test it for null first.
    const wchar_t* alias;
    // Chinese word, which lookup accepts as well as the primary one. It need not be unique:
    // FGALDATA and SDFR carry the same one, and a search by that word stops at FGALDATA because
    // its row comes first.
    const wchar_t* chinese;
    // Help text: a title, a heading and the call form on lines separated by CR LF. The call form
    // hints at the masks, with N for a number, S for a string and X where a series is accepted,
    // but the parser goes by the masks alone.
    const wchar_t* usage;
    // Number of arguments a call must have. It may not exceed 7, the size of the mask array and of
    // the parser's kinds array; the option pricing rows, such as OPTION, use all seven.
    int32_t argc;
    // Group number of the word, from 1 to 22 in the rows below. It is passed on to the exported
    // entry, and no lookup in this table depends on it.
    int32_t category;
    // True when the masks describe the call. Where it is false, the parser emits the id right
    // after the name and reads no arguments, giving a series; the help-only rows are all of this
    // sort.
    bool hasSignature;
    // A mask is a sum of kinds: 6 takes a number or a series, 10 a number or a string, 14 any of
    // the three. MA has {4,6}, so its first argument must be a series and its second may also be a
    // number. Positions beyond argc stay 0. No row includes 16, so a percentage is not accepted as
    // an argument.
    std::array<uint8_t, 7> masks;  // value kinds: 2 number, 4 series, 8 string, 16 percentage
};

// Lookup by name takes the first row in this order, so the order matters.
// clang-format off
const FunctionRow kRows[] = {
    {2, L"OPEN", L"O", L"开盘价", L"开盘价\r\n用法:\r\nOPEN\r\nO与OPEN相同", 0, 1, true, {}},
    {3, L"HIGH", L"H", L"最高价", L"最高价\r\n用法:\r\nHIGH\r\nH与HIGH相同", 0, 1, true, {}},
    {4, L"LOW", L"L", L"最低价", L"最低价\r\n用法:\r\nLOW\r\nL与LOW相同", 0, 1, true, {}},
    {5, L"CLOSE", L"C", L"收盘价", L"收盘价\r\n用法:\r\nCLOSE\r\nC与CLOSE相同", 0, 1, true, {}},
    {6, L"VOL", L"V", L"成交量", L"成交量\r\n用法:\r\nVOL\r\nV与VOL相同", 0, 1, true, {}},
    {7, L"AMOUNT", nullptr, L"成交额", L"成交额\r\n用法:\r\nAMOUNT", 0, 1, true, {}},
    {52865, L"OPENINT", nullptr, L"持仓ASKPRICE量", L"持仓ASKPRICE量\r\n用法:\r\nOPENINT", 0, 1, true, {}},
    {52864, L"QT", nullptr, L"分笔数量", L"分笔数量\r\n用法:\r\nQT", 0, 1, true, {}},
    {8, L"ADVANCE", nullptr, L"上涨家数", L"上涨家数\r\n用法:\r\nADVANCE", 0, 1, true, {}},
    {9, L"DECLINE", nullptr, L"下跌家数", L"下跌家数\r\n用法:\r\nDECLINE", 0, 1, true, {}},
    {52866, L"PINGPAN", nullptr, L"平盘家数", L"平盘家数\r\n用法:\r\nPINGPAN", 0, 1, true, {}},
    {52867, L"KONGPAN", nullptr, L"空盘家数", L"空盘家数\r\n用法:\r\nKONGPAN", 0, 1, true, {}},
    {52752, L"FBSTDAT", nullptr, L"期货江波首笔资料", L"期货江波首笔资料\r\n用法:\r\nFBSTDAT(S1,N2)", 2, 4, true, {8,2}},
    {241, L"BUYVOL", nullptr, L"主动性买单", L"主动性买单\r\n用法:\r\nBUYVOL", 0, 1, true, {}},
    {242, L"SELLVOL", nullptr, L"主动性卖单", L"主动性卖单\r\n用法:\r\nSELLVOL", 0, 1, true, {}},
    {243, L"ISBUYORDER", nullptr, L"是否主动性买单", L"是否主动性买单\r\n用法:\r\nISBUYORDER", 0, 1, true, {}},
    {244, L"BIDPRICE", nullptr, L"委买价", L"委买价\r\n用法:\r\nBIDPRICE(N)", 1, 1, true, {2}},
    {245, L"BIDVOL", nullptr, L"委买量", L"委买量\r\n用法:\r\nBIDVOL(N)", 1, 1, true, {2}},
    {246, L"ASKPRICE", nullptr, L"委卖价", L"委卖价\r\n用法:\r\nASKPRICE(N)", 1, 1, true, {2}},
    {247, L"ASKVOL", nullptr, L"委卖量", L"委卖量\r\n用法:\r\nASKVOL(N)", 1, 1, true, {2}},
    {201, L"INDEXO", nullptr, L"对应大盘开盘价", L"对应大盘开盘价\r\n用法:\r\nINDEXO", 0, 1, true, {}},
    {202, L"INDEXH", nullptr, L"对应大盘最高价", L"对应大盘最高价\r\n用法:\r\nINDEXH", 0, 1, true, {}},
    {203, L"INDEXL", nullptr, L"对应大盘最低价", L"对应大盘最低价\r\n用法:\r\nINDEXL", 0, 1, true, {}},
    {204, L"INDEXC", nullptr, L"对应大盘收盘价", L"对应大盘收盘价\r\n用法:\r\nINDEXC", 0, 1, true, {}},
    {205, L"INDEXV", nullptr, L"对应大盘成交量", L"对应大盘成交量\r\n用法:\r\nINDEXV", 0, 1, true, {}},
    {206, L"INDEXA", nullptr, L"对应大盘成交额", L"对应大盘成交额\r\n用法:\r\nINDEXA", 0, 1, true, {}},
    {207, L"INDEXADV", nullptr, L"对应大盘上涨家数", L"对应大盘上涨家数\r\n用法:\r\nINDEXADV", 0, 1, true, {}},
    {208, L"INDEXDEC", nullptr, L"对应大盘下跌家数", L"对应大盘下跌家数\r\n用法:\r\nINDEXDEC", 0, 1, true, {}},
    {65535, L"DATA2", nullptr, L"数据2", L"数据2\r\n用法:\r\nDATA2", 0, 1, false, {}},
    {52481, L"SPLIT", nullptr, L"除权比例", L"除权比例\r\n用法:\r\nSPLIT(N)", 1, 1, true, {2}},
    {52482, L"SPLITBARS", nullptr, L"除权发生周期数", L"除权发生周期数\r\n用法:\r\nSPLITBARS(N)", 1, 1, true, {2}},
    {52483, L"DIVIDEND", nullptr, L"派息", L"派息\r\n用法:\r\nDIVIDEND(N)", 1, 1, true, {2}},
    {52484, L"DIVIDBARS", nullptr, L"派息发生周期数", L"派息发生周期数\r\n用法:\r\nDIVIDBARS(N)", 1, 1, true, {2}},
    {52737, L"SPLITDATA", nullptr, L"除权数据", L"除权数据\r\n用法:\r\nSPLITDATA(N)", 1, 1, true, {2}},
    {11, L"DAY", nullptr, L"日期", L"日期\r\n用法:\r\nDAY", 0, 5, true, {}},
    {12, L"WEEKDAY", nullptr, L"星期", L"星期\r\n用法:\r\nWEEKDAY", 0, 5, true, {}},
    {13, L"MONTH", nullptr, L"月份", L"月份\r\n用法:\r\nMONTH", 0, 5, true, {}},
    {14, L"YEAR", nullptr, L"年份", L"年份\r\n用法:\r\nYEAR", 0, 5, true, {}},
    {291, L"DATE", nullptr, L"年月日", L"年月日\r\n用法:\r\nDATE", 0, 5, true, {}},
    {16, L"HOUR", nullptr, L"小时", L"小时\r\n用法:\r\nHOUR", 0, 5, true, {}},
    {15, L"MINUTE", nullptr, L"分钟", L"分钟\r\n用法:\r\nMINUTE", 0, 5, true, {}},
    {292, L"TIME", nullptr, L"时分秒", L"时分秒\r\n用法:\r\nTIME", 0, 5, true, {}},
    {52993, L"LYEAR", nullptr, L"农历年份", L"农历年份\r\n用法:\r\nLYEAR", 0, 5, true, {}},
    {52994, L"LMONTH", nullptr, L"农历月份", L"农历月份\r\n用法:\r\nLMONTH", 0, 5, true, {}},
    {52995, L"LDAY", nullptr, L"农历日期", L"农历日期\r\n用法:\r\nLDAY", 0, 5, true, {}},
    {52996, L"LSOLARTERM", nullptr, L"节气", L"节气\r\n用法:\r\nLSOLARTERM(X)", 1, 5, true, {6}},
    {49410, L"LSOLARTERMDAY", nullptr, L"节气后天数", L"节气后天数\r\n用法:\r\nLSOLARTERMDAY(X)", 1, 5, true, {4}},
    {49411, L"LSOLARTERMDATE", nullptr, L"节气日期", L"节气日期\r\n用法:\r\nLSOLARTERMDATE(N)", 1, 5, true, {2}},
    {49409, L"DATEDIFF", nullptr, L"间隔天数", L"间隔天数\r\n用法:\r\nDATEDIFF(X1,X2)", 2, 5, true, {6,6}},
    {45077, L"OPENMINUTES", nullptr, L"开盘分钟数", L"开盘分钟数\r\n用法:\r\nOPENMINUTES(X)", 1, 5, true, {6}},
    {41216, L"BARPOS", nullptr, L"数据位置", L"数据位置\r\n用法:\r\nBARPOS", 0, 5, true, {}},
    {41215, L"BARSTATUS", nullptr, L"数据位置状态", L"数据位置状态\r\n用法:\r\nBARSTATUS", 0, 5, true, {}},
    {52997, L"DAYS1970", nullptr, L"天数", L"天数\r\n用法:\r\nDAYS1970", 0, 5, true, {}},
    {52998, L"TIME0", nullptr, L"秒数", L"秒数\r\n用法:\r\nTIME0", 0, 5, true, {}},
    {52892, L"D1970TODATE", nullptr, L"1970日转换为日期", L"1970日转换为日期\r\n用法:\r\nD1970TODATE(X)", 1, 5, true, {6}},
    {52893, L"DATETOD1970", nullptr, L"日期转换为1970日", L"日期转换为1970日\r\n用法:\r\nDATETOD1970(X)", 1, 5, true, {6}},
    {52894, L"T0TOTIME", nullptr, L"秒数转换为时间", L"秒数转换为时间\r\n用法:\r\nT0TOTIME(X)", 1, 5, true, {6}},
    {52895, L"TIMETOT0", nullptr, L"时间转化为秒数", L"时间转化为秒数\r\n用法:\r\nTIMETOT0(X)", 1, 5, true, {6}},
    {41221, L"CURRENTDATE", nullptr, L"当前日期", L"当前日期\r\n用法:\r\nCURRENTDATE", 0, 5, true, {}},
    {41222, L"CURRENTTIME", nullptr, L"当前时间", L"当前时间\r\n用法:\r\nCURRENTTIME", 0, 5, true, {}},
    {18, L"COUNT", nullptr, L"统计总数", L"统计总数\r\n用法:\r\nCOUNT(X1,X2)", 2, 6, true, {6,6}},
    {19, L"SUM", nullptr, L"求和", L"求和\r\n用法:\r\nSUM(X1,X2)", 2, 6, true, {6,6}},
    {20, L"REF", nullptr, L"向前引用", L"向前引用\r\n用法:\r\nREF(X1,X2)", 2, 6, true, {6,6}},
    {45061, L"REFX", nullptr, L"向后引用", L"向后引用\r\n用法:\r\nREFX(X1,X2)", 2, 6, true, {6,6}},
    {218, L"BACKSET", nullptr, L"向前赋值", L"向前赋值\r\n用法:\r\nBACKSET(X1,X2)", 2, 6, true, {6,6}},
    {21, L"HHV", nullptr, L"最高值", L"最高值\r\n用法:\r\nHHV(X1,X2)", 2, 6, true, {6,6}},
    {22, L"LLV", nullptr, L"最低值", L"最低值\r\n用法:\r\nLLV(X1,X2)", 2, 6, true, {6,6}},
    {23, L"MA", nullptr, L"简单移动平均", L"简单移动平均\r\n用法:\r\nMA(X1,X2)", 2, 6, true, {4,6}},
    {24, L"EMA", nullptr, L"指数平滑移动平均", L"指数平滑移动平均\r\n用法:\r\nEMA(X1,N2)", 2, 6, true, {4,2}},
    {211, L"SMA", nullptr, L"移动平均", L"移动平均\r\n用法:\r\nSMA(X1,N2,N3)", 3, 6, true, {4,2,2}},
    {45067, L"TMA", nullptr, L"递归移动平均", L"递归移动平均\r\n用法:\r\nTMA(X1,X2,X3)", 3, 6, true, {6,6,6}},
    {217, L"DMA", nullptr, L"动态移动平均", L"动态移动平均\r\n用法:\r\nDMA(X1,X2)", 2, 6, true, {6,6}},
    {45058, L"WMA", nullptr, L"加权移动平均", L"加权移动平均\r\n用法:\r\nWMA(X1,N2)", 2, 6, true, {4,2}},
    {25, L"MD", nullptr, L"动向平均", L"动向平均\r\n用法:\r\nMD(X1,N2)", 2, 6, true, {4,2}},
    {45184, L"TR", nullptr, L"真实波幅", L"真实波幅\r\n用法:\r\nTR", 0, 6, true, {}},
    {216, L"BARSCOUNT", nullptr, L"有效值周期数", L"有效值周期数\r\n用法:\r\nBARSCOUNT(X)", 1, 6, true, {4}},
    {212, L"BARSSINCE", nullptr, L"第一个条件成立位置", L"第一个条件成立位置\r\n用法:\r\nBARSSINCE(X)", 1, 6, true, {4}},
    {213, L"BARSLAST", nullptr, L"上一次条件成立位置", L"上一次条件成立位置\r\n用法:\r\nBARSLAST(X)", 1, 6, true, {4}},
    {214, L"HHVBARS", nullptr, L"上一高点位置", L"上一高点位置\r\n用法:\r\nHHVBARS(X1,X2)", 2, 6, true, {6,6}},
    {215, L"LLVBARS", nullptr, L"上一低点位置", L"上一低点位置\r\n用法:\r\nLLVBARS(X1,X2)", 2, 6, true, {6,6}},
    {219, L"SUMBARS", nullptr, L"累加到指定值周期数", L"累加到指定值周期数\r\n用法:\r\nSUMBARS(X1,X2)", 2, 6, true, {6,6}},
    {220, L"FILTER", nullptr, L"信号过滤", L"信号过滤\r\n用法:\r\nFILTER(X1,X2)", 2, 6, true, {4,6}},
    {221, L"FILTERX", nullptr, L"反向信号过滤", L"反向信号过滤\r\n用法:\r\nFILTERX(X1,X2)", 2, 6, true, {4,6}},
    {222, L"ALTFILTER", nullptr, L"交替信号过滤", L"交替信号过滤\r\n用法:\r\nALTFILTER(X1,X2)", 2, 6, true, {4,4}},
    {45152, L"HOD", nullptr, L"高值名次", L"高值名次\r\n用法:\r\nHOD(X1,N2)", 2, 6, true, {4,2}},
    {45153, L"LOD", nullptr, L"低值名次", L"低值名次\r\n用法:\r\nLOD(X1,N2)", 2, 6, true, {4,2}},
    {45154, L"SETVAL", nullptr, L"周期设值", L"周期设值\r\n用法:\r\nSETVAL(X1,X2,X3,X4)", 4, 6, true, {6,6,6,6}},
    {29, L"IF", L"IIF", L"条件函数", L"条件函数\r\n用法:\r\nIF(X1,X2,X3)\r\nIIF与IF相同", 3, 7, true, {6,14,14}},
    {30, L"VALUEWHEN", nullptr, L"条件跟随", L"条件跟随\r\n用法:\r\nVALUEWHEN(X1,X2)", 2, 7, true, {6,14}},
    {50, L"NOT", nullptr, L"求逻辑非", L"求逻辑非\r\n用法:\r\nNOT(X)", 1, 7, true, {6}},
    {26, L"ISUP", nullptr, L"当日收阳", L"当日收阳\r\n用法:\r\nISUP", 0, 7, true, {}},
    {27, L"ISEQUAL", nullptr, L"当日收平", L"当日收平\r\n用法:\r\nISEQUAL", 0, 7, true, {}},
    {28, L"ISDOWN", nullptr, L"当日收阴", L"当日收阴\r\n用法:\r\nISDOWN", 0, 7, true, {}},
    {38, L"CROSS", nullptr, L"交叉函数", L"交叉函数\r\n用法:\r\nCROSS(X1,X2)", 2, 7, true, {6,6}},
    {311, L"LONGCROSS", nullptr, L"维持_交叉函数", L"维持_交叉函数\r\n用法:\r\nLONGCROSS(X1,X2,X3)", 3, 7, true, {6,6,6}},
    {312, L"BETWEEN", nullptr, L"介于", L"介于\r\n用法:\r\nBETWEEN(X1,X2,X3)", 3, 7, true, {6,6,6}},
    {313, L"RANGE", nullptr, L"范围", L"范围\r\n用法:\r\nRANGE(X1,X2,X3)", 3, 7, true, {6,6,6}},
    {41217, L"ISLASTBAR", nullptr, L"是否最后周期", L"是否最后周期\r\n用法:\r\nISLASTBAR", 0, 7, true, {}},
    {41473, L"ANY", L"EXIST", L"存在", L"存在\r\n用法:\r\nANY(X1,X2)\r\nEXIST与ANY相同", 2, 7, true, {6,6}},
    {41474, L"ALL", L"EVERY", L"一直存在", L"一直存在\r\n用法:\r\nALL(X1,X2)\r\nEVERY与ALL相同", 2, 7, true, {6,6}},
    {41475, L"LAST", nullptr, L"持续存在", L"持续存在\r\n用法:\r\nLAST(X1,X2,X3)", 3, 7, true, {6,6,6}},
    {47, L"REVERSE", nullptr, L"求相反数", L"求相反数\r\n用法:\r\nREVERSE(X)", 1, 8, true, {6}},
    {35, L"MOD", nullptr, L"求模运算", L"求模运算\r\n用法:\r\nMOD(X1,X2)", 2, 8, true, {6,6}},
    {36, L"MAX", nullptr, L"最大值", L"最大值\r\n用法:\r\nMAX(X1,X2)", 2, 8, true, {6,6}},
    {37, L"MIN", nullptr, L"最小值", L"最小值\r\n用法:\r\nMIN(X1,X2)", 2, 8, true, {6,6}},
    {48, L"ABS", nullptr, L"绝对值", L"绝对值\r\n用法:\r\nABS(X)", 1, 8, true, {6}},
    {49, L"SGN", nullptr, L"符号值", L"符号值\r\n用法:\r\nSGN(X)", 1, 8, true, {6}},
    {314, L"CEILING", nullptr, L"向上舍入", L"向上舍入\r\n用法:\r\nCEILING(X)", 1, 8, true, {6}},
    {315, L"FLOOR", nullptr, L"向下舍入", L"向下舍入\r\n用法:\r\nFLOOR(X)", 1, 8, true, {6}},
    {316, L"INTPART", nullptr, L"取整", L"取整\r\n用法:\r\nINTPART(X)", 1, 8, true, {6}},
    {317, L"FRACPART", nullptr, L"取小数部分", L"取小数部分\r\n用法:\r\nFRACPART(X)", 1, 8, true, {6}},
    {45056, L"ROUND", nullptr, L"四舍五入为整数", L"四舍五入为整数\r\n用法:\r\nROUND(X)", 1, 8, true, {6}},
    {231, L"SIN", nullptr, L"正弦值", L"正弦值\r\n用法:\r\nSIN(X)", 1, 8, true, {6}},
    {232, L"COS", nullptr, L"余弦值", L"余弦值\r\n用法:\r\nCOS(X)", 1, 8, true, {6}},
    {233, L"TAN", nullptr, L"正切值", L"正切值\r\n用法:\r\nTAN(X)", 1, 8, true, {6}},
    {234, L"ASIN", nullptr, L"反正弦值", L"反正弦值\r\n用法:\r\nASIN(X)", 1, 8, true, {6}},
    {235, L"ACOS", nullptr, L"反余弦值", L"反余弦值\r\n用法:\r\nACOS(X)", 1, 8, true, {6}},
    {236, L"ATAN", nullptr, L"反正切值", L"反正切值\r\n用法:\r\nATAN(X)", 1, 8, true, {6}},
    {52, L"LOG", nullptr, L"十为底的对数", L"十为底的对数\r\n用法:\r\nLOG(X)", 1, 8, true, {6}},
    {53, L"LN", nullptr, L"自然对数", L"自然对数\r\n用法:\r\nLN(X)", 1, 8, true, {6}},
    {54, L"POW", nullptr, L"乘幂", L"乘幂\r\n用法:\r\nPOW(X1,X2)", 2, 8, true, {6,6}},
    {55, L"EXP", nullptr, L"指数", L"指数\r\n用法:\r\nEXP(X)", 1, 8, true, {6}},
    {56, L"SQRT", nullptr, L"开平方", L"开平方\r\n用法:\r\nSQRT(X)", 1, 8, true, {6}},
    {53109, L"RAND", nullptr, L"随机数", L"随机数\r\n用法:\r\nRAND(N)", 1, 8, true, {2}},
    {58, L"STD", nullptr, L"估算标准差", L"估算标准差\r\n用法:\r\nSTD(X1,X2)", 2, 9, true, {4,6}},
    {59, L"STDP", nullptr, L"总体标准差", L"总体标准差\r\n用法:\r\nSTDP(X1,X2)", 2, 9, true, {4,6}},
    {60, L"VAR", nullptr, L"估算样本方差", L"估算样本方差\r\n用法:\r\nVAR(X1,X2)", 2, 9, true, {4,6}},
    {61, L"VARP", nullptr, L"总体样本方差", L"总体样本方差\r\n用法:\r\nVARP(X1,X2)", 2, 9, true, {4,6}},
    {62, L"AVEDEV", nullptr, L"平均绝对偏差", L"平均绝对偏差\r\n用法:\r\nAVEDEV(X1,X2)", 2, 9, true, {4,6}},
    {63, L"DEVSQ", nullptr, L"数据偏差平方和", L"数据偏差平方和\r\n用法:\r\nDEVSQ(X1,X2)", 2, 9, true, {4,6}},
    {271, L"FORCAST", nullptr, L"线性回归预测值", L"线性回归预测值\r\n用法:\r\nFORCAST(X1,X2)", 2, 9, true, {4,6}},
    {272, L"SLOPE", nullptr, L"线性回归斜率", L"线性回归斜率\r\n用法:\r\nSLOPE(X1,X2)", 2, 9, true, {4,6}},
    {45105, L"VOLO", nullptr, L"波动率", L"波动率\r\n用法:\r\nVOLO(X1,N2,N3)", 3, 10, true, {4,2,2}},
    {45106, L"OPTION", nullptr, L"期权定价", L"期权定价\r\n用法:\r\nOPTION(N1,X2,X3,X4,N5,X6,N7)", 7, 10, true, {2,6,6,6,2,6,2}},
    {45107, L"DELTA", nullptr, L"DELTA指标", L"DELTA指标\r\n用法:\r\nDELTA(N1,X2,X3,X4,N5,X6,N7)", 7, 10, true, {2,6,6,6,2,6,2}},
    {45108, L"GAMMA", nullptr, L"GAMMA指标", L"GAMMA指标\r\n用法:\r\nGAMMA(N1,X2,X3,X4,N5,X6,N7)", 7, 10, true, {2,6,6,6,2,6,2}},
    {45109, L"THETA", nullptr, L"THETA指标", L"THETA指标\r\n用法:\r\nTHETA(N1,X2,X3,X4,N5,X6,N7)", 7, 10, true, {2,6,6,6,2,6,2}},
    {45110, L"VEGA", nullptr, L"VEGA指标", L"VEGA指标\r\n用法:\r\nVEGA(N1,X2,X3,X4,N5,X6,N7)", 7, 10, true, {2,6,6,6,2,6,2}},
    {45111, L"RHO", nullptr, L"RHO指标", L"RHO指标\r\n用法:\r\nRHO(N1,X2,X3,X4,N5,X6,N7)", 7, 10, true, {2,6,6,6,2,6,2}},
    {45112, L"IMV", nullptr, L"隐含波动率", L"隐含波动率\r\n用法:\r\nIMV(N1,X2,X3,X4,N5,X6,N7)", 7, 10, true, {2,6,6,6,2,6,2}},
    {45125, L"OPTIONLASTDAY", nullptr, L"结算日", L"结算日\r\n用法:\r\nOPTIONLASTDAY(S)", 1, 10, true, {8}},
    {45065, L"RELATE", L"CORR", L"相关系数", L"相关系数\r\n用法:\r\nRELATE(X1,X2,N3)\r\nCORR与RELATE相同", 3, 14, true, {4,4,2}},
    {45066, L"CORRTPL", nullptr, L"与模板相关系数", L"与模板相关系数\r\n用法:\r\nCORRTPL(S1,X2,N3,N4)", 4, 14, true, {8,4,2,2}},
    {45072, L"COVAR", nullptr, L"协方差", L"协方差\r\n用法:\r\nCOVAR(X1,X2,N3)", 3, 14, true, {4,4,2}},
    {45074, L"BETA", nullptr, L"贝塔系数", L"贝塔系数\r\n用法:\r\nBETA(N)", 1, 14, true, {2}},
    {45073, L"BETA2", nullptr, L"相关放大系数", L"相关放大系数\r\n用法:\r\nBETA2(X1,X2,N3)", 3, 14, true, {4,4,2}},
    {45075, L"BETAUP", nullptr, L"上涨贝塔系数", L"上涨贝塔系数\r\n用法:\r\nBETAUP(N)", 1, 14, true, {2}},
    {45076, L"BETADOWN", nullptr, L"下跌贝塔系数", L"下跌贝塔系数\r\n用法:\r\nBETADOWN(N)", 1, 14, true, {2}},
    {75, L"ZIG", nullptr, L"之字转向", L"之字转向\r\n用法:\r\nZIG(X1,N2)", 2, 11, true, {6,2}},
    {76, L"PEAK", nullptr, L"前M个波峰值", L"前M个波峰值\r\n用法:\r\nPEAK(X1,N2,N3)", 3, 11, true, {6,2,2}},
    {77, L"PEAKBARS", nullptr, L"前M个波峰位置", L"前M个波峰位置\r\n用法:\r\nPEAKBARS(X1,N2,N3)", 3, 11, true, {6,2,2}},
    {78, L"TROUGH", nullptr, L"前M个波谷值", L"前M个波谷值\r\n用法:\r\nTROUGH(X1,N2,N3)", 3, 11, true, {6,2,2}},
    {79, L"TROUGHBARS", nullptr, L"前M个波谷位置", L"前M个波谷位置\r\n用法:\r\nTROUGHBARS(X1,N2,N3)", 3, 11, true, {6,2,2}},
    {45129, L"FLATZIG", nullptr, L"归一化之字转向", L"归一化之字转向\r\n用法:\r\nFLATZIG(X1,N2)", 2, 11, true, {6,2}},
    {45130, L"FLATZIGA", nullptr, L"归一化绝对变化量之字转向", L"归一化绝对变化量之字转向\r\n用法:\r\nFLATZIGA(X1,N2)", 2, 11, true, {4,2}},
    {45131, L"ZIGA", nullptr, L"绝对之字转向", L"绝对之字转向\r\n用法:\r\nZIGA(X1,N2)", 2, 11, true, {4,2}},
    {45132, L"PEAKA", nullptr, L"ZIGA前M个波峰值", L"ZIGA前M个波峰值\r\n用法:\r\nPEAKA(X1,N2,N3)", 3, 11, true, {4,2,2}},
    {45133, L"PEAKBARSA", nullptr, L"ZIGA前M个波峰位置", L"ZIGA前M个波峰位置\r\n用法:\r\nPEAKBARSA(X1,N2,N3)", 3, 11, true, {4,2,2}},
    {45134, L"TROUGHA", nullptr, L"ZIGA前M个波谷值", L"ZIGA前M个波谷值\r\n用法:\r\nTROUGHA(X1,N2,N3)", 3, 11, true, {4,2,2}},
    {45135, L"TROUGHBARSA", nullptr, L"ZIGA前M个波谷位置", L"ZIGA前M个波谷位置\r\n用法:\r\nTROUGHBARSA(X1,N2,N3)", 3, 11, true, {4,2,2}},
    {73, L"SAR", nullptr, L"抛物转向", L"抛物转向\r\n用法:\r\nSAR(X1,X2,X3)", 3, 11, true, {6,6,6}},
    {74, L"SARTURN", nullptr, L"抛物转向点", L"抛物转向点\r\n用法:\r\nSARTURN(X1,X2,X3)", 3, 11, true, {6,6,6}},
    {80, L"COST", nullptr, L"成本分布", L"成本分布\r\n用法:\r\nCOST(X)", 1, 11, true, {6}},
    {81, L"WINNER", nullptr, L"获利盘比例", L"获利盘比例\r\n用法:\r\nWINNER(X)", 1, 11, true, {6}},
    {40961, L"PPART", nullptr, L"远期成本比例", L"远期成本比例\r\n用法:\r\nPPART(N)", 1, 11, true, {2}},
    {40962, L"LWINNER", nullptr, L"近期获利盘比例", L"近期获利盘比例\r\n用法:\r\nLWINNER(N1,X2)", 2, 11, true, {2,6}},
    {40963, L"PWINNER", nullptr, L"远期获利盘比例", L"远期获利盘比例\r\n用法:\r\nPWINNER(N1,X2)", 2, 11, true, {2,6}},
    {252, L"DYNAINFO", nullptr, L"动态行情", L"动态行情\r\n用法:\r\nDYNAINFO(N)", 1, 2, true, {2}},
    {1024, L"DYNAINFO2", nullptr, L"品种动态行情", L"品种动态行情\r\n用法:\r\nDYNAINFO2(N1,S2)", 2, 2, true, {2,8}},
    {253, L"FINANCE", nullptr, L"财务数据", L"财务数据\r\n用法:\r\nFINANCE(N)", 1, 3, true, {2}},
    {1025, L"FINANCE2", nullptr, L"品种财务数据", L"品种财务数据\r\n用法:\r\nFINANCE2(N1,S2)", 2, 3, true, {2,8}},
    {248, L"EXTDATA", nullptr, L"扩展数据", L"扩展数据\r\n用法:\r\nEXTDATA(N)", 1, 4, true, {10}},
    {249, L"ESTDATA", nullptr, L"横向统计数据", L"横向统计数据\r\n用法:\r\nESTDATA(N)", 1, 4, true, {10}},
    {52741, L"SELFDATA", nullptr, L"自定义数据", L"自定义数据\r\n用法:\r\nSELFDATA(N)", 1, 4, true, {10}},
    {52753, L"VNTRIIDATA", nullptr, L"VintraII冲关指标数据", L"VintraII冲关指标数据\r\n用法:\r\nVNTRIIDATA(N)", 1, 4, true, {10}},
    {52784, L"DS", nullptr, L"数据服务", L"数据服务\r\n用法:\r\nDS(N1,S2)", 2, 4, true, {10,8}},
    {52738, L"LONDATA", nullptr, L"融资融券", L"融资融券\r\n用法:\r\nLONDATA(N)", 1, 4, true, {2}},
    {52739, L"GALDATA", nullptr, L"三大法人", L"三大法人\r\n用法:\r\nGALDATA(N)", 1, 4, true, {2}},
    {52740, L"FGNDATA", nullptr, L"外资数据", L"外资数据\r\n用法:\r\nFGNDATA(N)", 1, 4, true, {2}},
    {52742, L"TOPDATA", nullptr, L"主力库存", L"主力库存\r\n用法:\r\nTOPDATA(N)", 1, 4, true, {2}},
    {52743, L"FGALDATA", nullptr, L"期貨三大法人", L"期貨三大法人\r\n用法:\r\nFGALDATA(X1,X2)", 2, 4, false, {}},
    {52744, L"SDFR", nullptr, L"期貨三大法人", L"期貨三大法人\r\n用法:\r\nSDFR(S1,N2)", 2, 4, true, {8,2}},
    {52745, L"DEJYR", nullptr, L"大額交易人", L"大額交易人\r\n用法:\r\nDEJYR(S1,N2)", 2, 4, true, {8,2}},
    {45312, L"MARKETLABEL", L"STKMARKET", L"市场代码", L"市场代码\r\n用法:\r\nMARKETLABEL\r\nSTKMARKET与MARKETLABEL相同", 0, 13, true, {}},
    {45322, L"MARKETNAME", nullptr, L"市场名称", L"市场名称\r\n用法:\r\nMARKETNAME", 0, 13, true, {}},
    {45313, L"STKLABEL", nullptr, L"品种代码", L"品种代码\r\n用法:\r\nSTKLABEL", 0, 13, true, {}},
    {45314, L"STKNAME", nullptr, L"品种名称", L"品种名称\r\n用法:\r\nSTKNAME", 0, 13, true, {}},
    {45324, L"STKNAMEEX", nullptr, L"指定品种名称", L"指定品种名称\r\n用法:\r\nSTKNAMEEX(S)", 1, 13, true, {8}},
    {45311, L"STKLABELN", nullptr, L"指定品种代码", L"指定品种代码\r\n用法:\r\nSTKLABELN(S)", 1, 13, true, {8}},
    {45321, L"BLKNAME", nullptr, L"所属板块", L"所属板块\r\n用法:\r\nBLKNAME", 0, 13, true, {}},
    {45315, L"INBLOCK", nullptr, L"是否板块成员", L"是否板块成员\r\n用法:\r\nINBLOCK(S)", 1, 13, true, {8}},
    {45323, L"STKINBLOCK", nullptr, L"品种是否板块成员", L"品种是否板块成员\r\n用法:\r\nSTKINBLOCK(S1,S2)", 2, 13, true, {8,8}},
    {45325, L"STKFROMBLK", nullptr, L"取板块成员代码", L"取板块成员代码\r\n用法:\r\nSTKFROMBLK(S1,N2)", 2, 13, true, {8,2}},
    {45319, L"STKCOUNT", nullptr, L"板块含品种数量", L"板块含品种数量\r\n用法:\r\nSTKCOUNT(S)", 1, 13, true, {8}},
    {45320, L"TPLDATACOUNT", nullptr, L"K线模板数据数量", L"K线模板数据数量\r\n用法:\r\nTPLDATACOUNT(S)", 1, 13, true, {8}},
    {45316, L"STRCMP", nullptr, L"字符串比较", L"字符串比较\r\n用法:\r\nSTRCMP(S1,S2)", 2, 13, true, {8,8}},
    {45318, L"STRLEN", nullptr, L"字符串长度", L"字符串长度\r\n用法:\r\nSTRLEN(S)", 1, 13, true, {8}},
    {45317, L"STRNCMP", nullptr, L"部分字符串比较", L"部分字符串比较\r\n用法:\r\nSTRNCMP(S1,S2,N3)", 3, 13, true, {8,8,2}},
    {45326, L"LTRIM", nullptr, L"除去开始空格", L"除去开始空格\r\n用法:\r\nLTRIM(S)", 1, 13, true, {8}},
    {45327, L"RTRIM", nullptr, L"除去尾部空格", L"除去尾部空格\r\n用法:\r\nRTRIM(S)", 1, 13, true, {8}},
    {45328, L"LOWERSTR", nullptr, L"小写字符串", L"小写字符串\r\n用法:\r\nLOWERSTR(S)", 1, 13, true, {8}},
    {45329, L"UPPERSTR", nullptr, L"大写字符串", L"大写字符串\r\n用法:\r\nUPPERSTR(S)", 1, 13, true, {8}},
    {45330, L"STRLEFT", nullptr, L"字符串的左部", L"字符串的左部\r\n用法:\r\nSTRLEFT(S1,N2)", 2, 13, true, {8,2}},
    {45331, L"STRRIGHT", nullptr, L"字符串的右部", L"字符串的右部\r\n用法:\r\nSTRRIGHT(S1,N2)", 2, 13, true, {8,2}},
    {45332, L"STRMID", nullptr, L"字符串的中部", L"字符串的中部\r\n用法:\r\nSTRMID(S1,N2,N3)", 3, 13, true, {8,2,2}},
    {45333, L"NUMTOSTR", nullptr, L"数字转化为字符串", L"数字转化为字符串\r\n用法:\r\nNUMTOSTR(X1,N2)", 2, 13, true, {6,2}},
    {45334, L"STRTONUM", nullptr, L"字符串转化为数字", L"字符串转化为数字\r\n用法:\r\nSTRTONUM(S)", 1, 13, true, {8}},
    {45335, L"STRFIND", nullptr, L"查找字符串", L"查找字符串\r\n用法:\r\nSTRFIND(S1,S2,N3)", 3, 13, true, {8,8,2}},
    {45344, L"F10FIND", nullptr, L"F10资料查找", L"F10资料查找\r\n用法:\r\nF10FIND(S1,N2)", 2, 13, true, {8,2}},
    {45345, L"F10TEXT", nullptr, L"F10资料子字符串", L"F10资料子字符串\r\n用法:\r\nF10TEXT(N1,N2)", 2, 13, true, {2,2}},
    {45360, L"SELFSTRING", nullptr, L"自定义字符串数据", L"自定义字符串数据\r\n用法:\r\nSELFSTRING(S)", 1, 13, true, {8}},
    {65304, L"INDINOTE", nullptr, L"引用指标说明", L"引用指标说明\r\n用法:\r\nINDINOTE(S1,N2)", 2, 18, true, {8,2}},
    {254, L"CAPITAL", nullptr, L"流通盘大小", L"流通盘大小\r\n用法:\r\nCAPITAL", 0, 12, true, {}},
    {256, L"DRAWNULL", nullptr, L"无效数", L"无效数\r\n用法:\r\nDRAWNULL", 0, 12, true, {}},
    {41219, L"STKTYPE", L"CATEGORY", L"证券类型", L"证券类型\r\n用法:\r\nSTKTYPE\r\nCATEGORY与STKTYPE相同", 0, 12, true, {}},
    {41218, L"DATATYPE", L"DATAPERIOD", L"数据周期类型", L"数据周期类型\r\n用法:\r\nDATATYPE\r\nDATAPERIOD与DATATYPE相同", 0, 12, true, {}},
    {41225, L"DATATYPEM", L"DATAPERIODM", L"数据周期设定值", L"数据周期设定值\r\n用法:\r\nDATATYPEM\r\nDATAPERIODM与DATATYPEM相同", 0, 12, true, {}},
    {251, L"VOLUNIT", nullptr, L"每手股数", L"每手股数\r\n用法:\r\nVOLUNIT", 0, 12, true, {}},
    {41220, L"MINDIFF", nullptr, L"最小变动价位", L"最小变动价位\r\n用法:\r\nMINDIFF", 0, 12, true, {}},
    {41223, L"DATACOUNT", nullptr, L"序列数据量", L"序列数据量\r\n用法:\r\nDATACOUNT", 0, 12, true, {}},
    {44801, L"UBOUND", nullptr, L"序列上界", L"序列上界\r\n用法:\r\nUBOUND(X)", 1, 12, true, {4}},
    {44802, L"LBOUND", nullptr, L"序列下界", L"序列下界\r\n用法:\r\nLBOUND(X)", 1, 12, true, {4}},
    {44803, L"FINDINDEXBYTIME", nullptr, L"按时间寻找K线", L"按时间寻找K线\r\n用法:\r\nFINDINDEXBYTIME(S)", 1, 12, true, {8}},
    {41224, L"ISSPLIT", nullptr, L"复权处理", L"复权处理\r\n用法:\r\nISSPLIT", 0, 12, true, {}},
    {45064, L"STKINDI", nullptr, L"引用指标", L"引用指标\r\n用法:\r\nSTKINDI(S1,S2,N3,N4)", 4, 18, true, {8,8,2,2}},
    {65289, L"SORT", nullptr, L"排序", L"排序\r\n用法:\r\nSORT(X1,N2,N3,N4)", 4, 18, true, {4,2,2,2}},
    {65287, L"SORTPOS", nullptr, L"排序位置", L"排序位置\r\n用法:\r\nSORTPOS(X1,N2,N3,N4)", 4, 18, true, {4,2,2,2}},
    {45059, L"LINEVALUE", nullptr, L"趋势线数值", L"趋势线数值\r\n用法:\r\nLINEVALUE(X1,X2,X3,X4,N5,N6)", 6, 18, true, {4,6,4,6,2,2}},
    {45057, L"FFT", nullptr, L"傅立叶变换", L"傅立叶变换\r\n用法:\r\nFFT(X1,N2)", 2, 18, true, {4,2}},
    {65302, L"GETAPPMAINDIR", nullptr, L"主路径", L"主路径\r\n用法:\r\nGETAPPMAINDIR", 0, 18, true, {}},
    {65297, L"USERNAME", nullptr, L"用户注册名", L"用户注册名\r\n用法:\r\nUSERNAME", 0, 18, true, {}},
    {65300, L"LOGINID", nullptr, L"登录名", L"登录名\r\n用法:\r\nLOGINID", 0, 18, true, {}},
    {65301, L"GETAPPSUBNAME", nullptr, L"专版名", L"专版名\r\n用法:\r\nGETAPPSUBNAME", 0, 18, true, {}},
    {53113, L"COLORRGB", nullptr, L"RGB颜色值", L"RGB颜色值\r\n用法:\r\nCOLORRGB(N1,N2,N3)", 3, 18, true, {2,2,2}},
    {331, L"DRAWICON", nullptr, L"画图标", L"画图标\r\n用法:\r\nDRAWICON(X1,X2,N3)", 3, 16, true, {6,6,10}},
    {332, L"DRAWLINE", nullptr, L"画直线", L"画直线\r\n用法:\r\nDRAWLINE(X1,X2,X3,X4,N5)", 5, 16, true, {6,6,4,6,2}},
    {333, L"POLYLINE", nullptr, L"画折线", L"画折线\r\n用法:\r\nPOLYLINE(X1,X2)", 2, 16, true, {6,6}},
    {334, L"STICKLINE", nullptr, L"画柱线", L"画柱线\r\n用法:\r\nSTICKLINE(X1,X2,X3,X4,N5)", 5, 16, true, {6,6,6,6,2}},
    {53128, L"KLINE", nullptr, L"画K线", L"画K线\r\n用法:\r\nKLINE(X1,X2,X3,X4,N5)", 5, 16, true, {4,4,4,4,2}},
    {335, L"DRAWTEXT", nullptr, L"显示文字", L"显示文字\r\n用法:\r\nDRAWTEXT(X1,X2,S3)", 3, 16, true, {6,6,8}},
    {336, L"DRAWTEXTEX", nullptr, L"指定位置显示文字", L"指定位置显示文字\r\n用法:\r\nDRAWTEXTEX(X1,N2,N3,N4,S5)", 5, 16, true, {6,2,2,2,8}},
    {53120, L"DRAWYITEXT", nullptr, L"显示易学文字", L"显示易学文字\r\n用法:\r\nDRAWYITEXT(X1,X2,X3,N4)", 4, 16, true, {6,6,6,2}},
    {53121, L"DRAWNUMBER", nullptr, L"显示数字", L"显示数字\r\n用法:\r\nDRAWNUMBER(X1,X2,X3,N4)", 4, 16, true, {6,6,6,2}},
    {53122, L"VERTLINE", nullptr, L"画垂直线", L"画垂直线\r\n用法:\r\nVERTLINE(X)", 1, 16, true, {6}},
    {53123, L"PARTLINE", nullptr, L"画分段线", L"画分段线\r\n用法:\r\nPARTLINE(X1,X2)", 2, 16, true, {6,6}},
    {53124, L"FILLRGN", nullptr, L"画区间彩带", L"画区间彩带\r\n用法:\r\nFILLRGN(X1,X2,X3)", 3, 16, true, {6,6,6}},
    {53137, L"FILLRGNEX", nullptr, L"画区间彩色点带", L"画区间彩色点带\r\n用法:\r\nFILLRGNEX(X1,X2,X3)", 3, 16, true, {6,6,6}},
    {53129, L"DRAWGBK", nullptr, L"画渐变背景色", L"画渐变背景色\r\n用法:\r\nDRAWGBK(X1,N2,N3,N4)", 4, 16, true, {6,2,2,2}},
    {53130, L"DRAWBKBMP", nullptr, L"画背景图", L"画背景图\r\n用法:\r\nDRAWBKBMP(X1,S2)", 2, 16, true, {6,8}},
    {53131, L"DRAWSL", nullptr, L"画斜线", L"画斜线\r\n用法:\r\nDRAWSL(X1,X2,X3,X4,N5)", 5, 16, true, {6,6,6,6,2}},
    {53134, L"STICKLINEUD", nullptr, L"画柱状延伸线", L"画柱状延伸线\r\n用法:\r\nSTICKLINEUD(X1,X2,X3,X4,N5)", 5, 16, true, {6,6,6,6,2}},
    {53135, L"STICKLINEEX", nullptr, L"指定Y轴范围画柱线", L"指定Y轴范围画柱线\r\n用法:\r\nSTICKLINEEX(X1,X2,X3,X4,N5)", 5, 16, true, {6,6,6,6,2}},
    {53136, L"PLANELINEEX", nullptr, L"指定X轴范围画水平线", L"指定X轴范围画水平线\r\n用法:\r\nPLANELINEEX(X1,X2,X3,N4)", 4, 16, true, {6,6,6,2}},
    {340, L"PLAYSOUND", nullptr, L"播放声音", L"播放声音\r\n用法:\r\nPLAYSOUND(X1,N2,S3)", 3, 18, true, {6,2,8}},
    {53125, L"EXPLAIN", nullptr, L"显示解盘文字", L"显示解盘文字\r\n用法:\r\nEXPLAIN(X1,S2)", 2, 17, true, {6,8}},
    {53127, L"EXPLAINICON", nullptr, L"画解盘图标", L"画解盘图标\r\n用法:\r\nEXPLAINICON(X1,N2)", 2, 17, true, {6,10}},
    {53126, L"EXPLAINEX", nullptr, L"显示解盘数值", L"显示解盘数值\r\n用法:\r\nEXPLAINEX(X1,S2,X3,N4,N5)", 5, 17, true, {6,8,6,2,2}},
    {52999, L"ZQDMNUM", nullptr, L"品种代码数字", L"品种代码数字\r\n用法:\r\nZQDMNUM", 0, 15, true, {}},
    {53000, L"ZQDMSUM", nullptr, L"品种代码数之和", L"品种代码数之和\r\n用法:\r\nZQDMSUM", 0, 15, true, {}},
    {53008, L"NUMBERSUM", nullptr, L"各位数字之和", L"各位数字之和\r\n用法:\r\nNUMBERSUM(X1,N2)", 2, 15, true, {6,2}},
    {53013, L"KGUA", nullptr, L"K线卦象", L"K线卦象\r\n用法:\r\nKGUA(N1,N2)", 2, 15, true, {2,2}},
    {53024, L"GANZHI", nullptr, L"干支", L"干支\r\n用法:\r\nGANZHI(X1,X2,N3)", 3, 15, true, {6,6,2}},
    {53025, L"WUXING", nullptr, L"五行", L"五行\r\n用法:\r\nWUXING(X1,N2)", 2, 15, true, {6,2}},
    {53026, L"WXGX", nullptr, L"五行关系", L"五行关系\r\n用法:\r\nWXGX(X1,X2)", 2, 15, true, {6,6}},
    {53027, L"WXLD", nullptr, L"五行力度", L"五行力度\r\n用法:\r\nWXLD(X1,X2)", 2, 15, true, {6,6}},
    {53028, L"WXSS", nullptr, L"五行盛衰", L"五行盛衰\r\n用法:\r\nWXSS(X1,X2)", 2, 15, true, {6,6}},
    {53029, L"DZGX", nullptr, L"地支关系", L"地支关系\r\n用法:\r\nDZGX(X1,X2)", 2, 15, true, {6,6}},
    {53056, L"DZXH", nullptr, L"地支相合", L"地支相合\r\n用法:\r\nDZXH(X1,X2,X3,X4)", 4, 15, true, {6,6,6,6}},
    {53104, L"SYSPARAM", nullptr, L"系统参数", L"系统参数\r\n用法:\r\nSYSPARAM(N)", 1, 19, true, {2}},
    {674, L"STICK", nullptr, L"棒状线", L"棒状线\r\n用法:\r\nSTICK", 0, 20, false, {}},
    {675, L"COLORSTICK", nullptr, L"彩色棒状线", L"彩色棒状线\r\n用法:\r\nCOLORSTICK", 0, 20, false, {}},
    {677, L"LINESTICK", nullptr, L"棒状指标线", L"棒状指标线\r\n用法:\r\nLINESTICK", 0, 20, false, {}},
    {676, L"VOLSTICK", nullptr, L"成交量柱状线", L"成交量柱状线\r\n用法:\r\nVOLSTICK", 0, 20, false, {}},
    {678, L"CROSSDOT", nullptr, L"叉状线或x状线", L"叉状线或x状线\r\n用法:\r\nCROSSDOT", 0, 20, false, {}},
    {679, L"CIRCLEDOT", nullptr, L"小圆圈线", L"小圆圈线\r\n用法:\r\nCIRCLEDOT", 0, 20, false, {}},
    {680, L"POINTDOT", nullptr, L"点状线", L"点状线\r\n用法:\r\nPOINTDOT", 0, 20, false, {}},
    {681, L"LINEDASH", nullptr, L"长虚线", L"长虚线\r\n用法:\r\nLINEDASH", 0, 20, false, {}},
    {682, L"LINEDOT", nullptr, L"短虚线", L"短虚线\r\n用法:\r\nLINEDOT", 0, 20, false, {}},
    {683, L"LINEDASHDOT", nullptr, L"长短虚线", L"长短虚线\r\n用法:\r\nLINEDASHDOT", 0, 20, false, {}},
    {65535, L"ALIGN", nullptr, L"对齐方式", L"对齐方式\r\n用法:\r\nALIGN", 0, 20, false, {}},
    {65535, L"SHIFT", nullptr, L"指标线偏移", L"指标线偏移\r\n用法:\r\nSHIFT", 0, 20, false, {}},
    {65535, L"PRECISION", nullptr, L"显示小数位数", L"显示小数位数\r\n用法:\r\nPRECISION", 0, 20, false, {}},
    {65535, L"LINETHICK", nullptr, L"指标线粗细", L"指标线粗细\r\n用法:\r\nLINETHICK", 0, 20, false, {}},
    {65535, L"PXUP", nullptr, L"上偏移", L"上偏移\r\n用法:\r\nPXUP", 0, 20, false, {}},
    {65535, L"PXDN", nullptr, L"下偏移", L"下偏移\r\n用法:\r\nPXDN", 0, 20, false, {}},
    {65535, L"NOAXIS", nullptr, L"无坐标", L"无坐标\r\n用法:\r\nNOAXIS", 0, 20, false, {}},
    {65535, L"TFILTER", nullptr, L"交易过滤", L"交易过滤\r\n用法:\r\nTFILTER", 0, 20, false, {}},
    {65535, L"COLOR", nullptr, L"指标线颜色", L"指标线颜色\r\n用法:\r\nCOLOR", 0, 20, false, {}},
    {65535, L"COLORBLACK", nullptr, L"黑色", L"黑色\r\n用法:\r\nCOLORBLACK", 0, 20, false, {}},
    {65535, L"COLORRED", nullptr, L"红色", L"红色\r\n用法:\r\nCOLORRED", 0, 20, false, {}},
    {65535, L"COLORGREEN", nullptr, L"绿色", L"绿色\r\n用法:\r\nCOLORGREEN", 0, 20, false, {}},
    {65535, L"COLORBLUE", nullptr, L"蓝色", L"蓝色\r\n用法:\r\nCOLORBLUE", 0, 20, false, {}},
    {65535, L"COLORWHITE", nullptr, L"白色", L"白色\r\n用法:\r\nCOLORWHITE", 0, 20, false, {}},
    {65535, L"COLORGRAY", nullptr, L"灰色", L"灰色\r\n用法:\r\nCOLORGRAY", 0, 20, false, {}},
    {65535, L"COLORYELLOW", nullptr, L"黄色", L"黄色\r\n用法:\r\nCOLORYELLOW", 0, 20, false, {}},
    {65535, L"COLORCYAN", nullptr, L"青色", L"青色\r\n用法:\r\nCOLORCYAN", 0, 20, false, {}},
    {65535, L"COLORMAGENTA", nullptr, L"晶红色", L"晶红色\r\n用法:\r\nCOLORMAGENTA", 0, 20, false, {}},
    {65535, L"COLORBROWN", nullptr, L"棕色", L"棕色\r\n用法:\r\nCOLORBROWN", 0, 20, false, {}},
    {65535, L".#$@", nullptr, L"引用操作符", L"引用操作符\r\n语法:\r\n.#$@", 0, 21, false, {}},
    {65535, L"[]", nullptr, L"数组下标", L"数组下标\r\n语法:\r\n[]", 0, 21, false, {}},
    {65535, L"ENTERLONG", nullptr, L"多头买入", L"多头买入\r\n语法:\r\nENTERLONG", 0, 21, false, {}},
    {65535, L"EXITLONG", nullptr, L"多头卖出", L"多头卖出\r\n语法:\r\nEXITLONG", 0, 21, false, {}},
    {65535, L"ENTERSHORT", nullptr, L"空头买入", L"空头买入\r\n语法:\r\nENTERSHORT", 0, 21, false, {}},
    {65535, L"EXITSHORT", nullptr, L"空头卖出", L"空头卖出\r\n语法:\r\nEXITSHORT", 0, 21, false, {}},
    {65535, L"OR", nullptr, L"或", L"或\r\n语法:\r\nOR", 0, 21, false, {}},
    {65535, L"AND", nullptr, L"与", L"与\r\n语法:\r\nAND", 0, 21, false, {}},
    {65535, L"INPUT", nullptr, L"申明参数", L"申明参数\r\n语法:\r\nINPUT", 0, 21, false, {}},
    {65535, L"VARIABLE", nullptr, L"申明变量", L"申明变量\r\n语法:\r\nVARIABLE", 0, 21, false, {}},
    {65535, L"REFLINE", nullptr, L"设置坐标线", L"设置坐标线\r\n语法:\r\nREFLINE", 0, 21, false, {}},
    {65535, L"BEGIN", nullptr, L"把多条语句看作一条语句", L"把多条语句看作一条语句\r\n语法:\r\nBEGIN", 0, 21, false, {}},
    {65535, L"IF", nullptr, L"条件语句", L"条件语句\r\n语法:\r\nIF", 0, 21, false, {}},
    {65535, L"WHILE", nullptr, L"WHILE循环语句", L"WHILE循环语句\r\n语法:\r\nWHILE", 0, 21, false, {}},
    {65535, L"FOR", nullptr, L"FOR循环语句", L"FOR循环语句\r\n语法:\r\nFOR", 0, 21, false, {}},
    {65535, L"DO", nullptr, L"执行语句", L"执行语句\r\n语法:\r\nDO", 0, 21, false, {}},
    {65535, L"BREAK", nullptr, L"跳出循环", L"跳出循环\r\n语法:\r\nBREAK", 0, 21, false, {}},
    {65535, L"EXIT", nullptr, L"终止执行", L"终止执行\r\n语法:\r\nEXIT", 0, 21, false, {}},
    {65288, L"SETLBOUND", nullptr, L"设置下界", L"设置下界\r\n用法:\r\nSETLBOUND(X1,N2)", 2, 21, true, {6,2}},
    {45569, L"IVSBS", nullptr, L"交易类型", L"交易类型\r\n用法:\r\nIVSBS(S1,S2,N3)", 3, 22, true, {8,8,2}},
    {45570, L"IVSPRICE", nullptr, L"交易价格", L"交易价格\r\n用法:\r\nIVSPRICE(S1,S2,N3)", 3, 22, true, {8,8,2}},
    {45571, L"IVSVOL", nullptr, L"交易量", L"交易量\r\n用法:\r\nIVSVOL(S1,S2,N3)", 3, 22, true, {8,8,2}},
    {45572, L"FREEMARGIN", nullptr, L"可用资金", L"可用资金\r\n用法:\r\nFREEMARGIN(N)", 1, 22, true, {10}},
};
// clang-format on

struct Tables {
    // Entries in the layout given to callers outside, in row order, plus a closing entry. They
    // hold pointers to string literals, which last as long as the program, so nothing has to be
    // freed.
    std::vector<tagINNER_FNC> exported;
    // Argument rules by row index. This vector has no closing entry, so its size is the true
    // number of rows, and functionCount relies on that.
    std::vector<FunctionSignature> signatures;
    // Maps an id to its row index, not to the row itself, so the result can be used with each of
    // the parallel vectors. Help-only rows are absent.
    std::unordered_map<int, int> byId;
    // Function bound to each row, null until bindBuiltin sets it. Keeping handlers apart from
    // kRows lets the rows stay constant while the code that implements them registers itself at
    // run time.
    std::vector<BuiltinHandler> handlers;
    // Builds the vectors in one pass over kRows, pushing to exported and signatures together so
    // that their indexes agree. A row skipped in one of them would shift every later signature
    // against its name.
    Tables() {
        // Row order is kept as written, since findFunctionByWord returns the first match and
        // outside callers see the same sequence.
        for (const FunctionRow& r : kRows) {
            // The initializer follows the field order of tagINNER_FNC, with the trailing field set
            // to 0. A change in that structure's layout has to be mirrored here and in the closing
            // entry below.
            exported.push_back({r.id, r.name, r.alias, r.chinese, r.usage, r.argc, r.category, 0});
            signatures.push_back({r.hasSignature, r.masks});
            // Taken after the push, so the size less one is the index of the row just added: the
            // first row, OPEN, gets 0.
            int index = static_cast<int>(exported.size()) - 1;
            // Help-only rows repeat one id, so indexing them would trip the duplicate test at the
            // second such row. DATA2 and ALIGN are two examples that stand in the table together.
            if (r.id != kHelpOnlyId) {
                // emplace leaves an existing entry alone and reports false, so a repeated id stops
                // the build instead of silently hiding the later row. The exception leaves
                // tables() on first use, which makes a wrongly numbered new row show up at once.
                if (!byId.emplace(r.id, index).second) throw std::logic_error("duplicate built-in id");
            }
        }
        // Closing entry for callers that receive a bare pointer without a count. Its id alone does
        // not mark the end, because help-only rows carry the same one, beginning with DATA2 at
        // index 28; the null name does.
        exported.push_back({kHelpOnlyId, nullptr, nullptr, nullptr, nullptr, 0, 0, 0});
        // Sized from exported, closing entry included, so any index that findFunctionById returns
        // is in range. It must run after the last push, since the vector does not grow later.
        handlers.assign(exported.size(), nullptr);
    }
};

// The single instance, built at the first call from any function here. A function-local static is
// initialized once even when several threads arrive together, and it is ready for callers that run
// during the start-up of other files, whatever the order of their static objects. If the
// constructor throws, the next call tries again.
Tables& tables() {
    static Tables t;
    return t;
}

}  // namespace

// Counts the rows without the closing entry, which is why it asks signatures and not exported.
// Valid row indexes therefore run from 0 to this value less one.
int functionCount() { return static_cast<int>(tables().signatures.size()); }

// Throws std::out_of_range for a bad index, including the -1 of a failed lookup, which becomes a
// huge unsigned value. The index equal to functionCount() is still accepted and gives the closing
// entry with its null names. The reference stays valid until the program ends.
const tagINNER_FNC& functionRow(int index) { return tables().exported.at(index); }

// Takes the same index as functionRow but throws at functionCount(), as the closing entry has no
// signature. Callers need to look at defined before they trust the masks, which are all 0 for a
// row without a signature.
const FunctionSignature& functionSignature(int index) { return tables().signatures.at(index); }

// Returns the row index for an id, or -1 for an unknown one. The parser uses it to go from a token
// to the argument rules: id 23 leads to the row of MA, with 2 arguments and the masks 4 and 6.
int findFunctionById(int id) {
    // This id stands for many rows, so no single index could answer for it. Returning early also
    // keeps such rows from ever being given a handler through bindBuiltin.
    if (id == kHelpOnlyId) return -1;
    auto& ids = tables().byId;
    // Uses find and not the subscript operator, which would insert an entry with index 0 for an
    // unknown id and make it look like OPEN from then on.
    auto it = ids.find(id);
    return it == ids.end() ? -1 : it->second;
}

// Finds a word by exact, case-sensitive comparison of its whole length, so MA does not match MAX.
// The result is a row index and not an id; read nID from functionRow to get the id. The cost grows
// with the table, as the rows are searched one by one.
int findFunctionByWord(std::wstring_view word) {
    const auto& rows = tables().exported;
    // Stops before the closing entry, whose null names must not reach the comparisons below. The
    // upward order makes the earlier row win when two rows share a word.
    for (int i = 0; i < functionCount(); ++i) {
        const tagINNER_FNC& r = rows[i];
        // Words listed for help alone, such as BEGIN or COLORRED, are not calls and so yield -1.
        // This also keeps the IF statement's row out of the way: IF resolves to the function with
        // id 29.
        if (r.nID == kHelpOnlyId) continue;
        // The alias is tested for null because building a string view from a null pointer is
        // undefined. Name and Chinese word need no such test, as each row of kRows sets both. O,
        // OPEN and the Chinese word for it all return index 0.
        if (word == r.pszName || word == r.pszChinese || (r.pszAlias && word == r.pszAlias)) return i;
    }
    // No row matched. The value has to be tested before it is used as an index, since functionRow
    // throws on it.
    return -1;
}

// Tells drawing calls from those that compute a value. The test goes by number and does not
// consult the table, so it also accepts numbers inside the ranges that have no row, such as 53132.
// A drawing built-in given an id outside these ranges would have to be added here and to the
// matching tests in CheckCallArgs and CFncDrawItem::KindOfFunction.
bool isDrawingFunction(int id) {
    // 340 is tested by itself because 337 to 339 have no rows and are left out here, whereas
    // CheckCallArgs and KindOfFunction treat 331 to 340 as one range.
    return (id >= 331 && id <= 336) || id == 340 || (id >= 53120 && id <= 53137);
}

// Attaches the function that carries out a built-in. A second call for the same id replaces the
// first, and a null handler detaches it. The write takes no lock, so bindings belong before the
// time when other threads ask for handlers.
void bindBuiltin(int id, BuiltinHandler handler) {
    int index = findFunctionById(id);
    // An id without a row is ignored without notice, so a handler bound under a mistyped number
    // shows up only later, when builtinHandler returns null for the intended one.
    if (index >= 0) tables().handlers[index] = handler;
}

// Returns the function bound to an id. Null covers two cases, an id that has no row and a row that
// nothing was bound to, so the caller must test the result before calling it; findFunctionById
// tells the two apart.
BuiltinHandler builtinHandler(int id) {
    int index = findFunctionById(id);
    // The index comes from byId and handlers has a slot for each row, so the plain subscript stays
    // in range once -1 has been ruled out.
    return index >= 0 ? tables().handlers[index] : nullptr;
}

}  // namespace quantcore

// Gives outside callers the start of the exported entries, in the same order as the row indexes.
// No count is passed, so a reader walks on until it meets the entry with a null name.
void gGetFncInfo(tagINNER_FNC** table) {
    // A null argument is ignored. Otherwise the caller gets a pointer into the live vector and not
    // a copy: it must not free it, and a change made through it is seen by every lookup by word.
    // The pointer stays valid because the vector never grows after construction.
    if (table) *table = quantcore::tables().exported.data();
}
