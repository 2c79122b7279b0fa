#pragma once
// CBlackListDlg (105, "黑名单列表"): the black list (MUC outcasts) of one
// live chat room, each barred user with portrait and user name. The
// manager refreshes it, takes a user off it (context menu "从黑名单中删除")
// or opens the user's information ("查看资料"). The live room opens it and
// adds the users it bars while the dialog is visible.
//
// Threads: UI thread only; the list answer comes on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "purple/purple_types.h"
#include "talvor_dialog.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorListBox;
class CTalvorPanel;
class CTalvorScrollPanel;
}  // namespace ui

class CBlackListDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 105;
    enum { kMenuRemove = 1100, kMenuShowInfo = 1101 };

    // The room's conversation (not owned); its name keys every request.
    explicit CBlackListDlg(PurpleConversation* room);
    ~CBlackListDlg() override;
    // Creates the modeless window on the desktop, raises and shows it; the
    // list is requested at start-up.
    bool Create();

    // After the live room barred `userName`: adds its row unless one with
    // that id is there; 1 when a row was added.
    int AddMember(const std::wstring& userName);
    void AddRow(const std::string& jidUtf8);
    void DeleteAllRows();
    void FillList(const std::vector<std::string>& jidsUtf8);
    // Asks the server for the list; Refresh stays disabled until it came.
    void RequestList();
    // Takes the user of a row off the black list; the row goes when the
    // request was made.
    void RemoveRow(int index);
    // The row's user to the main window's contact information.
    void ShowRowInfo(int index);
    void OnBuddyIconChanged(PurpleBuddy* buddy);
    // Menu of the selected row (1100, 1101); runs the chosen item.
    void ShowRowMenu();

    // The user ids of the rows, in order.
    std::vector<std::string> RowJids() const;
    const std::string& RoomName() const { return roomName_; }

    // What opens a user's information (the main window's ShowContactInfo).
    std::function<void(const std::wstring& userName)> showContactInfo;

    ui::CTalvorListBox* listBox = nullptr;
    ui::CTalvorPanel* bottomPanel = nullptr;
    ui::CTalvorButtonEx* refreshButton = nullptr;
    ui::CTalvorButtonEx* addBarButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onCancel() override { hide(); }

private:
    void OnRefreshClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnRowRightClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    std::shared_ptr<plat::Image> PortraitOf(const std::string& jidUtf8) const;

    std::string roomName_;
    std::vector<std::unique_ptr<std::string>> jids_;  // one per row, in row order
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The live room's black-list window: a hidden one is replaced by a new one;
// a visible one is raised. Returns the dialog shown.
CBlackListDlg* ShowBlackListDialog(std::unique_ptr<CBlackListDlg>& slot, PurpleConversation* room);
