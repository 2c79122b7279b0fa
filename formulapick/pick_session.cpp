/*
 * Fills the process-wide store when it is empty, then runs the dialog and copies its outcome into
 * a PickResult. The store comes first because the dialog's tree shows what it holds. A missing
 * application object, a wrong thread or any ending but OK gives the default result, with `ok`
 * false.
 */
#include "formulapick/pick_session.h"

#include <vector>

#include "formulapick/index_select_dlg.h"
#include "platform/text/text.h"
#include "quantcore/store/formula_tree.h"
#include "qvutility.h"
#include "ui/application.h"

namespace formulapick {

void ensureFormulaStore() {
    CFormulaTree* store = CFormulaTree::instance();
    std::vector<CFormula*> held;
    store->get_formula(held);
    // A single formula counts as loaded, so a host that filled the store itself keeps its own set.
    if (!held.empty()) return;
    const std::wstring data = plat::text::fromUtf8(CQvPathMgr::Instance().GetRootPath()) + L"/Data/";
    store->SetFmlFileName(data + L"SysFml.fal", data + L"SysFml.fal", data + L"UserFml.fal");
    store->Load();
}

PickResult runPicker(bool upload, const std::wstring& exportFolder) {
    PickResult result;
    // Windows need the host's application object and its thread.
    if (!plat::Application::instance() || !plat::Application::isUiThread()) {
        g_write_log(true, ".di.err", "show_IndexSelDlg: no application object on this thread\r\n");
        return result;
    }
    ensureFormulaStore();
    CIndexSelectDlg dlg;
    dlg.m_bUpload = upload;
    // An empty folder leaves the dialog's own default in place.
    if (!exportFolder.empty()) dlg.m_strExportFolder = exportFolder;
    if (dlg.DoModal() != plat::IDOK) return result;
    result.ok = true;
    result.text = dlg.m_strResult;
    result.kind = dlg.m_nResultKind;
    result.flag = dlg.m_cChartFlag;
    return result;
}

}  // namespace formulapick
