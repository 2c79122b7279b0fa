/*
 * Narrows the general formula tree to what a picker needs. Commands sent to the tree view go
 * through runPickerCommand, which drops ids it does not list, while notifications go through
 * pickerNotify, which answers clicks and keys itself and hands the rest to the tree window.
 * Neither route changes the process-wide store by importing or by the Delete key.
 */
#include "formulapick/picker_tree.h"

#include "evaldesk/path_text.h"
#include "quantcore/store/formula_tree.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/message.h"

namespace formulapick {

plat::LResult PickerTreeView::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_COMMAND) {
        runPickerCommand(fml_, plat::loWord(m.wparam));
        return 0;
    }
    return evaldesk::FormulaTreeView::handleMessage(m);
}

void initPickerTree(CFmlTreeWnd& tree) {
    tree.m_bStandalone = true;
    tree.m_nSectionMask = 1;
    tree.m_nKindMask = 23;
    tree.m_nViewMode = 0;
    tree.m_bGroupMode = 1;
    tree.m_bFullMenu = 0;
    // Comes last, since it fills the tree according to the members set above.
    tree.InitTree(2, eTree_Chart_All);
}

namespace {

// A formula file read and dropped: the picker keeps no imported formula.
void readFormulaFileAside(CFmlTreeWnd& tree) {
    plat::FileChooserInfo info;
    info.kind = plat::FileChooserInfo::Kind::Open;
    info.owner = tree.Tree() && tree.Tree()->parent() ? tree.Tree()->parent()->handle() : 0;
    info.filters = {{L"公式文件(*.alg;*.fnc)", L"*.alg;*.fnc"},
                    {L" 公式文件(*.alg)", L"*.alg"},
                    {L"公式文件(*.fnc)", L"*.fnc"},
                    {L"所有文件(*.*)", L"*.*"}};
    info.defaultExtension = L"ALG";
    const auto picked = plat::chooseFiles(info);
    if (picked.empty()) return;
    // A tree of its own takes the import and goes at the end of the function, so the store behind
    // CFormulaTree::instance() gains nothing.
    CFormulaTree aside;
    aside.Import(evaldesk::wideOf(picked.front()));
}

}  // namespace

void runPickerCommand(CFmlTreeWnd& tree, int id) {
    switch (id) {
        case 1066:
        case 1067: readFormulaFileAside(tree); break;
        case 1071: tree.OnCheckFormula(); break;
        case 1074:
            // Without an earlier search text there is nothing to repeat.
            if (!tree.m_strSearch.empty()) tree.FindNext(tree.m_strSearch, tree.m_nSearchDirection);
            break;
        case 1079:
        case 1080:
        case 1089:
        case 1090:
        case 1091:
        case 1092:
        case 1093: tree.OnCommand(id); break;
        default: break;  // 1073 and the rest: nothing
    }
}

bool pickerNotify(CFmlTreeWnd& tree, plat::NotifyHeader* header, std::intptr_t& result) {
    // For a notification from another control `result` stays as the caller set it.
    if (!tree.Tree() || !header || header->from != tree.Tree()->handle()) return false;
    if (header->code == plat::NM_DBLCLK || header->code == plat::NM_RCLICK) {
        const auto item = reinterpret_cast<plat::NotifyTreeView*>(header)->itemNew;
        // A click beside the items carries no item: the caret stays, yet the click still counts as
        // handled.
        if (item) tree.Tree()->choose(item);
        result = header->code == plat::NM_DBLCLK ? 0 : 1;
        return true;
    }
    // Keys get the tree view's own handling: Delete removes nothing here.
    if (header->code == plat::TVN_KEYDOWN) {
        result = 0;
        return true;
    }
    return tree.OnNotify(header, result);
}

}  // namespace formulapick
