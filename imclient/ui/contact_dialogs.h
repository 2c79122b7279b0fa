#pragma once
// The add-friend dialog (group, verification message, then the friend
// request) and the add-group dialog (a checked new group name).
//
// Threads: UI thread only.
#include <string>

#include "talvor_dialog.h"

namespace ui {
class CTalvorText;
class CTalvorButtonEx;
class CTalvorEdit;
class CTalvorComboBox;
class CTalvorPanel;
}  // namespace ui

class CAddBuddyDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 135;
    CAddBuddyDlg();
    ~CAddBuddyDlg() override;
    bool Create();
    void SetBuddyJid(const std::wstring& jid) { jid_ = jid; }
    const std::wstring& BuddyJid() const { return jid_; }
    // Fills the controls for the contact: groups, its name, whether it is
    // a friend already.
    void Refresh();
    void OnAdd();
    bool AlreadyFriend() const { return alreadyFriend_ != 0; }

    ui::CTalvorComboBox* groups = nullptr;
    ui::CTalvorEdit* message = nullptr;
    ui::CTalvorText* accountName = nullptr;
    ui::CTalvorText* repeatNote = nullptr;
    ui::CTalvorButtonEx* addButton = nullptr;
    ui::CTalvorButtonEx* cancelButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override {}

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    std::wstring jid_;
    int alreadyFriend_ = 0;
};

class CAddGroupDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 129;
    explicit CAddGroupDlg(plat::Window* owner);
    ~CAddGroupDlg() override;
    bool Create();
    // Checks the name and makes the group; the dialog stays on a refusal.
    void OnAddGroup();

    ui::CTalvorEdit* name = nullptr;
    ui::CTalvorButtonEx* okButton = nullptr;
    ui::CTalvorButtonEx* cancelButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override { OnAddGroup(); }

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
};
