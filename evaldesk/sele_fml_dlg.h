#pragma once
// CSeleFmlDlg: "选择指标", picking a formula from the formula tree and, for
// the condition editors (tree type 8), turning it into a selection
// condition: parameters in the parameter panel, period, compared line,
// comparison and values. Configure with set_typeTree (and the setters),
// run DoModal, read get_Formula / get_Condition / get_CombineCondition.
//
// Threads: UI thread only.

#include "evaldesk/dialog_base.h"
#include "evaldesk/formula_chooser.h"

class CSeleFmlDlg : public CFormulaDialogBase {
public:
    explicit CSeleFmlDlg(plat::Window* parent = nullptr);
    ~CSeleFmlDlg() override;

    void set_typeTree(unsigned short treeType, eTree_Chart chart) { m_chooser.SetTreeType(treeType, chart); }
    void set_ParentWnd(plat::Window* parent) { m_pParentWnd = parent; }
    void set_Formula(CFormula* formula);
    void set_Condition(select_stock_condition* condition) { m_chooser.SetCondition(condition); }
    void set_CombineCondition(select_stock_combine_condition* combined) { m_chooser.SetCombineCondition(combined); }
    void prohibit_RightMenu() { m_chooser.m_tree.m_bFullMenu = 0; }

    CFormula* get_Formula() const { return m_chooser.m_pFormula; }
    select_stock_condition* get_Condition() { return &m_chooser.m_condition; }
    select_stock_combine_condition* get_CombineCondition();
    int get_typeSelectTreeNode() const { return m_chooser.m_tree.m_nSelNodeKind; }

    CFmlTreeWnd& TreeWnd() { return m_chooser.m_tree; }
    CParamDlg* Panel() const { return m_chooser.m_pPanel.get(); }

    void OnBtnOK();
    void OnChangedFormulaTree();
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void AdjustLayout();
    void Tell(const std::wstring& text);

    evaldesk::FormulaChooser m_chooser;
    plat::Window* m_pParentWnd = nullptr;
};
