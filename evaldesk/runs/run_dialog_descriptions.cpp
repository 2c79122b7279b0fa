#include "evaldesk/runs/run_dialog_descriptions.h"

namespace evaldesk {
namespace {

constexpr std::uint32_t V = kVisible;

// "条件选股": the chooser page on top, then the listed conditions, the
// range, the history period, the output block and the run's progress.
DialogDescription explorationTemplate() {
    return {IDD_EXPLORATION, 388, 392, L"条件选股",
            {
                {L"SysTabControl32", 366, 0, 0, 0, 0, 0, L"Tab1"},
                {L"Static", 367, 0, 4, 2, 380, 226, L""},
                {L"Button", 1011, kBsGroupBox | V, 4, 236, 188, 80, L"组合条件"},
                {L"ListBox", 481, V, 10, 246, 126, 64, L""},
                {L"Button", 409, kBsAutoRadioButton | V, 142, 246, 22, 12, L"与"},
                {L"Button", 410, kBsAutoRadioButton | V, 166, 246, 22, 12, L"或"},
                {L"Button", 443, kBsPushButton | V, 142, 262, 44, 14, L"加入"},
                {L"Button", 444, kBsPushButton | V, 142, 279, 44, 14, L"删除"},
                {L"Button", 445, kBsPushButton | V, 142, 296, 44, 14, L"保存"},
                {L"Button", 448, kBsGroupBox | V, 198, 236, 186, 40, L"选股范围"},
                {L"Edit", 392, kEsMultiline | kEsReadOnly | V, 204, 246, 130, 24, L""},
                {L"Button", 441, kBsPushButton | V, 338, 249, 42, 14, L"改变范围"},
                {L"Button", 403, kBsAutoCheckBox | V, 200, 282, 10, 12, L""},
                {L"Static", 376, V, 212, 283, 90, 12, L"历史时间段选股"},
                {L"SysDateTimePick32", 390, V, 200, 298, 84, 14, L""},
                {L"Static", 374, V, 288, 299, 6, 12, L"-"},
                {L"SysDateTimePick32", 391, V, 298, 298, 84, 14, L""},
                {L"Button", 449, kBsGroupBox | V, 4, 326, 188, 28, L"选股输出到板块"},
                {L"Static", 375, V, 10, 336, 126, 12, L""},
                {L"Button", 440, kBsPushButton | V, 142, 334, 44, 14, L"选择板块"},
                {L"Static", 377, V, 198, 322, 186, 24, L"提示：为确保选股结果正确，请下载完整的历史数据。"},
                {L"Static", 373, V, 4, 358, 244, 12, L"请设置或选择选股条件...."},
                {L"msctls_progress32", 1043, 0, 4, 374, 244, 10, L""},
                {L"Button", 1030, kBsPushButton | V, 252, 370, 44, 16, L"执行选股"},
                {L"Button", 442, kBsPushButton | V, 298, 370, 46, 16, L"成功率测试"},
                {L"Button", 2, kBsPushButton | V, 346, 370, 38, 16, L"退出"},
            }};
}

// "选择范围": the blocks to tick and the quick locate.
DialogDescription addBlockTemplate() {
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

}  // namespace

void addRunDialogDescriptions(std::map<int, DialogDescription>& all) {
    for (DialogDescription d : {explorationTemplate(), addBlockTemplate(), selectBlockTemplate(), successTestTemplate(), downloadTemplate(),
                            tradeDetailTemplate(), evaluateResultTemplate()}) all[d.id] = std::move(d);
}

}  // namespace evaldesk
