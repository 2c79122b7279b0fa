#pragma once
// The custom-stock group dialog's description (stock_group_dlg.xml, built
// into the library): its size and caption, the group list's place in
// dialog units, and the skinned buttons with their anchoring and pictures.

#include <string>
#include <vector>

#include "ui/types.h"

namespace groups {

struct StockGroupButtonLayout {
    int id = 0;
    std::wstring role;      // add, delete, rename, ok
    std::wstring caption;   // drawn on the picture; empty for the picture buttons
    int anchor = 0;
    int a = 0, b = 0, c = 0, d = 0;
    std::wstring pictures;  // skin id stem of the four state pictures
};

struct StockGroupLayout {
    int id = 0;
    std::wstring caption;
    plat::Size sizeDlu;
    int listId = 0;
    plat::Rect listDlu;
    std::vector<StockGroupButtonLayout> buttons;
};

// The description parsed from XML text; an empty layout (id 0) when the
// text is not a dialog description.
StockGroupLayout ParseStockGroupLayout(const std::string& xml);
// The description built into the library, parsed once.
const StockGroupLayout& StockGroupDialogLayout();

}  // namespace groups
