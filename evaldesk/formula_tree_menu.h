#pragma once
// Menu 158: the context menus of the formula tree, one pop-up per kind of
// node (FMLTREE, FMLTYPE, FMLGROUP, FML, CNDTYPE, CND, PTNTYPE, PTN,
// NNTYPE, in that order).

namespace plat {
class Menu;
}

namespace evaldesk {

inline constexpr int IDR_FORMULA_TREE_MENU = 158;

// The pop-up at `index` (0 to 8) of menu 158; an empty menu beyond.
plat::Menu formulaTreePopup(int index);

}  // namespace evaldesk
