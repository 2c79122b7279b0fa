#include "evaldesk/dialog_descriptions.h"

#include <map>

#include "dialog_template.h"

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
    return all;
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
    const auto it = all.find(id);
    return it == all.end() ? nullptr : &it->second;
}

}  // namespace evaldesk
