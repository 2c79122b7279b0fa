#pragma once
// CCndTreeCtrl: a combined selection condition in a tree view: one bold
// item per group (red text for AND, blue for OR), its conditions below.
// CColorPickerCB: the list of named colours (40) or of signal-marker
// colours (20) in a combo box, each entry's item data its colour.
// Both are bound to their host's controls (Attach); the host hands the
// combo box's WM_DRAWITEM to DrawItem.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>

class select_stock_combine_condition;
class select_stock_condition;
class select_stock_condition_group;
namespace plat {
class ComboBox;
struct DrawItem;
class TreeView;
}  // namespace plat

class CCndTreeCtrl {
public:
    using Item = std::uint64_t;
    void Attach(plat::TreeView* tree) { m_pTree = tree; }
    plat::TreeView* Tree() const { return m_pTree; }

    // Adds the condition's groups and their conditions (items already in
    // the tree stay); selects the first group.
    void SetCombineCondition(select_stock_combine_condition* condition);
    Item InsertGroupItem(select_stock_condition_group* group);
    Item InsertConditionItem(select_stock_condition* condition, Item groupItem);
    void UpdateItemText(Item item, bool isGroup);
    // The group item's colour: red for AND, blue for OR.
    static std::uint32_t GroupColor(const select_stock_condition_group& group);

private:
    plat::TreeView* m_pTree = nullptr;
};

class CColorPickerCB {
public:
    void Attach(plat::ComboBox* combo) { m_pCombo = combo; }
    // Fills the list once: 40 colours for shape 0 or less, else the 20 marker colours.
    void FillColors();
    // Selects the first entry of the colour; its index, -1 when none.
    int SelectColor(std::uint32_t color);
    // Paints one entry of an owner-drawn list: the colour's swatch or
    // signal marker in the first third, then its name.
    void DrawItem(plat::DrawItem& item);

    int m_nMarkerShape = 0;  // 0 swatch; 1 up arrow, 2 down arrow, 3 and 4 triangles
    bool m_bFilled = false;

private:
    plat::ComboBox* m_pCombo = nullptr;
};
