#pragma once
// CStockGroupDlg: the modal dialog "自选分组管理" in which the user adds,
// deletes, renames (in place) and reorders by dragging the custom-stock
// groups, the user blocks below "00" of the data service. Every change
// goes straight to the data service, and after each one the main window
// hears UM_SELFBLOCKCHANGED (-1), so that the main tab's custom-stock items
// follow. A move the data service refuses leaves the list as it was.
//
// UI thread only.

#include <cstdint>
#include <string>

#include "drag_drop_list_box.h"
#include "shell_ids.h"
#include "talvor_dialog.h"
#include "view_messages.h"

namespace groups {


class CStockGroupDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 344;
    static constexpr int kListId = 1011;

    // `mainWindow`: the terminal's main window (may be null), which places
    // the dialog and hears of every change.
    explicit CStockGroupDlg(plat::Window* mainWindow);
    ~CStockGroupDlg() override;

    // The dialog's right edge, in the main window's client coordinates.
    int m_nTargetRight = 0;

    CDragAndDropListBox& List() { return list_; }
    ui::CTalvorButtonEx* AddButton() const { return add_; }
    ui::CTalvorButtonEx* DeleteButton() const { return delete_; }
    ui::CTalvorButtonEx* RenameButton() const { return rename_; }
    ui::CTalvorButtonEx* OkButton() const { return ok_; }

    void OnAdd(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnDelete(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnRename(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnOkClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    // The list's callbacks: a finished rename and a drop.
    void OnRenameEnd(const std::wstring& text, bool committed);
    bool OnMove(int from, int to);

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool onInitDialog() override;

private:
    void FillList();
    void OnSelChange();
    void PlaceBesideMainWindow();
    void TellMainWindow();
    std::uint32_t GroupAt(int index) const;

    plat::Window* mainWindow_;
    CDragAndDropListBox list_;
    ui::CTalvorButtonEx* add_ = nullptr;
    ui::CTalvorButtonEx* delete_ = nullptr;
    ui::CTalvorButtonEx* rename_ = nullptr;
    ui::CTalvorButtonEx* ok_ = nullptr;
};

// The main frame's shell::UM_SHOWSTOCKGROUPDLG: runs the dialog modally at the
// right edge `targetRight` of the main window (found through the main view).
void RunStockGroupDialog(int targetRight);

}  // namespace groups
