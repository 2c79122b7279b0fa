#pragma once
// CRoomListDlg (141): the rooms the chat server offers to the signed-on
// account, circle chats ("圈子") and chat rooms ("聊天室"); the user joins
// one. Each delivered room is inserted at the top, so the list shows the
// rooms in the reverse of their order. Joining a chat room opens it as a
// live room (audience page "100", type "1"); joining a circle chat asks
// the circle's owner. One instance per process; "关闭" only hides it.
//
// Threads: UI thread only; the chat library delivers rooms on it.
#include <string>

#include "purple/purple_types.h"
#include "purple/room_list.h"
#include "ui/dialog_singleton.h"
#include "ui/list_ctrl.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorScrollPanel;
}  // namespace ui

// The texts of a row for a room name: column 0 (circle name, or the whole
// name of a chat room), column 1 (the owner's user name of a circle chat)
// and the kind ("圈子" / "聊天室").
struct RoomListRowTexts {
    std::wstring name, owner, kind;
    bool circle = false;
};
RoomListRowTexts RoomListRow(const std::string& roomNameUtf8);

class CRoomListDlg : public ui::CTalvorDialogSingleton<CRoomListDlg>, public IRoomListReceiver {
public:
    static constexpr int kTemplateId = 141;
    enum { IDC_ROOM_LIST = 1053, IDC_FILTER = 1030 };
    enum Mode { kAll = 0, kCircles = 1, kChatRooms = 2 };

    CRoomListDlg();
    ~CRoomListDlg() override;

    // Columns and title of the mode (above 2 counts as 2), then a new room
    // list of the signed-on account; "加入" is disabled until a selection.
    void SetMode(int mode);
    int GetMode() const { return mode_; }
    void AddRoom(PurpleRoomlistRoom* room) override;
    void OnRoomListLoaded() override {}
    // Header click: column 0 sorts by circle name, column 1 by owner.
    void SortByColumn(int column);
    // "加入".
    void OnJoin();
    // The room of the first selected row; null when none is selected.
    PurpleRoomlistRoom* SelectedRoom() const;

    plat::LResult handleMessage(plat::Message& m) override;

    ui::CTalvorListCtrl list;
    ui::CTalvorButtonEx* joinButton = nullptr;
    ui::CTalvorButtonEx* closeButton = nullptr;
    ui::CTalvorButtonEx* searchButton = nullptr;
    ui::CTalvorButtonEx* createButton = nullptr;
    ui::CTalvorScrollPanel* panel = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override { hide(); }

private:
    void JoinRoom(PurpleRoomlistRoom* room);
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnSelectionChanged(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void UpdateJoinButton();

    int mode_ = kChatRooms;
    PurpleRoomlist* request_ = nullptr;
    bool sortAscending_[2] = {false, false};
};
