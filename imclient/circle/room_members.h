#pragma once
// CMemberListDlg ("成员列表"): the members of a live room with their
// portraits and the operators marked, refreshed on request. A menu on a
// member offers kicking and the black list (to the room's operators), a
// private chat, adding a friend and the profile. Closing only hides the
// list; the room's next list replaces a hidden one (ShowRoomMemberList).
//
// Threads: UI thread only; the member list's reply comes on it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "talvor_dialog.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorListBox;
}  // namespace ui
namespace plat {
class Image;
}

class CMemberListDlg : public ui::CTalvorDialog {
public:
    static constexpr int kTemplateId = 170;
    enum MemberCommand { kKick = 6000, kBlackList = 6001, kPrivateChat = 6002, kAddFriend = 6003, kProfile = 6004 };
    struct MenuEntry {
        int id;
        std::wstring text;
        bool separatorAfter;
    };

    // `roomUtf8`: the room's full id ("room@conference.host"), the name of
    // its chat conversation; `title`: the window's title.
    CMemberListDlg(std::string roomUtf8, std::wstring title, plat::Window* parent);
    ~CMemberListDlg() override;

    bool Create();
    const std::string& Room() const { return room_; }
    // Asks for the member list again; "刷新" waits meanwhile.
    void Refresh();
    // The reply: one row per member room id ("room@host/nick").
    void FillList(const std::vector<std::string>& memberIds);
    // The member (nick) of each row, in order.
    const std::vector<std::string>& Members() const { return members_; }
    // Whether the row shows the operator mark.
    bool RowIsOperator(int row) const;
    std::vector<MenuEntry> MemberMenu(int row) const;
    void OnMemberCommand(int row, int id);
    void OnMemberDoubleClicked(int row);
    // A buddy's picture changed: its rows show the new one.
    void OnBuddyIconChanged(const std::string& buddyUtf8);

    ui::CTalvorButtonEx* RefreshButton() const { return refresh_; }
    ui::CTalvorListBox* List() const { return list_; }

    std::function<void(const std::wstring& userName)> showMyProfile;
    std::function<void(const std::wstring& userName)> showContactInfo;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onCancel() override;

private:
    bool IsMyself(const std::string& member) const;
    bool IAmOperator() const;
    void AddRow(const std::string& member);
    void RemoveRow(int row);
    void OnRefreshClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnListDoubleClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnListRightClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);

    std::string room_;
    std::wstring title_;
    std::vector<std::string> members_;
    std::vector<std::shared_ptr<plat::Image>> portraits_;
    ui::CTalvorListBox* list_ = nullptr;
    ui::CTalvorButtonEx* refresh_ = nullptr;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The room's member list: a hidden one of the room is destroyed and a new
// one made, a shown one raised. `title` is the user part of the room name.
CMemberListDlg* ShowRoomMemberList(const std::string& roomUtf8, const std::wstring& title, plat::Window* parent);
// The room's list while it exists, else null.
CMemberListDlg* FindRoomMemberList(const std::string& roomUtf8);
// Destroys every member list (the program's end, tests).
void CloseAllRoomMemberLists();
