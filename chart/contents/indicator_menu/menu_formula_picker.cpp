// Compiles alone: the formula dialogs' headers and the cloud index store's
// both name the message 45302 at namespace scope.
#include "menu_formula_picker.h"

#include "evaldesk/sele_fml_dlg.h"

CFormula* kmenu_PickSubChartFormula() {
    CSeleFmlDlg picker(nullptr);
    picker.set_typeTree(32, eTree_Chart_Sub);
    if (picker.DoModal() != plat::IDOK) return nullptr;
    return picker.get_Formula();
}
