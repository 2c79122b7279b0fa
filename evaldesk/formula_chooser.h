#pragma once
// The logic the formula chooser dialog (CSeleFmlDlg) and its page form
// (CSelFormulaExpDlg) share: the formula tree, the parameter panel, the
// period, line, comparison and value controls of the host, and the
// conditions they make. The host owns it and hands it its messages.
//
// Threads: UI thread only.

#include <memory>

#include "evaldesk/formula_tree_wnd.h"
#include "quantcore/store/select_condition.h"

class CFormula;
class CFormulaDialogBase;
class CParamDlg;

namespace evaldesk {

class FormulaChooser {
public:
    FormulaChooser(CFormulaDialogBase& host, bool page);
    ~FormulaChooser();

    void SetTreeType(unsigned short treeType, int chart);
    void SetCondition(select_stock_condition* condition);
    // The page form loads the first condition of the first group.
    void SetCombineCondition(select_stock_combine_condition* combined);
    // Creates the tree and, where the type asks for one, the panel; selects
    // what the setters named.
    void Init();
    void OnChangedFormulaTree();
    void OnComparisonChanged();
    bool UpdateCondition();
    bool UpdateCombineCondition();
    // True when the message was the chooser's (result in `result`).
    bool HandleMessage(std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam, std::intptr_t& result);

    CFmlTreeWnd m_tree;
    unsigned short m_nTreeType = 32;
    int m_nChart = eTree_Chart_All;
    bool m_bPeriod = false;
    st_conditon_param m_param;
    select_stock_condition* m_pCallerCondition = nullptr;
    select_stock_combine_condition m_combine;
    select_stock_condition m_condition;
    CFormula* m_pFormula = nullptr;
    CFormula* m_pGivenFormula = nullptr;
    std::unique_ptr<CParamDlg> m_pPanel;

private:
    void CreatePanel(int mode);
    void InitPeriodComboBox();
    void ShowDataPeriod(bool show);
    void ShowCondition(bool show);
    void HideCondition();
    void ShowConditionIndicator();
    void ShowConditionTradeSystem();
    void SetConditionParam();
    bool UpdateConditionParam();
    void ShowItem(int id, bool show);

    CFormulaDialogBase& m_host;
    bool m_bPage;
};

}  // namespace evaldesk
