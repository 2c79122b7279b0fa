#pragma once
// What the main window asks of the live rooms and of the stock-sharing
// window, which live in their own library: the room windows install these
// hooks at start-up. Without them the main window does the rest of its
// work and leaves these steps out.
//
// Threads: UI thread only.
#include <functional>
#include <string>

#include "core/room_request.h"
#include "system/hook_table.h"
#include "ui/types.h"

typedef struct _PurpleConversation PurpleConversation;
typedef struct _PurpleBlistNode PurpleBlistNode;
struct PurpleCircle;
namespace menu {
class CTalvorMenu;
}

// One slot of the process, not a parameter: the live rooms, the browser
// pages, the circles, their chat windows and their list menu each fill a
// part of it.
struct LiveRoomHooks {
    // Creates the live room of a complete request unless one of that name
    // is open already.
    std::function<void(const RoomRequest& request)> createFromRequest;
    // True when the top-level window belongs to an open live room.
    std::function<bool(plat::Handle window)> isRoomWindow;
    // Shows the one stock-sharing window (made and centred the first time).
    std::function<void()> showStockShare;
    // The chat-room button: the live-broadcast entry window for an expert,
    // else the room list switched to its chat rooms and reloaded.
    std::function<void()> openChatRooms;

    // Conversations of the rooms and circles. A group chat whose name is
    // an open live room's: the room takes it (and shows that it was
    // entered); true when one did.
    std::function<bool(PurpleConversation* conversation)> attachToRoom;
    // A message for a circle chat: its window opens minimised and flashes,
    // or flashes, unless the circle asked for quiet.
    std::function<void(PurpleConversation* conversation)> presentCircleChat;
    // The user opened a circle of the circle tree (its circle-list node).
    std::function<void(PurpleCircle* circle)> openCircleChat;
    // A chat conversation wrote a message (its UI data holds it): a circle
    // chat's window writes it.
    std::function<void(PurpleConversation* conversation)> circleChatWritten;
    // A conversation ends: a circle chat's window goes with it.
    std::function<void(PurpleConversation* conversation)> closeCircleChat;

    // The circle tree's menu of a circle and its commands (4009, 2008,
    // 4006, 4008, 4160, 4161); true when the command was the circle's.
    std::function<void(PurpleCircle* circle, ::menu::CTalvorMenu& menu)> buildCircleMenu;
    std::function<bool(PurpleCircle* circle, int command)> runCircleCommand;
    // Command 4004 once the main window checked the expert flag and the
    // number of owned circles: the one create-circle window.
    std::function<void()> showCreateCircle;
    // Command 4005: the circle list of all owners.
    std::function<void()> showCircleList;
    // A live room's circle list: the circles of the room's owner (the list
    // reloads when the owner differs from the one it shows).
    std::function<void(const std::wstring& owner)> showCirclesOf;
    // Sign-off and shutdown: the circle information window, the circle
    // list, the open join confirmations and the circle chat windows go.
    std::function<void()> closeCircleWindows;
    // A live room's member list (room id "room@conference.host", title the
    // room's user part): a hidden list of the room is replaced.
    std::function<void(const std::string& roomUtf8, const std::wstring& title)> showRoomMembers;

    // The live and circle libraries fill each of them as the program puts
    // itself together; its list of empty hooks reads this table.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("createFromRequest", &LiveRoomHooks::createFromRequest, root);
        visit("isRoomWindow", &LiveRoomHooks::isRoomWindow, root);
        visit("showStockShare", &LiveRoomHooks::showStockShare, root);
        visit("openChatRooms", &LiveRoomHooks::openChatRooms, root);
        visit("attachToRoom", &LiveRoomHooks::attachToRoom, root);
        visit("presentCircleChat", &LiveRoomHooks::presentCircleChat, root);
        visit("openCircleChat", &LiveRoomHooks::openCircleChat, root);
        visit("circleChatWritten", &LiveRoomHooks::circleChatWritten, root);
        visit("closeCircleChat", &LiveRoomHooks::closeCircleChat, root);
        visit("buildCircleMenu", &LiveRoomHooks::buildCircleMenu, root);
        visit("runCircleCommand", &LiveRoomHooks::runCircleCommand, root);
        visit("showCreateCircle", &LiveRoomHooks::showCreateCircle, root);
        visit("showCircleList", &LiveRoomHooks::showCircleList, root);
        visit("showCirclesOf", &LiveRoomHooks::showCirclesOf, root);
        visit("closeCircleWindows", &LiveRoomHooks::closeCircleWindows, root);
        visit("showRoomMembers", &LiveRoomHooks::showRoomMembers, root);
    }
};
static_assert(plat::hooks::namesEveryMember<LiveRoomHooks>());

void SetLiveRoomHooks(LiveRoomHooks hooks);
const LiveRoomHooks& GetLiveRoomHooks();
