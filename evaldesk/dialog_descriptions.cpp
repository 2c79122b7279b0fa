#include "evaldesk/dialog_descriptions.h"

#include <map>
#include <tuple>

#include "dialog_template.h"
#include "evaldesk/runs/run_dialog_descriptions.h"

namespace evaldesk {
namespace {

constexpr std::uint32_t V = kVisible;

std::map<int, DialogDescription> build() {
    std::map<int, DialogDescription> all;
    auto add = [&](DialogDescription d) { all[d.id] = std::move(d); };

    // Keeping a chart picture or sharing it.
    add({IDD_SELECT_SHARE, 170, 78, L"新Zerl",
         {
             {L"Button", 1027, kBsAutoRadioButton, 14, 8, 90, 12, L"本地"},
             {L"Button", 1028, kBsAutoRadioButton, 14, 26, 90, 12, L"分享"},
             {L"Button", 1029, kBsAutoCheckBox, 14, 44, 90, 12, L"以后不再提示"},
             {L"Button", 1, kBsDefPushButton | V, 112, 50, 46, 16, L"确定"},
         }});

    // The buy signal of an indicator.
    add({IDD_INDEX_ENTER, 260, 118, L"指标买入信号",
         {
             {L"Button", 402, kBsAutoCheckBox | V, 10, 8, 10, 12, L""},
             {L"Static", 378, V, 22, 9, 100, 12, L"设置指标买入信号"},
             {L"Static", 376, V, 10, 30, 40, 12, L"指标线"},
             {L"ComboBox", 384, kCbsDropDownList | V, 52, 28, 90, 100, L""},
             {L"Static", 377, V, 10, 50, 100, 12, L"满足下面条件时："},
             {L"ComboBox", 385, kCbsDropDownList | V, 10, 66, 50, 100, L""},
             {L"ComboBox", 386, kCbsDropDown | V, 64, 66, 56, 100, L""},
             {L"Static", 373, V, 124, 68, 44, 12, L"与"},
             {L"ComboBox", 387, kCbsDropDown, 170, 66, 56, 100, L""},
             {L"Static", 374, V, 230, 68, 26, 12, L"之间"},
             {L"Static", 375, V, 10, 88, 80, 12, L"发出买入信号"},
             {L"Button", 1, kBsDefPushButton | V, 150, 96, 46, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 204, 96, 46, 16, L"取消"},
         }});

    // Moving a formula to another group.
    add({IDD_FML_MODIFY, 180, 52, L"转移到公式组",
         {
             {L"Static", 373, V, 10, 12, 36, 12, L"公式组"},
             {L"ComboBox", 384, kCbsDropDownList | kCbsSort | V, 50, 10, 120, 120, L""},
             {L"Button", 1, kBsDefPushButton | V, 70, 32, 46, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 124, 32, 46, 16, L"取消"},
         }});

    // Finding a formula in the tree.
    add({IDD_FML_SEARCH, 220, 74, L"查找公式",
         {
             {L"Static", 373, V, 10, 8, 150, 12, L"请输入公式全部或部分名称:"},
             {L"Edit", 392, V, 10, 22, 140, 14, L""},
             {L"Button", 1030, kBsDefPushButton | V, 160, 20, 50, 16, L"查找"},
             {L"Button", 2, kBsPushButton | V, 160, 42, 50, 16, L"关闭"},
             {L"Button", 448, kBsGroupBox | V, 10, 40, 140, 28, L"方向"},
             {L"Button", 409, kBsAutoRadioButton | V, 20, 52, 50, 12, L"向上"},
             {L"Button", 410, kBsAutoRadioButton | V, 80, 52, 50, 12, L"向下"},
         }});

    // One line of text or a password.
    add({IDD_INPUT, 186, 48, L"请输入",
         {
             {L"Static", 373, V, 4, 5, 179, 16, L""},
             {L"Edit", 392, V, 3, 24, 179, 14, L""},
             {L"Edit", 393, 0x20, 7, 24, 165, 14, L""},
             {L"Button", 1, kBsDefPushButton | V, 90, 44, 44, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 138, 44, 44, 16, L"取消"},
         }});

    // A text of several lines.
    add({IDD_INPUT_TEXTS, 292, 148, L"",
         {
             {L"Edit", 392, kEsMultiline | V, 2, 1, 289, 125, L""},
             {L"Button", 1, kBsDefPushButton | V, 196, 130, 44, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 246, 130, 44, 16, L"取消"},
         }});

    // A confirmation with "yes to all".
    add({IDD_QUERY, 240, 74, L"请确认",
         {
             {L"Static", 373, V, 10, 8, 222, 36, L""},
             {L"Button", 1030, kBsPushButton | V, 12, 52, 50, 16, L"全都是"},
             {L"Button", 1035, kBsDefPushButton | V, 68, 52, 50, 16, L"是"},
             {L"Button", 440, kBsPushButton | V, 124, 52, 50, 16, L"否"},
             {L"Button", 2, kBsPushButton | V, 180, 52, 50, 16, L"取消"},
         }});

    // The common (favourite) formulas.
    add({IDD_COMMON_FORMULA, 330, 232, L"常用指标",
         {
             {L"Static", -1, V, 8, 4, 100, 12, L"选择常用指标:"},
             {L"SysTreeView32", 383, V, 8, 18, 150, 184, L""},
             {L"Button", 1030, kBsPushButton | V, 164, 60, 58, 16, L"增 加 >>"},
             {L"Button", 1035, kBsPushButton | V, 164, 84, 58, 16, L"<< 删 除 "},
             {L"Button", 440, kBsPushButton | V, 164, 120, 58, 16, L"上 移"},
             {L"Button", 441, kBsPushButton | V, 164, 144, 58, 16, L"下 移"},
             {L"Static", -1, V, 228, 4, 100, 12, L"当前常用指标:"},
             {L"SysListView32", 481, 0x1 | 0x1000 | 0x4000 | 0x8 | V, 228, 18, 94, 184, L""},
             {L"Static", 373, V, 8, 204, 210, 24, L""},
             {L"Button", 1, kBsDefPushButton | V, 228, 210, 44, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 278, 210, 44, 16, L"取消"},
         }});

    // Importing and exporting formulas.
    add({IDD_FNC_PORT, 400, 250, L"导入公式",
         {
             {L"Static", 373, V, 8, 6, 240, 12, L"请在选中的公式前打勾"},
             {L"SysTreeView32", 383, kTvsCheckBoxes | kTvsEditLabels | V, 8, 20, 150, 200, L""},
             {L"Static", 374, V, 166, 6, 226, 12, L""},
             {L"Edit", 393, kEsMultiline | kEsReadOnly | V, 166, 20, 226, 40, L""},
             {L"Edit", 394, kEsMultiline | kEsReadOnly | V, 166, 64, 226, 136, L""},
             {L"Button", 1035, kBsPushButton | kBsPushLike | V, 166, 204, 70, 16, L"同名公式内容"},
             {L"Button", 406, kBsAutoCheckBox | V, 8, 228, 10, 12, L""},
             {L"Static", 453, V, 20, 229, 100, 12, L"所有公式导入到公式组:"},
             {L"Edit", 395, V, 122, 227, 80, 14, L""},
             {L"Button", 1, kBsDefPushButton | V, 290, 226, 46, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 346, 226, 46, 16, L"取消"},
             {L"Button", 440, kBsPushButton, 0, 0, 0, 0, L"&S"},
             {L"Button", 441, kBsPushButton, 0, 0, 0, 0, L"&E"},
         }});

    // Inserting a function: categories, functions, help, the item lists.
    add({IDD_FNC_INSERT, 400, 250, L"插入函数",
         {
             {L"SysListView32", 1001, 0x1 | 0x4 | 0x8 | 0x4000 | V, 6, 6, 100, 216, L""},
             {L"Static", 373, V, 112, 6, 280, 12, L"含个函数"},
             {L"SysListView32", 1006, 0x1 | 0x4 | 0x8 | V, 112, 20, 282, 124, L""},
             {L"Edit", 392, kEsMultiline | kEsReadOnly | V, 112, 148, 282, 74, L""},
             {L"ComboBox", 384, kCbsDropDownList, 6, 228, 170, 160, L""},
             {L"ComboBox", 385, kCbsDropDownList, 6, 228, 170, 160, L""},
             {L"Button", 1030, kBsPushButton, 180, 228, 40, 16, L"查找"},
             {L"Button", 1035, kBsPushButton, 224, 228, 50, 16, L"继续查找"},
             {L"Button", 1, kBsDefPushButton | V, 288, 228, 50, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 344, 228, 50, 16, L"取消"},
         }});

    // Adjusting an indicator's parameters: the frame marks the panel's place.
    add({IDD_MODIFY_PARAMS, 274, 222, L"调整指标参数",
         {
             {L"Button", 389, kBsGroupBox, 2, 0, 269, 201, L""},
             {L"Button", 1030, kBsPushButton, 7, 204, 60, 14, L"设为缺省参数"},
             {L"Button", 1035, kBsPushButton | V, 77, 204, 60, 14, L"恢复缺省参数"},
             {L"Button", 1, kBsDefPushButton | V, 165, 204, 43, 14, L"确定"},
             {L"Button", 2, kBsPushButton | V, 213, 204, 43, 14, L"取消"},
         }});

    // Choosing a formula, and for the condition editors a condition: the
    // tree on the left (all that stays for charts), the condition on the right.
    add({IDD_SELE_FML, 380, 249, L"选择指标",
         {
             {L"SysTreeView32", 383, V, 4, 4, 178, 218, L""},
             {L"Button", 1030, kBsPushButton | kDisabled | V, 4, 228, 40, 16, L"用法注释"},
             {L"Button", 1061, kBsPushButton | kDisabled | V, 48, 228, 40, 16, L"修改公式"},
             {L"Button", 1035, kBsPushButton, 92, 228, 42, 16, L"参数指引"},
             {L"Button", 2, kBsPushButton | V, 138, 228, 42, 16, L"取消"},
             {L"Button", 1, kBsDefPushButton | V, 330, 228, 44, 16, L"确定"},
             {L"Static", 377, V, 192, 7, 40, 12, L"分析周期"},
             {L"ComboBox", 388, kCbsDropDownList | V, 234, 4, 80, 120, L""},
             {L"Static", 373, V, 192, 22, 182, 12, L""},
             {L"Static", 374, 0, 192, 36, 182, 116, L"Static"},
             {L"Static", 375, 0, 192, 160, 40, 12, L""},
             {L"ComboBox", 384, kCbsDropDownList, 234, 158, 100, 120, L""},
             {L"Static", 376, 0, 192, 178, 80, 12, L"满足下面条件："},
             {L"ComboBox", 385, kCbsDropDownList, 192, 194, 50, 120, L""},
             {L"ComboBox", 386, kCbsDropDown, 246, 194, 60, 120, L""},
             {L"ComboBox", 387, kCbsDropDown, 310, 194, 60, 120, L""},
         }});

    // A trading formula's stop and exit conditions; the checks stand
    // beside the labels that carry their texts.
    add({IDD_STOP_SET, 300, 116, L"交易系统止损平仓条件",
         {
             {L"Static", 379, V, 8, 6, 284, 12, L"止损平仓条件(满足下列条件时按照收盘价全部平仓)"},
             {L"Button", 402, kBsAutoCheckBox | V, 8, 24, 10, 12, L""},
             {L"Static", 380, V, 20, 25, 178, 12, L"目标利润止赢：与开仓价相比价格有利变动达到"},
             {L"Edit", 392, V, 204, 23, 40, 13, L""},
             {L"Static", 373, V, 248, 25, 12, 12, L"% "},
             {L"Button", 403, kBsAutoCheckBox | V, 8, 42, 10, 12, L""},
             {L"Static", 381, V, 20, 43, 178, 12, L"最大损失止损：与开仓价相比价格不利变动达到"},
             {L"Edit", 393, V, 204, 41, 40, 13, L""},
             {L"Static", 374, V, 248, 43, 12, 12, L"%"},
             {L"Button", 404, kBsAutoCheckBox | V, 8, 60, 10, 12, L""},
             {L"Static", 382, V, 20, 61, 100, 12, L"回落平仓：与最高市值相比"},
             {L"Edit", 394, V, 122, 59, 28, 13, L""},
             {L"Static", 375, V, 154, 61, 92, 12, L"周期内价格不利变动达到"},
             {L"Edit", 395, V, 250, 59, 32, 13, L""},
             {L"Static", 376, V, 286, 61, 10, 12, L"%"},
             {L"Button", 405, kBsAutoCheckBox | V, 8, 78, 10, 12, L""},
             {L"Static", 451, V, 20, 79, 100, 12, L"横盘平仓：与开仓价相比在"},
             {L"Edit", 396, V, 122, 77, 28, 13, L""},
             {L"Static", 377, V, 154, 79, 92, 12, L"周期内价格有利幅度小于"},
             {L"Edit", 397, V, 250, 77, 32, 13, L""},
             {L"Static", 378, V, 286, 79, 10, 12, L"%"},
             {L"Button", 1, kBsDefPushButton | V, 190, 96, 46, 16, L"确定"},
             {L"Button", 2, kBsPushButton | V, 244, 96, 46, 16, L"取消"},
         }});

    // The chooser as a page: no buttons, the word between the two values
    // shown; the condition selection's page has no period controls, and a
    // wider tree, so that its conditions' names with their descriptions show
    // whole.
    for (const auto& [id, conditionText, period, wider] :
         {std::tuple{2008, L"满足条件", V, 0}, std::tuple{2025, L"满足下面条件", 0u, 82}}) {
        const int x = 192 + wider;  // the right column
        add({id, 380 + wider, 226, L"",
             {
                 {L"SysTreeView32", 383, V, 4, 4, 178 + wider, 218, L""},
                 {L"Static", 377, period, x, 7, 40, 12, L"分析周期"},
                 {L"ComboBox", 388, kCbsDropDownList | period, x + 42, 4, 80, 120, L""},
                 {L"Static", 373, V, x, 22, 182, 12, L""},
                 {L"Static", 374, 0, x, 36, 182, 116, L""},
                 {L"Static", 375, 0, x, 160, 40, 12, L""},
                 {L"ComboBox", 384, kCbsDropDownList, x + 42, 158, 100, 120, L""},
                 {L"Static", 376, 0, x, 178, 80, 12, conditionText},
                 {L"ComboBox", 385, kCbsDropDownList, x, 194, 46, 120, L""},
                 {L"ComboBox", 386, kCbsDropDown, x + 50, 194, 50, 120, L""},
                 {L"Static", 378, V, x + 104, 196, 30, 12, L""},
                 {L"ComboBox", 387, kCbsDropDown, x + 136, 194, 46, 120, L""},
             }});
    }

    // The formula manager: the tree; its help line and buttons are made in code.
    add({IDD_INDEX_MANAGE, 306, 252, L" 公式管理", {{L"SysTreeView32", 383, V, 1, 13, 240, 213, L""}}});

    // The formula editor. Row labels and headings of the parameter grid,
    // the trade positions, the source box and its result line; the hidden
    // options keep their places for formulas that still carry them.
    {
        DialogDescription d{IDD_FORMULA_EDIT, 420, 300, L"", {}};
        auto& i = d.items;
        i.push_back({L"Static", -1, V, 6, 6, 30, 12, L"名称"});
        i.push_back({L"Edit", 392, V, 34, 4, 80, 13, L""});
        i.push_back({L"Static", -1, V, 120, 6, 30, 12, L"描述"});
        i.push_back({L"Edit", 394, V, 148, 4, 140, 13, L""});
        i.push_back({L"Button", 402, kBsAutoCheckBox | V, 296, 5, 10, 12, L""});
        i.push_back({L"Static", 455, V, 308, 6, 40, 12, L"密码加密"});
        i.push_back({L"Edit", 393, 0x20 | V, 350, 4, 64, 13, L""});
        i.push_back({L"Static", -1, V, 6, 23, 30, 12, L"简称"});
        i.push_back({L"Edit", 396, V, 34, 21, 80, 13, L""});
        i.push_back({L"Button", 408, kBsAutoCheckBox | V, 120, 22, 10, 12, L""});
        i.push_back({L"Static", 456, V, 132, 23, 40, 12, L"中文公式"});
        i.push_back({L"Button", 404, kBsAutoCheckBox | V, 176, 22, 10, 12, L""});
        i.push_back({L"Static", 457, V, 188, 23, 24, 12, L"主图"});
        i.push_back({L"Button", 403, kBsAutoCheckBox | V, 216, 22, 10, 12, L""});
        i.push_back({L"Static", 458, V, 228, 23, 40, 12, L"主图叠加"});
        i.push_back({L"Button", 405, kBsAutoCheckBox | V, 272, 22, 10, 12, L""});
        i.push_back({L"Static", 459, V, 284, 23, 56, 12, L"不显示坐标线"});
        i.push_back({L"Button", 406, kBsAutoCheckBox, 344, 22, 10, 12, L"随画面重算"});
        i.push_back({L"Button", 407, kBsAutoCheckBox, 380, 22, 10, 12, L"限制坐标"});
        i.push_back({L"SysTabControl32", 366, V, 6, 38, 276, 14, L""});
        i.push_back({L"Static", 389, V, 26, 55, 50, 12, L"参数名"});
        i.push_back({L"Static", 377, V, 86, 55, 44, 12, L"缺省"});
        i.push_back({L"Static", 375, V, 136, 55, 44, 12, L"最小"});
        i.push_back({L"Static", 376, V, 186, 55, 44, 12, L"最大"});
        i.push_back({L"Static", 378, V, 236, 55, 44, 12, L"测试步长"});
        const int rows[4][5] = {{397, 398, 399, 400, 401}, {419, 420, 421, 422, 423},
                                {424, 425, 426, 427, 428}, {429, 430, 431, 432, 433}};
        const int xs[5] = {26, 86, 136, 186, 236}, ws[5] = {56, 46, 46, 46, 44};
        for (int r = 0; r < 4; ++r) {
            i.push_back({L"Static", 379 + r, V, 10, 70 + r * 16, 12, 12, std::to_wstring(r + 1)});
            for (int c = 0; c < 5; ++c) i.push_back({L"Edit", rows[r][c], V, xs[c], 68 + r * 16, ws[c], 13, L""});
        }
        const struct { int id; int x, y; const wchar_t* text; } buttons[] = {
            {1030, 292, 40, L"用法注释"}, {1035, 356, 40, L"参数精灵"}, {440, 292, 60, L"插入函数"},
            {442, 356, 60, L"引入公式"}, {441, 292, 80, L"编译公式"}, {444, 356, 80, L"止损条件"},
            {436, 292, 100, L"应用于图"}};
        for (const auto& b : buttons) i.push_back({L"Button", b.id, kBsPushButton | V, b.x, b.y, 58, 16, b.text});
        i.push_back({L"SysTabControl32", 435, V, 6, 134, 204, 14, L""});
        i.push_back({L"Static", 452, V, 214, 136, 26, 12, L"介入点"});
        i.push_back({L"ComboBox", 384, kCbsDropDownList | V, 242, 134, 68, 120, L""});
        i.push_back({L"Static", 453, V, 316, 136, 34, 12, L"指示颜色"});
        i.push_back({L"ComboBox", 385, kCbsDropDownList | kCbsOwnerDrawFixed | V, 352, 134, 62, 120, L""});
        i.push_back({L"Static", 451, V, 184, 136, 96, 12, L"坐标线(最多7个,分号分隔)"});
        i.push_back({L"Edit", 395, V, 284, 134, 130, 13, L""});
        i.push_back({L"Button", 445, kBsPushButton, 6, 152, 58, 16, L"快速计算"});
        i.push_back({L"Button", 443, kBsPushButton, 70, 152, 58, 16, L"禁用周期"});
        i.push_back({L"Static", 454, V, 70, 154, 344, 12, L"调试信息:"});
        i.push_back({L"RichEdit20W", 434, kEsMultiline | V, 6, 170, 408, 124, L""});
        i.push_back({L"Button", 1, kBsDefPushButton | V, 300, 280, 50, 16, L"确定"});
        i.push_back({L"Button", 2, kBsPushButton | V, 360, 280, 50, 16, L"取消"});
        add(std::move(d));
    }
    addRunDialogDescriptions(all);
    return all;
}

std::map<int, DialogDescription>& addedDescriptions() {
    static std::map<int, DialogDescription> added;
    return added;
}

const std::map<int, DialogDescription>& descriptions() {
    static const std::map<int, DialogDescription> all = build();
    return all;
}

}  // namespace

void registerDialogDescriptions() {
    static const bool done = [] {
        for (const auto& [id, d] : descriptions()) ui::RegisterDialogTemplate(id, {{d.cx, d.cy}, d.caption, 0});
        return true;
    }();
    (void)done;
}

const DialogDescription* findDialogDescription(int id) {
    const auto& all = descriptions();
    if (const auto it = all.find(id); it != all.end()) return &it->second;
    const auto& added = addedDescriptions();
    const auto it = added.find(id);
    return it == added.end() ? nullptr : &it->second;
}

void addDialogDescription(DialogDescription d) {
    ui::RegisterDialogTemplate(d.id, {{d.cx, d.cy}, d.caption, 0});
    addedDescriptions()[d.id] = std::move(d);
}

}  // namespace evaldesk
