/*
 * Builds the layouts of fourteen run dialogs as plain data and files them in the caller's map
 * under their dialog ids. Each template function returns one description: id, width, height,
 * caption and a list of control rows. The exit-rules page computes most of its rows from a small
 * rule table; the others are fixed lists. No window is created here, so the rows settle just the
 * starting text, place and flags of a control. Anything that shows, enables or fills it later has
 * to know the id its row gives.
 */
#include "evaldesk/runs/run_dialog_descriptions.h"

namespace evaldesk {
namespace {

// A row reads class, id, flags, x, y, width, height, text. Leaving V out makes a control start
// hidden: the selection dialog's progress bar 1043 has flags 0, while the download dialog's 1043
// has V. Ids count within one dialog, so 1030 is 执行选股 in one and 新建 in another.
constexpr std::uint32_t V = kVisible;

// "条件选股": the chooser page on top, then the listed conditions, the
// range, the history period, the output block and the run's progress.
DialogDescription explorationTemplate() {
    // Two columns under the page: the condition list and the output block on
    // the left, the range, the history period and the hint on the right.
    return {IDD_EXPLORATION, 470, 392, L"条件选股",
            {
                {L"SysTabControl32", 366, 0, 0, 0, 0, 0, L"Tab1"},
                {L"Static", 367, 0, 4, 2, 462, 226, L""},
                {L"Button", 1011, kBsGroupBox | V, 4, 236, 232, 84, L"组合条件"},
                {L"ListBox", 481, V, 10, 248, 174, 66, L""},
                {L"Button", 409, kBsAutoRadioButton | V, 190, 248, 20, 12, L"与"},
                {L"Button", 410, kBsAutoRadioButton | V, 212, 248, 20, 12, L"或"},
                {L"Button", 443, kBsPushButton | V, 190, 264, 42, 14, L"加入"},
                {L"Button", 444, kBsPushButton | V, 190, 281, 42, 14, L"删除"},
                {L"Button", 445, kBsPushButton | V, 190, 298, 42, 14, L"保存"},
                {L"Button", 448, kBsGroupBox | V, 242, 236, 224, 40, L"选股范围"},
                {L"Edit", 392, kEsMultiline | kEsReadOnly | V, 248, 248, 164, 24, L""},
                {L"Button", 441, kBsPushButton | V, 416, 251, 44, 14, L"改变范围"},
                {L"Button", 403, kBsAutoCheckBox | V, 244, 282, 10, 12, L""},
                {L"Static", 376, V, 256, 283, 90, 12, L"历史时间段选股"},
                {L"SysDateTimePick32", 390, V, 244, 298, 100, 14, L""},
                {L"Static", 374, V, 348, 299, 6, 12, L"-"},
                {L"SysDateTimePick32", 391, V, 358, 298, 100, 14, L""},
                {L"Button", 449, kBsGroupBox | V, 4, 324, 232, 30, L"选股输出到板块"},
                {L"Static", 375, V, 10, 336, 174, 12, L""},
                {L"Button", 440, kBsPushButton | V, 190, 335, 42, 14, L"选择板块"},
                {L"Static", 377, V, 244, 326, 220, 24, L"提示：为确保选股结果正确，请下载完整的历史数据。"},
                {L"Static", 373, V, 4, 358, 300, 12, L"请设置或选择选股条件...."},
                {L"msctls_progress32", 1043, 0, 4, 374, 300, 10, L""},
                {L"Button", 1030, kBsPushButton | V, 330, 370, 44, 16, L"执行选股"},
                {L"Button", 442, kBsPushButton | V, 378, 370, 46, 16, L"成功率测试"},
                {L"Button", 2, kBsPushButton | V, 428, 370, 38, 16, L"退出"},
            }};
}

// "选择范围": the blocks to tick and the quick locate.
DialogDescription addBlockTemplate() {
    // The bottom line is packed tight: caption to x 60, edit 62 to 114, 确定 118 to 156, 取消 158 to
    // 196, which is also the list's right edge (4 + 192). Widening one control means moving its
    // neighbours.
    return {IDD_SEL_ADD_BLOCK, 200, 236, L"选择范围",
            {
                {L"SysListView32", 481, 0x1 | V, 4, 4, 192, 196, L""},
                {L"Static", 373, V, 4, 208, 56, 12, L"快速定位板块"},
                {L"Edit", 392, V, 62, 206, 52, 14, L""},
                {L"Button", 1, kBsDefPushButton | V, 118, 206, 38, 16, L"确定"},
                {L"Button", 2, kBsPushButton | V, 158, 206, 38, 16, L"取消"},
            }};
}

// "加入到板块": the block tree and the chosen block.
DialogDescription selectBlockTemplate() {
    // kTvsEditLabels lets a block's name be edited in place in the tree, which the tree of the
    // commodity picker does not ask for. Static 373 starts empty and is the line for the chosen
    // block.
    return {IDD_SELECT_BLOCK, 180, 236, L"加入到板块",
            {
                {L"SysTreeView32", 383, kTvsEditLabels | V, 4, 4, 172, 188, L""},
                {L"Static", 373, V, 4, 198, 172, 12, L""},
                {L"Button", 1030, kBsPushButton | V, 4, 214, 40, 16, L"新建"},
                {L"Button", 1, kBsDefPushButton | V, 94, 214, 40, 16, L"确定"},
                {L"Button", 2, kBsPushButton | V, 136, 214, 40, 16, L"取消"},
            }};
}

// "选股成功率测试": the test's settings, then the report, list and chart
// stacked under one tab strip.
DialogDescription successTestTemplate() {
    // Report 434, list 481 and chart 454 have the same rectangle (6, 80, 388 by 194) and of these
    // just the report has V, so the dialog opens on it. Switching views means hiding one and
    // showing another, and a new size belongs in all three rows. The progress bar, buttons 441 and
    // 440 and the hint 380 start hidden too. Combo heights of 80 and 160 cover the dropped list,
    // as in Win32 dialog templates, not the closed box on its line.
    return {IDD_SUCCESS_TEST, 400, 300, L"选股成功率测试",
            {
                {L"Static", 373, V, 6, 8, 36, 12, L"测试时段"},
                {L"SysDateTimePick32", 390, V, 44, 6, 70, 14, L""},
                {L"Static", 379, V, 117, 8, 6, 12, L"-"},
                {L"SysDateTimePick32", 391, V, 125, 6, 70, 14, L""},
                {L"Static", 374, V, 206, 8, 36, 12, L"目标周期"},
                {L"Edit", 392, V, 244, 6, 30, 14, L""},
                {L"ComboBox", 385, kCbsDropDownList | V, 278, 6, 46, 80, L""},
                {L"Static", 375, V, 6, 28, 36, 12, L"目标利润"},
                {L"Edit", 393, V, 44, 26, 40, 14, L""},
                {L"Static", 376, V, 87, 28, 8, 12, L"%"},
                {L"Button", 409, kBsAutoRadioButton | V, 100, 27, 32, 12, L"多头"},
                {L"Button", 410, kBsAutoRadioButton | V, 134, 27, 32, 12, L"空头"},
                {L"Static", 377, V, 172, 28, 28, 12, L"介入点"},
                {L"ComboBox", 384, kCbsDropDownList | V, 202, 26, 72, 160, L""},
                {L"Static", 378, V, 280, 28, 56, 12, L"交收方式: T + "},
                {L"Edit", 394, V, 338, 26, 20, 14, L""},
                {L"msctls_progress32", 1043, 0, 6, 48, 300, 10, L""},
                {L"Button", 1030, kBsDefPushButton | V, 350, 44, 44, 16, L"测试"},
                {L"SysTabControl32", 366, V, 6, 64, 388, 14, L""},
                {L"RichEdit20W", 434, kEsMultiline | kEsReadOnly | V, 6, 80, 388, 194, L""},
                {L"SysListView32", 481, 0x1, 6, 80, 388, 194, L""},
                {L"LINE_CHART_CTRL", 454, 0, 6, 80, 388, 194, L""},
                {L"Button", 441, kBsPushButton, 6, 280, 60, 16, L"个股明细列表"},
                {L"Button", 440, kBsPushButton, 70, 280, 44, 16, L"对比测试"},
                {L"Static", 380, 0, 118, 282, 50, 12, L"(双击看图)"},
                {L"Button", 1035, kBsPushButton | V, 302, 280, 44, 16, L"拷贝"},
                {L"Button", 2, kBsPushButton | V, 350, 280, 44, 16, L"关闭"},
            }};
}

// "交易详情报告": one stock's entries and its result line.
DialogDescription tradeDetailTemplate() {
    // The list ends at y 194 (20 + 174) and the buttons start at 200, so a taller list needs a
    // taller dialog and lower buttons. Static 373 starts empty for the result line.
    return {IDD_TRADE_DETAIL, 360, 220, L"交易详情报告",
            {
                {L"Static", 373, V, 6, 4, 348, 12, L""},
                {L"SysListView32", 481, 0x1 | V, 6, 20, 348, 174, L""},
                {L"Button", 1030, kBsPushButton | V, 262, 200, 44, 16, L"拷贝"},
                {L"Button", 2, kBsPushButton | V, 310, 200, 44, 16, L"关闭"},
            }};
}

// "历史数据下载": the hint, period, date range, ex-rights mode, the blocks
// to download and the download's progress.
DialogDescription downloadTemplate() {
    // The hint's line breaks are fixed in its text, so a change to the width of static 377 calls
    // for new breaks. Tick box 403 has no text of its own: its caption is static 378 beside it,
    // and the two must move together. 暂停下载 (1035) starts hidden in the gap between the progress
    // bar's end at x 170 and 下载 at 216, so showing it displaces nothing. The date pickers are 1044
    // and 1045 here, not 390 and 391 as in the other dialogs of this table.
    return {IDD_DOWNLOAD, 300, 240, L"历史数据下载",
            {
                {L"Button", 1011, kBsGroupBox | V, 6, 8, 88, 96, L"提示"},
                {L"Static", 377, V, 10, 20, 82, 80,
                 L"  为了保证选股结果\n的正确性，建议您先\n下载选股范围内所有\n股票的历史数据；同\n时建议您在盘后下载\n数据，以免影响您的\n看盘！！"},
                {L"Static", 374, V, 98, 8, 44, 12, L"周期选择："},
                {L"ComboBox", 384, kCbsDropDownList | V, 144, 6, 70, 160, L""},
                {L"Button", 403, kBsAutoCheckBox | V, 98, 26, 10, 12, L""},
                {L"Static", 378, V, 110, 27, 80, 12, L"下载时间段数据："},
                {L"SysDateTimePick32", 1044, V, 98, 42, 84, 14, L""},
                {L"Static", 373, V, 186, 44, 6, 12, L"-"},
                {L"SysDateTimePick32", 1045, V, 196, 42, 84, 14, L""},
                {L"Button", 448, kBsGroupBox | V, 98, 70, 196, 34, L"除复权选择："},
                {L"Button", 415, kBsAutoRadioButton | V, 104, 82, 56, 12, L"除权数据"},
                {L"Button", 416, kBsAutoRadioButton | V, 164, 82, 60, 12, L"前复权数据"},
                {L"Button", 417, kBsAutoRadioButton | V, 228, 82, 60, 12, L"后复权数据"},
                {L"Button", 449, kBsGroupBox | V, 6, 114, 288, 90, L"板块选择"},
                {L"SysListView32", 481, 0x1 | 0x4000 | V, 12, 124, 276, 74, L""},
                {L"Static", 375, V, 6, 208, 288, 12, L""},
                {L"msctls_progress32", 1043, V, 6, 224, 164, 10, L""},
                {L"Button", 1035, kBsPushButton, 174, 220, 40, 16, L"暂停下载"},
                {L"Button", 440, kBsDefPushButton | V, 216, 220, 40, 16, L"下载"},
                {L"Button", 1030, kBsPushButton | V, 258, 220, 36, 16, L"跳过"},
            }};
}

// "系统交易评价": six views over one place, the entries below them.
DialogDescription evaluateResultTemplate() {
    // Chart 451, report 434 and list 481 share one rectangle (4, 20, 412 by 200) and all three
    // have V, so these rows do not settle which view is seen. The three buttons start hidden. At y
    // 280 they lie over the entries list 482, which runs from 224 to 296, so that list has to give
    // way when they are shown.
    return {IDD_EVALUATE_RESULT, 420, 300, L"系统交易评价",
            {
                {L"SysTabControl32", 366, V, 4, 4, 412, 14, L""},
                {L"LINE_CHART_CTRL", 451, V, 4, 20, 412, 200, L""},
                {L"RichEdit20W", 434, kEsMultiline | kEsReadOnly | V, 4, 20, 412, 200, L""},
                {L"SysListView32", 481, 0x1 | V, 4, 20, 412, 200, L""},
                {L"SysListView32", 482, 0x1 | 0x4 | V, 4, 224, 412, 72, L""},
                {L"Button", 440, kBsPushButton, 250, 280, 50, 16, L"存结果"},
                {L"Button", 1030, kBsPushButton, 306, 280, 50, 16, L"存参数"},
                {L"Button", 1035, kBsPushButton, 362, 280, 50, 16, L"拷贝"},
            }};
}

// "指标公式-交易测评": the page tabs, then the wizard's buttons.
DialogDescription tradeEvaluateTemplate() {
    // The progress bar and the buttons 调入 and 保存 start hidden and share the lower left corner: the
    // bar spans x 4 to 104, the buttons 4 to 48 and 52 to 96. Showing both at once would draw one
    // over the other. <上一步 starts disabled, as the first page has none before it. The tab
    // control's 384 by 250 has room for the four templates without a caption below, each 380 by
    // 226, so a change of size here concerns them too.
    return {IDD_TRADE_EVALUATE, 392, 280, L"指标公式-交易测评",
            {
                {L"SysTabControl32", 366, V, 4, 4, 384, 250, L""},
                {L"Static", 374, 0, 8, 20, 40, 12, L"优化参数"},
                {L"msctls_progress32", 1043, 0, 4, 262, 100, 10, L""},
                {L"Button", 1030, kBsPushButton, 4, 260, 44, 16, L"调入"},
                {L"Button", 1035, kBsPushButton, 52, 260, 44, 16, L"保存"},
                {L"Button", 440, kBsPushButton | kDisabled | V, 188, 260, 48, 16, L"<上一步"},
                {L"Button", 441, kBsPushButton | V, 240, 260, 48, 16, L"下一步>"},
                {L"Button", 442, kBsDefPushButton | V, 292, 260, 46, 16, L"开始"},
                {L"Button", 2, kBsPushButton | V, 342, 260, 46, 16, L"关闭"},
            }};
}

// "建仓规则": what the test does on an entry signal, shown only.
DialogDescription evalEntryRulesTemplate() {
    // Each visible input is disabled, so the page shows the rules without letting them be edited.
    // The hidden rows belong to two sentences: 379, 392 and 380 give the share of free money per
    // entry, 382 and 393 the percentage by which an entry shrinks against the one before. Edits
    // 392 and 393 lack kDisabled as well, so merely showing them would make them editable.
    return {IDD_EVAL_JCTJ, 380, 226, L"",
            {
                {L"Static", 372, V, 10, 10, 40, 12, L"测试时段"},
                {L"SysDateTimePick32", 390, kDisabled | V, 52, 8, 84, 14, L""},
                {L"Static", 373, V, 140, 10, 6, 12, L"-"},
                {L"SysDateTimePick32", 391, kDisabled | V, 150, 8, 84, 14, L""},
                {L"Static", 374, V, 10, 30, 230, 12, L"测试结束时全部品种强制平仓，强制平仓收益计算方法:"},
                {L"ComboBox", 384, kCbsDropDownList | kDisabled | V, 244, 28, 70, 80, L""},
                {L"Button", 448, kBsGroupBox | V, 6, 52, 368, 124, L"建仓条件"},
                {L"Static", 376, V, 14, 66, 20, 12, L"条件:"},
                {L"Static", 377, V, 36, 66, 330, 12, L"之间"},
                {L"Static", 375, V, 14, 86, 52, 12, L"满足时，使用"},
                {L"ComboBox", 385, kCbsDropDownList | kDisabled | V, 68, 84, 80, 80, L""},
                {L"Static", 379, 0, 154, 86, 36, 12, L"每次投入"},
                {L"Edit", 392, 0, 192, 84, 40, 14, L""},
                {L"Static", 380, 0, 236, 86, 60, 12, L"%的可用资金"},
                {L"Static", 381, V, 14, 106, 120, 12, L"单个品种占总资产的比例上限："},
                {L"Edit", 395, kDisabled | V, 136, 104, 40, 14, L"100"},
                {L"Static", 378, V, 180, 106, 10, 12, L"%"},
                {L"Static", 383, V, 14, 126, 60, 12, L"出现连续信号时"},
                {L"ComboBox", 386, kCbsDropDownList | kDisabled | V, 76, 124, 72, 80, L""},
                {L"Static", 382, 0, 154, 126, 80, 12, L"较上一次递减百分之"},
                {L"Edit", 393, 0, 236, 124, 40, 14, L""},
                {L"Button", 403, kBsAutoCheckBox | kDisabled | V, 14, 146, 10, 12, L""},
                {L"Static", 450, V, 26, 147, 20, 12, L"忽略"},
                {L"Edit", 394, kDisabled | V, 48, 144, 36, 14, L""},
                {L"Static", 451, V, 88, 147, 100, 12, L"周期内发出的连续信号"},
            }};
}

// "交易方式": direction, fees and the trade prices.
DialogDescription evalTradingTemplate() {
    // Two sets of fee inputs share the place from x 200, y 36. Edits 394 and 395 with caption 373
    // are visible and suit 按成交额计算; 399, 374, 400 and 375 are hidden and suit 按成交量计算. The sets have
    // to be swapped whole, since caption 373 at x 268 would cover part of edit 400 at 276. The
    // profit method, the margin ratio and the two tick boxes at the bottom are disabled, so they
    // show a choice without offering it.
    return {IDD_EVAL_JYFS, 380, 226, L"",
            {
                {L"Button", 448, kBsGroupBox | V, 6, 8, 180, 48, L"交易方向"},
                {L"Button", 409, kBsAutoRadioButton | V, 14, 20, 70, 12, L"单向交易"},
                {L"Button", 410, kBsAutoRadioButton | V, 96, 20, 70, 12, L"双向交易"},
                {L"Button", 411, kBsAutoRadioButton | V, 14, 38, 70, 12, L"多头测试"},
                {L"Button", 412, kBsAutoRadioButton | V, 96, 38, 70, 12, L"空头测试"},
                {L"Button", 449, kBsGroupBox | V, 194, 8, 180, 48, L"交易费用"},
                {L"Button", 413, kBsAutoRadioButton | V, 200, 20, 76, 12, L"按成交额计算"},
                {L"Button", 414, kBsAutoRadioButton | V, 280, 20, 76, 12, L"按成交量计算"},
                {L"Edit", 394, V, 200, 36, 30, 14, L""},
                {L"Edit", 395, V, 234, 36, 30, 14, L""},
                {L"Static", 373, V, 268, 38, 50, 12, L"% 成交额"},
                {L"Edit", 399, 0, 200, 36, 30, 14, L"10"},
                {L"Static", 374, 0, 232, 38, 40, 12, L"元/手(口)"},
                {L"Edit", 400, 0, 276, 36, 30, 14, L"5"},
                {L"Static", 375, 0, 308, 38, 64, 12, L"计价单位(比如吨)/手"},
                {L"Button", 1011, kBsGroupBox | V, 6, 66, 368, 48, L"收益计算"},
                {L"Button", 415, kBsAutoRadioButton | kDisabled | V, 14, 78, 150, 12, L"股票方式(买卖差价*成交量-手续费)"},
                {L"Button", 416, kBsAutoRadioButton | kDisabled | V, 180, 78, 60, 12, L"期货方式"},
                {L"Edit", 398, kDisabled | V, 14, 94, 36, 14, L"100"},
                {L"Static", 376, V, 54, 96, 60, 12, L"% 保证金比例"},
                {L"Button", 450, kBsGroupBox | V, 6, 124, 368, 52, L"交易价格"},
                {L"Static", 377, V, 14, 138, 40, 12, L"多头建仓"},
                {L"ComboBox", 384, kCbsDropDownList | V, 56, 136, 76, 160, L""},
                {L"Static", 378, V, 194, 138, 40, 12, L"多头平仓"},
                {L"ComboBox", 385, kCbsDropDownList | V, 236, 136, 76, 160, L""},
                {L"Static", 379, V, 14, 156, 40, 12, L"空头建仓"},
                {L"ComboBox", 386, kCbsDropDownList | V, 56, 154, 76, 160, L""},
                {L"Static", 380, V, 194, 156, 40, 12, L"空头平仓"},
                {L"ComboBox", 387, kCbsDropDownList | V, 236, 154, 76, 160, L""},
                {L"Button", 402, kBsAutoCheckBox | kDisabled | V, 10, 186, 10, 12, L""},
                {L"Static", 381, V, 22, 187, 80, 12, L"允许零股买卖"},
                {L"Button", 403, kBsAutoCheckBox | kDisabled | V, 120, 186, 10, 12, L""},
                {L"Static", 382, V, 132, 187, 120, 12, L"可用资金为负数时强制平仓"},
            }};
}

// "平仓止损": the five exit rules and the stop prices.
DialogDescription evalStopTemplate() {
    // Starts without rows: the rule lines are appended by the loop below, the stop-price line
    // after it.
    DialogDescription d{IDD_EVAL_PCTJ, 380, 226, L"", {}};
    auto& i = d.items;
    // One entry per rule: the ids of its tick box, period edit, percent edit and close-ratio edit,
    // then the line's y. An id of 0 means the rule has no such edit and none is made. A rule
    // without periods has a null middle text, which is read only inside the r.periods branch, so
    // the two must be set together. Lines stand 20 apart, from y 10 to 90.
    const struct { int check, periods, percent, ratio, y; const wchar_t *before, *middle; } rules[] = {
        {406, 398, 0, 399, 10, L"目标周期平仓:开仓", L"周期后，无论涨跌都平仓 "},
        {402, 0, 392, 400, 30, L"目标利润止赢:与开仓价相比价格有利变动达到", nullptr},
        {403, 0, 393, 401, 50, L"最大损失止损:与开仓价相比价格不利变动达到", nullptr},
        {404, 394, 395, 419, 70, L"回落平仓:与最高市值相比", L"周期内价格不利变动达到"},
        {405, 396, 397, 420, 90, L"横盘平仓:与开仓价相比在", L"周期内价格有利幅度小于"},
    };
    int label = 373;
    for (const auto& r : rules) {
        i.push_back({L"Button", r.check, kBsAutoCheckBox | V, 8, r.y, 10, 12, L""});
        // x is the running left edge of the next control. It starts at 20, just past the tick box,
        // which ends at 18.
        int x = 20;
        // A rule with a period edit gets 100 units for its first words, one that runs straight on
        // to the percentage gets 178. In the second case x becomes 20 + 178 + 2 = 200, where the
        // percent edits of both such rules line up.
        const int firstWidth = r.periods ? 100 : 178;
        i.push_back({L"Static", label++, V, x, r.y + 1, firstWidth, 12, r.before});
        x += firstWidth + 2;
        if (r.periods) {
            i.push_back({L"Edit", r.periods, V, x, r.y - 1, 28, 13, L""});
            // The edit is 28 wide, so a step of 32 leaves a gap of 4: x goes from 122 to 154.
            x += 32;
            // The middle text is kept narrower when a percent edit must follow. For 回落平仓 x becomes
            // 154 + 94 = 248, and the edit with its % sign ends at 292, short of the column at
            // 300. 目标周期平仓 has no percentage, so its text may take 120 and end at 274.
            i.push_back({L"Static", label++, V, x, r.y + 1, r.percent ? 92 : 120, 12, r.middle});
            x += r.percent ? 94 : 122;
        }
        if (r.percent) {
            i.push_back({L"Edit", r.percent, V, x, r.y - 1, 32, 13, L""});
            // x is not moved on after this, because the remaining controls of the line stand at
            // fixed places.
            i.push_back({L"Static", label++, V, x + 34, r.y + 1, 10, 12, L"%"});
        }
        // The close ratio ignores x and starts at 300, which gives one straight column whatever
        // parts a rule has. Anything placed before it must therefore end by 300. Its edit is
        // disabled and reads 100.
        i.push_back({L"Static", label++, V, 300, r.y + 1, 28, 12, L"平仓比"});
        i.push_back({L"Edit", r.ratio, kDisabled | V, 330, r.y - 1, 28, 13, L"100"});
        i.push_back({L"Static", label++, V, 360, r.y + 1, 10, 12, L"%"});
    }
    // The last rule stands at y 90, so this line at 118 to 120 is clear of it; a sixth rule at 110
    // would run into it. Combo 385 is for the price the stop is computed on, 384 for when and at
    // what price the position is closed.
    i.push_back({L"Static", label++, V, 8, 120, 70, 12, L"止损条件计算价"});
    i.push_back({L"ComboBox", 385, kCbsDropDownList | V, 80, 118, 76, 80, L""});
    i.push_back({L"Static", label++, V, 170, 120, 80, 12, L"止损平仓时机与价位"});
    i.push_back({L"ComboBox", 384, kCbsDropDownList | V, 252, 118, 76, 80, L""});
    return d;
}

// "市场模型": the model, the money and the commodities under test.
DialogDescription evalMarketTemplate() {
    // 全市场测试 and the amount of money are disabled, so as laid out the page offers the
    // single-commodity test with 1000000 per security. The list ends at x 312 and the two buttons
    // fill 320 to 368, inside the group box that ends at 374.
    return {IDD_EVAL_SCMX, 380, 226, L"",
            {
                {L"Button", 409, kBsAutoRadioButton | V, 10, 8, 70, 12, L"单品种测试"},
                {L"Button", 410, kBsAutoRadioButton | kDisabled | V, 90, 8, 70, 12, L"全市场测试"},
                {L"Static", 373, V, 10, 28, 80, 12, L"每只证券投入资金"},
                {L"Edit", 392, kDisabled | V, 92, 26, 60, 14, L"1000000"},
                {L"Static", 379, V, 156, 28, 10, 12, L"元"},
                {L"Button", 449, kBsGroupBox | V, 6, 50, 368, 170, L"测试对象"},
                {L"SysListView32", 481, 0x1 | V, 12, 62, 300, 152, L""},
                {L"Button", 1030, kBsPushButton | V, 320, 62, 48, 16, L"加入"},
                {L"Button", 1035, kBsPushButton | V, 320, 84, 48, 16, L"删除"},
            }};
}

// "选择证券": a block's commodities to pick from.
DialogDescription evalSelStockTemplate() {
    // The hint 373 promises picking several rows with Ctrl or SHIFT and all with Ctrl+A, so the
    // list's selection behaviour and this text have to change together. Static 374 starts empty.
    return {IDD_EVAL_SEL_STOCK, 300, 230, L"选择证券",
            {
                {L"SysTreeView32", 383, V, 4, 4, 120, 200, L""},
                {L"SysListView32", 481, 0x1 | V, 128, 4, 168, 200, L""},
                {L"Static", 373, V, 4, 212, 140, 12, L"按Ctrl或SHIFT键可复选,Ctrl+A全选"},
                {L"Static", 374, V, 150, 212, 50, 12, L""},
                {L"Button", 1, kBsDefPushButton | V, 210, 210, 42, 16, L"确定"},
                {L"Button", 2, kBsPushButton | V, 256, 210, 40, 16, L"取消"},
            }};
}

// "条件组合": the name, the groups and their conditions, and below them
// the group section that "多条件组>>" shows.
DialogDescription conditionEditTemplate() {
    // The main part ends at y 202 with 确定 and 取消, and the group section starts at 214. The
    // section's rows all have V and the height of 262 includes them, so the table describes the
    // unfolded window; a folded one can be had by cutting the height between 202 and 214. Edits
    // 393 and 394 stand inside one sentence, 向前 … 周期至 … 周期之间, so the statics around them must keep
    // their order.
    return {IDD_CONDITION_EDIT, 262, 262, L"条件组合",
            {
                {L"Static", 373, V, 6, 8, 56, 12, L"组合条件名称"},
                {L"Edit", 392, V, 64, 6, 130, 14, L""},
                {L"Button", 1011, kBsGroupBox | V, 6, 30, 192, 150, L"当前组合条件"},
                {L"SysTreeView32", 383, V, 12, 42, 180, 132, L""},
                {L"Button", 1030, kBsPushButton | V, 204, 42, 52, 16, L"条件相与"},
                {L"Button", 1035, kBsPushButton | V, 204, 62, 52, 16, L"条件相或"},
                {L"Button", 441, kBsPushButton | V, 204, 90, 52, 16, L"新增条件"},
                {L"Button", 440, kBsPushButton | V, 204, 110, 52, 16, L"修改条件"},
                {L"Button", 442, kBsPushButton | V, 204, 130, 52, 16, L"删除条件"},
                {L"Button", 443, kBsPushButton | V, 6, 186, 60, 16, L"多条件组>>"},
                {L"Button", 1, kBsDefPushButton | V, 150, 186, 50, 16, L"确定"},
                {L"Button", 2, kBsPushButton | V, 206, 186, 50, 16, L"取消"},
                {L"Button", 448, kBsGroupBox | V, 6, 214, 250, 44, L"条件组设定"},
                {L"Button", 409, kBsAutoRadioButton | V, 12, 224, 64, 12, L"条件组相与"},
                {L"Button", 410, kBsAutoRadioButton | V, 80, 224, 64, 12, L"条件组相或"},
                {L"Static", 374, V, 12, 242, 20, 12, L"向前"},
                {L"Edit", 393, V, 34, 240, 30, 14, L""},
                {L"Static", 375, V, 68, 242, 28, 12, L"周期至"},
                {L"Edit", 394, V, 98, 240, 30, 14, L""},
                {L"Static", 376, V, 132, 242, 36, 12, L"周期之间"},
                {L"Button", 444, kBsPushButton | V, 180, 222, 34, 16, L"新增"},
                {L"Button", 445, kBsPushButton | V, 218, 222, 34, 16, L"重设"},
            }};
}

}  // namespace

// Adds to the table the caller passes in and leaves its other entries alone. An id that is already
// there has its description replaced without notice, so ids must be unique across the whole table,
// the formula dialogs' included.
void addRunDialogDescriptions(std::map<int, DialogDescription>& all) {
    // A new template has to be listed here, or its id will not be found in the map. The elements
    // of a braced list are const, so d is a copy, which can then be moved into the map. Reading
    // d.id in the same statement is fine: std::move is just a cast, and the contents move when the
    // assignment runs, after the key has been looked up.
    for (DialogDescription d : {explorationTemplate(), addBlockTemplate(), selectBlockTemplate(), successTestTemplate(), downloadTemplate(),
                            tradeDetailTemplate(), evaluateResultTemplate(),
                            tradeEvaluateTemplate(), evalEntryRulesTemplate(), evalTradingTemplate(), evalStopTemplate(),
                            evalMarketTemplate(), evalSelStockTemplate(), conditionEditTemplate()}) all[d.id] = std::move(d);
}

}  // namespace evaldesk
