#pragma once
// The formula picker's variant of the formula tree window: the local
// formulas by kind and group directly under the root, the combined and the
// fundamental conditions, without cloud formulas, pattern folder, chart
// filter or change notices. It has no context menu: its commands arrive as
// WM_COMMAND to the tree view, and only the picker's commands are taken.
//
// Threads: UI thread only.

#include <cstdint>

#include "evaldesk/formula_tree_wnd.h"

namespace formulapick {

// The tree view under the picker's tree window.
class PickerTreeView : public evaldesk::FormulaTreeView {
public:
    explicit PickerTreeView(CFmlTreeWnd& fml) : evaldesk::FormulaTreeView(fml), fml_(fml) {}
    plat::LResult handleMessage(plat::Message& m) override;

private:
    CFmlTreeWnd& fml_;
};

// Configures `tree` as the picker's tree and fills it: mode 2, kinds 0 to 3
// and the combined conditions (mask 23), view mode 0, group mode on, kinds
// not expanded.
void initPickerTree(CFmlTreeWnd& tree);

// The commands the picker's tree takes (1066, 1067, 1071, 1073, 1074, 1079,
// 1080, 1089 to 1093); other ids do nothing.
void runPickerCommand(CFmlTreeWnd& tree, int id);

// The tree's notifications as the picker handles them: a double click or a
// right click only makes the item under the cursor the caret, keys get the
// tree view's own handling (Delete removes nothing); the rest as the
// formula tree window does. True when handled.
bool pickerNotify(CFmlTreeWnd& tree, plat::NotifyHeader* header, std::intptr_t& result);

}  // namespace formulapick
