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
namespace plat {
struct NotifyTreeLabel;
}

namespace evaldesk {
// The user's own blocks: ids 0xFFFD0001 to 0xFFFD000A, at most ten, their
// names at most six characters.
inline constexpr std::uint32_t kFirstUserBlock = 0xFFFD0001;
inline constexpr std::size_t kMaxUserBlocks = 10;
inline constexpr std::size_t kMaxUserBlockNameChars = 6;
inline constexpr const wchar_t* kNewUserBlockName = L"新建分组";
// The id a new user block takes, given the ids there are (in any order):
// the lowest free one counting up from kFirstUserBlock, or one above the
// last when there is no gap.
std::uint32_t newUserBlockId(std::vector<std::uint32_t> ids);
}  // namespace evaldesk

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
    // "新建": a user block "新建分组" through the data service, put into the
    // tree with its label in editing; the main window hears of it.
    void OnBtnNew();
    // The end of a label's editing: renames the user block (names of up to
    // six characters; a longer one is refused and editing starts again).
    void OnEndLabelEdit(const plat::NotifyTreeLabel& label);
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
