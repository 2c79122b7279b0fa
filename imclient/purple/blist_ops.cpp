// Buddy-list and account UI operations: nodes reach the main window's
// trees; requests of other users reach its dialogs.
#include <set>

#include <purple.h>

#include "core/user_ids.h"
#include "purple/buddy_services.h"
#include "purple/main_window_services.h"
#include "purple/ui_ops.h"
#include "text/text.h"

namespace {

// Nodes the main window has been given, so that an update of a known node
// only refreshes its text.
std::set<PurpleBlistNode*>& knownNodes() {
    // The pointers serve only as keys. Each must leave the set when its node goes, or a new node
    // at the same address would be taken for a known one.
    static std::set<PurpleBlistNode*> nodes;
    return nodes;
}

// A node's first update inserts it in the window, later ones refresh its text. The window is
// checked before the node is recorded, so a node that comes while there is no window is still
// inserted by a later update.
void update(PurpleBuddyList*, PurpleBlistNode* node) {
    auto* window = MainWindowServices();
    if (window == nullptr || node == nullptr) return;
    if (knownNodes().insert(node).second) window->InsertBlistNode(node);
    else window->UpdateBlistNodeText(node);
}

void remove(PurpleBuddyList*, PurpleBlistNode* node) {
    // Erased before the window check, so the set forgets the node even when no window is there to
    // tell.
    const bool known = knownNodes().erase(node) > 0;
    auto* window = MainWindowServices();
    if (window == nullptr || !known) return;
    window->RemoveBlistNode(node);
    // The group's text is refreshed after a buddy or contact has gone. A contact's parent is its
    // group, while a buddy sits one level deeper, under its contact. For other nodes nothing more
    // is done.
    PurpleBlistNode* group = nullptr;
    if (PURPLE_BLIST_NODE_IS_BUDDY(node)) group = reinterpret_cast<PurpleBlistNode*>(purple_buddy_get_group(reinterpret_cast<PurpleBuddy*>(node)));
    else if (PURPLE_BLIST_NODE_IS_CONTACT(node)) group = node->parent;
    if (group != nullptr && knownNodes().count(group)) window->UpdateBlistNodeText(group);
}

void requestAddBuddy(PurpleAccount* account, const char* username, const char* group, const char* alias) {
    RequestAddBuddy(account, username ? username : "", group, alias);
}

// Entries are matched to libpurple's members by position, so their order must not change; a null
// one is an operation not provided here.
PurpleBlistUiOps blistOps = {nullptr, nullptr, nullptr, update,  remove,  nullptr, nullptr,
                             requestAddBuddy, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void* requestAuthorize(PurpleAccount* account, const char* remoteUser, const char*, const char* alias,
                       const char* message, gboolean onList, PurpleAccountRequestAuthorizationCb authorize,
                       PurpleAccountRequestAuthorizationCb deny, void* userData) {
    auto* window = MainWindowServices();
    const std::string user = remoteUser ? remoteUser : "";
    // The other user is already on the list, so the request is granted without asking, and the
    // window, if any, only shows a notice.
    if (onList) {
        authorize(userData);
        if (window != nullptr)
            window->ShowNotice(L"[" + plat::text::fromUtf8(JidToUserName(user)) + L"]接受了您的添加请求, \n并添加您为好友!");
        return nullptr;
    }
    if (window == nullptr) return nullptr;
    FriendRequest request;
    request.userUtf8 = user;
    request.aliasUtf8 = alias ? alias : "";
    request.messageUtf8 = message ? message : "";
    request.account = account;
    request.onList = false;
    // The answer comes later from the dialog, so the closures keep libpurple's callbacks and its
    // data pointer by value.
    request.accept = [authorize, userData] { authorize(userData); };
    request.deny = [deny, userData] { deny(userData); };
    window->ShowValidationRequest(request);
    return nullptr;
}

void requestAdd(PurpleAccount* account, const char* remoteUser, const char*, const char* alias, const char*) {
    // This request names no group, hence the null.
    RequestAddBuddy(account, remoteUser ? remoteUser : "", nullptr, alias);
}

PurpleAccountUiOps accountOps = {nullptr, nullptr, requestAdd, requestAuthorize, nullptr,
                                 nullptr, nullptr, nullptr,    nullptr};

}  // namespace

// libpurple keeps the pointer, not a copy, so the table has to be static.
void InstallBlistUiOps() { purple_blist_set_ui_ops(&blistOps); }
void InstallAccountUiOps() { purple_accounts_set_ui_ops(&accountOps); }
// Afterwards every node counts as new and its next update inserts it again; a window still showing
// the nodes would be given them twice.
void ForgetBlistNodes() { knownNodes().clear(); }
