/*
 * Builds the formula tree's context menus from constant tables. Blocks shared by several menus are
 * defined once and joined, with separators between them, into one row per pop-up the first time
 * popups() is called; formulaTreePopup then turns the row asked for into a new menu. A row's
 * position is its index for callers, so rows must not be reordered.
 */
#include "evaldesk/formula_tree_menu.h"

#include <vector>

#include "ui/menu.h"

namespace evaldesk {
namespace {

struct Entry {
    int id;  // 0: separator
    const wchar_t* text;
};

const std::vector<Entry> kExportImport = {{1065, L"导出公式"}, {1066, L"导入公式"}, {1067, L"临时导入"}};
const std::vector<Entry> kViews = {
    {1089, L"公式组"}, {1090, L"全部公式"}, {1091, L"自编公式"}, {1092, L"常用公式"}, {1093, L"修改时间"}};

// Puts a separator before a part when something already precedes it, so none leads or trails.
// Parts of 5, 3 and 1 entries, as in the first row, give 11 entries.
std::vector<Entry> join(std::initializer_list<std::vector<Entry>> parts) {
    std::vector<Entry> out;
    for (const auto& part : parts) {
        if (!out.empty()) out.push_back({0, nullptr});
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// One id can carry different captions: 1060 reads 新建公式组 in row 1 but 新建公式 in row 2, so the id
// alone does not tell what to create.
const std::vector<std::vector<Entry>>& popups() {
    static const std::vector<std::vector<Entry>> all = {
        join({kViews, kExportImport, {{1073, L"查找公式"}}}),                                         // FMLTREE
        join({{{1060, L"新建公式组"}, {1079, L"完全展开"}, {1080, L"完全缩进"}}, kExportImport, kViews,
              {{1073, L"查找公式"}}}),                                                                  // FMLTYPE
        join({{{1060, L"新建公式"}, {1062, L"删除公式组"}, {1075, L"重命名公式组"}}, kExportImport, kViews,
              {{1073, L"查找公式"}}}),                                                                  // FMLGROUP
        join({{{1060, L"新建公式"}, {1061, L"编辑公式"}, {1062, L"删除公式"}, {1064, L"集成开发"}},
              {{1063, L"设为常用"}, {1070, L"用法注释"}, {1071, L"公式检测"}, {1072, L"转移到..."}},
              {{1068, L"交易评测"}, {1076, L"条件选股"}, {1077, L"指标排序"}}, kExportImport,
              {{1073, L"查找公式"}}}),                                                                  // FML
        {{1060, L"新建组合条件"}},                                                                       // CNDTYPE
        join({{{1060, L"新建组合条件"}, {1061, L"编辑组合条件"}, {1062, L"删除组合条件"}}, {{1076, L"条件选股"}}}),  // CND
        {{1060, L"新建模式匹配"}},                                                                       // PTNTYPE
        join({{{1060, L"新建模式匹配"}, {1061, L"编辑模式匹配"}, {1062, L"删除模式匹配"}}, {{1076, L"条件选股"}}}),  // PTN
        {{1060, L"新建神经网络"}},                                                                       // NNTYPE
    };
    return all;
}

}  // namespace

plat::Menu formulaTreePopup(int index) {
    plat::Menu menu;
    // There are nine rows, so -1 or 9 gives an empty menu.
    if (index < 0 || index >= static_cast<int>(popups().size())) return menu;
    for (const Entry& e : popups()[index]) {
        if (e.id == 0) menu.appendSeparator();
        else menu.appendItem(e.id, e.text);
    }
    return menu;
}

}  // namespace evaldesk
