#pragma once
// CConditionEditDlg: the modal "条件组合" editor of a named combination
// condition: groups of conditions, each with its AND/OR and its period
// window, and the AND/OR between the groups. The formula tree opens it for
// a new combination and to change a stored one, and stores the result.
//
// Threads: UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "evaldesk/dialog_base.h"
#include "quantcore/store/select_condition.h"

class CCndTreeCtrl;

class CConditionEditDlg : public CFormulaDialogBase {
public:
    CConditionEditDlg();
    ~CConditionEditDlg() override;

    // Before DoModal: edits a copy of `combined` (null: a new one).
    void SetCombineCondition(select_stock_combine_condition* combined);
    // After IDOK: the caller's combination, or the dialog's own for a new one.
    select_stock_combine_condition* Result() const { return m_pResult; }

    void OnBtnOK();
    void OnBtnAnd(bool all);
    void OnBtnNewCondition();
    void OnBtnChangeCondition();
    void OnBtnDelete();
    void OnBtnToggle();
    void OnBtnNewGroup();
    void OnBtnResetWindow();
    void OnSelChanged();

    const select_stock_combine_condition& Edited() const { return m_condition; }
    bool Collapsed() const { return m_bCollapsed; }
    CCndTreeCtrl& ConditionTree() { return *m_pTree; }
    // Runs the condition chooser; a host or a test may run it otherwise.
    std::function<int(CFormulaDialogBase&)> m_runDialog;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    bool ReadWindow(unsigned& begin, unsigned& end);
    void Refill();
    bool Confirm(const std::wstring& what);
    void Tell(const std::wstring& text);
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&);

    unsigned m_nBegin = 0, m_nEnd = 0;
    int m_nGroupsOr = 0;
    std::wstring m_strName = L"新组合条件";
    std::wstring m_strOriginalName;
    std::unique_ptr<CCndTreeCtrl> m_pTree;
    bool m_bCollapsed = false;
    bool m_bGroupSelected = true;
    plat::Rect m_rcExpanded, m_rcCollapsed;
    select_stock_combine_condition m_condition;
    select_stock_combine_condition* m_pCaller = nullptr;
    select_stock_combine_condition* m_pResult = nullptr;
    select_stock_condition_group* m_pGroup = nullptr;
    select_stock_condition* m_pCondition = nullptr;
};
