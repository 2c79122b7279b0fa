#pragma once
// CCommonFormulaDlg: edits the user's common (favourite) formulas: the
// formula tree on the left, the current list on the right, buttons to add,
// remove and move entries. Changes reach the favourites at once; Cancel
// puts back the list of the start, OK tells the terminal (kind 0x800).

#include <memory>
#include <string>

#include "evaldesk/common_formula_list.h"
#include "evaldesk/dialog_base.h"
#include "evaldesk/formula_tree_wnd.h"

namespace plat {
class ListView;
}

class CCommonFormulaDlg : public CFormulaDialogBase {
public:
    CCommonFormulaDlg(plat::Window* parent, std::wstring formulaName);
    ~CCommonFormulaDlg() override;

    plat::LResult handleMessage(plat::Message& m) override;

    CFmlTreeWnd m_wndTree;
    plat::ListView* List() const;
    const evaldesk::CommonFormulaList& Working() const { return *m_pList; }

protected:
    bool OnInitDialog() override;
    // Cancel and closing: the favourites of the start come back.
    void onCancel() override;

private:
    void ApplyLimit();
    void Reload(int select);
    int Selected() const;
    void OnBtnAdd(ui::CEventObject*, ui::CTalvorArgs&);
    void OnBtnDelete(ui::CEventObject*, ui::CTalvorArgs&);
    void OnBtnUp(ui::CEventObject*, ui::CTalvorArgs&);
    void OnBtnDown(ui::CEventObject*, ui::CTalvorArgs&);
    void OnBtnOK(ui::CEventObject*, ui::CTalvorArgs&);
    void OnBtnCancel(ui::CEventObject*, ui::CTalvorArgs&);
    void Show(const std::wstring& message);

    std::wstring m_strFormula;
    std::unique_ptr<evaldesk::CommonFormulaList> m_pList;
};
