// The program of the editor's stop test: the formula editor open on MA with
// its period typed anew and not confirmed, when a stop signal comes.
//   evaldesk_edit_stop_probe <log folder>
// Exits 0 once the dialog has ended without OK.
#include <signal.h>
#include <unistd.h>

#include "evaldesk/formula_edit_dlg.h"
#include "quantcore/store/formula.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/soft_check.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    plat::Application app(argc, argv, plat::Application::Options{false});
    app.closeOnStopSignal();
    plat::setSoftCheckLogFolder(argv[1]);
    CFormula* ma = new_formula_of_kind(0);
    ma->set_name(L"MA");
    ma->m_strSource = L"MA1:MA(C,N);";
    ma->m_wParamCount = 1;
    ma->m_strParamName[0] = L"N";
    ma->m_param[0] = {5, 1, 100, 1};
    CFormulaEditDlg dlg;
    dlg.set_Formula(ma);
    plat::Application::postTask([&dlg] {
        if (auto* period = dlg.Item<plat::Edit>(398)) {
            period->setSel(0, -1);
            period->typeText(L"12");
        }
        ::kill(::getpid(), SIGTERM);
    });
    const int code = dlg.DoModal();
    delete ma;
    return code == plat::IDOK ? 3 : 0;
}
