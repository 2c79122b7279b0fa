#pragma once
// CFncPortDlg: the formulas of a collection as a tree with check boxes;
// imports the checked ones into the store (mode non-zero) or exports them
// into a formula file (mode 0). Formulas whose names the store holds are
// bold; renaming one in place clears the mark once the name is free.
//
// The import asks the user about name conflicts through `askConflict`
// (answers "全都是", "是", "否", "取消"; a CQueryDlg when not set).

#include <functional>
#include <string>

#include "evaldesk/dialog_base.h"
#include "evaldesk/formula_port.h"

class CFormula;
class CFormulaTree;
namespace plat {
class TreeView;
}

class CFncPortDlg : public CFormulaDialogBase {
public:
    // `collection` stays the caller's; imported formulas move to the store.
    CFncPortDlg(int mode, CFormulaTree* collection, plat::Window* parent = nullptr);
    ~CFncPortDlg() override;

    plat::LResult handleMessage(plat::Message& m) override;

    // The tree item of a formula of the collection (0 when not shown).
    std::uint64_t ItemOf(const CFormula* formula) const;
    plat::TreeView* Tree() const;
    // The status line (label 373).
    std::wstring StatusText() const;

    std::function<evaldesk::ConflictAnswer(const std::wstring&)> askConflict;

    int m_nMode;
    CFormulaTree* m_pCollection;
    std::wstring m_strExportName = L"out";
    bool m_bImportAsSystem = false;
    bool m_bSpecialEncoding = false;

protected:
    bool OnInitDialog() override;

private:
    void FillTree();
    void SetStatus(const std::wstring& text);
    void CheckBranch(std::uint64_t item, bool checked);
    void ShowFormula(std::uint64_t item);
    std::vector<CFormula*> CheckedFormulas() const;
    void OnOK(ui::CEventObject*, ui::CTalvorArgs&);
    void OnSameName(ui::CEventObject*, ui::CTalvorArgs&);
    void OnSystemImport(ui::CEventObject*, ui::CTalvorArgs&);
    void OnSpecialExport(ui::CEventObject*, ui::CTalvorArgs&);
    void DoImport();
    void DoExport();
};
