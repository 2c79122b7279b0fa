#pragma once
// CSeleFmlDlg: "选择指标", picking a formula from the formula tree and, for
// the condition editors (tree type 8), turning it into a selection
// condition: parameters in the parameter panel, period, compared line,
// comparison and values. Configure with set_typeTree (and the setters),
// run DoModal, read get_Formula / get_Condition / get_CombineCondition.
//
// Threads: UI thread only.

#include <memory>

#include "evaldesk/dialog_base.h"
#include "evaldesk/formula_tree_wnd.h"
#include "quantcore/store/select_condition.h"

class CFormula;
class CParamDlg;

class CSeleFmlDlg : public CFormulaDialogBase {
public:
    explicit CSeleFmlDlg(plat::Window* parent = nullptr);
    ~CSeleFmlDlg() override;

    void set_typeTree(unsigned short treeType, eTree_Chart chart);
    void set_ParentWnd(plat::Window* parent) { m_pParentWnd = parent; }
    void set_Formula(CFormula* formula);
    void set_Condition(select_stock_condition* condition);
    void prohibit_RightMenu() { m_tree.m_bFullMenu = 0; }

    CFormula* get_Formula() const { return m_pFormula; }
    select_stock_condition* get_Condition() { return &m_condition; }
    select_stock_combine_condition* get_CombineCondition();
    int get_typeSelectTreeNode() const { return m_tree.m_nSelNodeKind; }

    CFmlTreeWnd& TreeWnd() { return m_tree; }
    CParamDlg* Panel() const { return m_pPanel.get(); }

    void OnBtnOK();
    void OnChangedFormulaTree();
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void AdjustLayout();
    void InitPeriodComboBox();
    void ShowDataPeriod(bool show);
    void ShowCondition(bool show);
    void HideCondition();
    void ShowConditionIndicator();
    void ShowConditionTradeSystem();
    void SetConditionParam();
    void OnComboBoxChange2();
    void ShowItem(int id, bool show);
    bool UpdateCondition();
    bool UpdateConditionParam();
    bool UpdateCombineCondition();
    void Tell(const std::wstring& text);

    int m_nChart = eTree_Chart_All;
    CFmlTreeWnd m_tree;
    unsigned short m_nTreeType = 32;
    bool m_bPeriod = false;
    st_conditon_param m_param;
    select_stock_condition* m_pCallerCondition = nullptr;
    select_stock_combine_condition m_combine;
    select_stock_condition m_condition;
    CFormula* m_pFormula = nullptr;
    CFormula* m_pGivenFormula = nullptr;
    std::unique_ptr<CParamDlg> m_pPanel;
    plat::Window* m_pParentWnd = nullptr;
};
