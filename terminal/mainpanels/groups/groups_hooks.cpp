// The custom-stock group dialog answers the main frame's
// UM_SHOWSTOCKGROUPDLG (wParam: the dialog's right edge).

#include "service_fillers.h"
#include "stock_group_dlg.h"

namespace mainpanels {

void fillGroupsHooks(shell::CTalvorApp::Services& services) {
    services.frame.stockGroupDialog = [](plat::WParam targetRight) {
        groups::RunStockGroupDialog(static_cast<int>(static_cast<std::intptr_t>(targetRight)));
    };
}

}  // namespace mainpanels
