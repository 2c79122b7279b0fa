/*
 * Turns a circle node into a menu and carries out the command chosen from it. The command numbers
 * tie the two halves together: an id the builder appends is one the runner switches on, so a
 * change to one needs the same change in the other. Both do nothing for a null circle. The
 * installer puts both functions into the main window's hooks, with the openers of the circle list
 * and the call that closes the circle windows, and hands join requests to the confirmation window.
 */
#include "circle/circle_list_menu.h"

#include "circle/circle_info.h"
#include "circle/circle_list.h"
#include "circle/join_confirm.h"
#include "menu/menu.h"
#include "purple/circle_services.h"
#include "text/text.h"
#include "ui/live_room_hooks.h"
#include "ui/message_box.h"

namespace {

// True means quiet. Command 4161 sets it and 4160 clears it, and the builder checks whichever of
// the two matches.
constexpr const char* kQuietCircleKey = "circle_msg_receive_not_flash";

}  // namespace

void BuildCircleItemMenu(PurpleCircle* circle, ::menu::CTalvorMenu& menu) {
    if (circle == nullptr) return;
    const bool owned = IsOwnedCircleNode(circle);
    menu.AppendItem(nullptr, 4009, L"发送圈子消息");
    menu.AppendItem(nullptr, 2008, owned ? L"修改圈子资料" : L"查看圈子资料");
    if (owned)
        menu.AppendItem(nullptr, 4006, L"解散圈子");
    else
        menu.AppendItem(nullptr, 4008, L"退出圈子");
    menu.AppendItem(nullptr, 0, L"", true);
    const bool quiet = purple_clist_node_get_bool(circle, kQuietCircleKey);
    menu.AppendItem(nullptr, 4160, L"接收并提示信息")->checked = !quiet;
    menu.AppendItem(nullptr, 4161, L"接收不提示信息")->checked = quiet;
}

// The result says whether the command was known, not whether it took effect: answering No to a
// question, or having no chat hook set, still gives true.
bool RunCircleItemCommand(PurpleCircle* circle, int command) {
    if (circle == nullptr) return false;
    const std::wstring name = GetCircleNodeName(circle);
    switch (command) {
        case 4009:
            if (GetLiveRoomHooks().openCircleChat) GetLiveRoomHooks().openCircleChat(circle);
            return true;
        case 2008: ShowCircleInfo(circle); return true;
        case 4006:
            if (ShowGeneralMessageBox(nullptr, L"圈子", L"确认解散圈子\"" + name + L"\"吗？", plat::MB_YESNO) ==
                plat::IDYES)
                DissolveCircle(circle->name, circle->ownerJid);
            return true;
        case 4008:
            if (ShowGeneralMessageBox(nullptr, L"圈子", L"确认退出圈子\"" + name + L"\"吗？", plat::MB_YESNO) ==
                plat::IDYES)
                QuitCircle(circle->name, circle->ownerJid);
            return true;
        case 4160: purple_clist_node_set_bool(circle, kQuietCircleKey, false); return true;
        case 4161: purple_clist_node_set_bool(circle, kQuietCircleKey, true); return true;
        default: return false;
    }
}

void InstallCircleListWindows() {
    // The hooks are copied, changed and set again as a whole, so those filled in elsewhere keep
    // their values.
    LiveRoomHooks hooks = GetLiveRoomHooks();
    hooks.buildCircleMenu = &BuildCircleItemMenu;
    hooks.runCircleCommand = &RunCircleItemCommand;
    hooks.showCircleList = [] { CCircleListDlg::Instance()->ShowForOwner(L""); };
    hooks.showCirclesOf = [](const std::wstring& owner) { CCircleListDlg::Instance()->ShowForOwner(owner); };
    hooks.closeCircleWindows = [] {
        CloseCircleInfo();
        CloseCircleSubscribeConfirms();
        if (CCircleListDlg* list = CCircleListDlg::Existing()) list->Close();
    };
    SetLiveRoomHooks(hooks);
    SetCircleSubscribeHandler(&ShowCircleSubscribeConfirm);
}
