#pragma once
// The selection's small modal choices: CSelAddBlockDlg ("选择范围", the
// blocks a condition selection searches, ticked in a list with a quick
// locate), CSelectBlockDlg ("选择板块", the user block that receives the
// result, picked in the block tree) and CSelExplorationDlg (the main
// terminal's question: selection with cloud indicators or local formulas).
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "evaldesk/dialog_base.h"

class CStkTreeWnd;

class CSelAddBlockDlg : public CFormulaDialogBase {
public:
    explicit CSelAddBlockDlg(plat::Window* parent = nullptr);
    // On entry the current range; after OK the ticked blocks in list order.
    std::vector<std::uint32_t> m_vecBlockIds;

    // Selects the first listed block whose name holds `text`.
    void QuickLocate(const std::wstring& text);
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
};

class CSelectBlockDlg : public CFormulaDialogBase {
public:
    explicit CSelectBlockDlg(plat::Window* parent = nullptr);
    ~CSelectBlockDlg() override;
    std::uint32_t m_nBlockId = 0;  // the chosen block, 0 until one is selected
    int m_bCaption = 1;
    CStkTreeWnd& BlockTree() { return *m_pTree; }

    void OnBtnOK();
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void OnSelChanged();
    std::unique_ptr<CStkTreeWnd> m_pTree;
};

class CSelExplorationDlg : public CFormulaDialogBase {
public:
    explicit CSelExplorationDlg(plat::Window* parent = nullptr);
    ~CSelExplorationDlg() override;
    bool is_CloudExploration() const { return m_bLocal == 0; }
    std::wstring get_nameIndex() const { return m_strName; }

    void OnBtnOK();
    void OnClickRadioC();
    void OnClickRadioL();

protected:
    bool OnInitDialog() override;

private:
    void OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&);
    void OnOK(ui::CEventObject*, ui::CTalvorArgs&) { OnBtnOK(); }
    std::uint8_t m_bLocal = 0;
    std::wstring m_strName;  // stays empty
    std::uint8_t m_bCloudDefault = 1;
};
