#pragma once
// The small formula dialogs: moving a formula to another group
// (CFmlModifyDlg), finding a formula by name (CFmlSearchDlg) and the buy
// signal of an indicator (CIndexEnterDlg). Each has the bottom button bar.

#include <functional>
#include <string>

#include "evaldesk/dialog_base.h"

class CFormula;
class CIndicator;

class CFmlModifyDlg : public CFormulaDialogBase {
public:
    explicit CFmlModifyDlg(plat::Window* parent = nullptr);
    CFormula* m_pFormula = nullptr;  // set before the dialog runs
    std::wstring m_strGroup;         // the chosen group after IDOK

protected:
    bool OnInitDialog() override;

private:
    void OnOK(ui::CEventObject*, ui::CTalvorArgs&);
};

class CFmlSearchDlg : public CFormulaDialogBase {
public:
    explicit CFmlSearchDlg(plat::Window* parent = nullptr);
    // Runs the search in the tree window: the upper-cased text and the
    // direction (1 downwards, 2 upwards).
    std::function<void(const std::wstring& text, int direction)> m_find;
    // Gives the focus back to the tree window when the dialog closes.
    std::function<void()> m_onClose;
    std::wstring m_strText;  // kept between searches
    int m_nDirection = 1;    // 1 downwards, 0 upwards

protected:
    bool OnInitDialog() override;

private:
    void OnFind(ui::CEventObject*, ui::CTalvorArgs&);
    void OnUp(ui::CEventObject*, ui::CTalvorArgs&);
    void OnDown(ui::CEventObject*, ui::CTalvorArgs&);
    void OnClose(ui::CEventObject*, ui::CTalvorArgs&);
    void ShowDirection();
};

class CIndexEnterDlg : public CFormulaDialogBase {
public:
    explicit CIndexEnterDlg(plat::Window* parent = nullptr);
    CIndicator* m_pFormula = nullptr;  // set before the dialog runs

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void ApplyRelationLayout();
    void OnOK(ui::CEventObject*, ui::CTalvorArgs&);
};
