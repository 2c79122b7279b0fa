/*
 * Wraps libpurple's buddy list for the client's windows: it finds, adds, moves, renames and
 * removes buddies and groups, and turns names, states, pictures and logs into values the windows
 * can show. IsInBuddyList, IsUserChatAllowed, GetUserOnlineState and GetBuddyIconFile build on
 * FindBuddy, so without a current account they find nothing. Functions that are handed a buddy
 * take the account from that buddy instead. No buddy or group is cached here, so answers reflect
 * the list at the time of the call, and PurpleBuddy pointers are borrowed from the list and die
 * with their node.
 */
#include "purple/buddy_services.h"

#include <purple.h>

#include "core/user_ids.h"
#include "purple/account_services.h"
#include "purple/circle_services.h"
#include "purple/main_window_services.h"
#include "text/text.h"

namespace {

// Yields the part before the first dollar sign: "work$12" gives "work". Without one, find returns
// npos and substr keeps the whole text; a null name gives an empty string.
std::wstring cutAtDollar(const char* name) {
    std::string text = name ? name : "";
    return plat::text::fromUtf8(text.substr(0, text.find('$')));
}

}  // namespace

// Only the user name is used; the unnamed account, group and alias don't reach the dialog. Without
// a main window the request is dropped.
void RequestAddBuddy(PurpleAccount*, const std::string& userUtf8, const char*, const char*) {
    auto* window = MainWindowServices();
    if (window == nullptr) return;
    window->ShowAddContact(UserNameToJid(plat::text::fromUtf8(userUtf8), GetCurrentServer()));
}

void AddBuddyToGroup(const std::string& groupUtf8, const std::string& userIdUtf8, const std::string& aliasUtf8,
                     const std::string& messageUtf8) {
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr || userIdUtf8.empty()) return;
    PurpleGroup* group = nullptr;
    PurpleBuddy* buddy = nullptr;
    if (!groupUtf8.empty()) {
        group = purple_find_group(groupUtf8.c_str());
        if (group == nullptr) {
            group = purple_group_new(groupUtf8.c_str());
            purple_blist_add_group(group, nullptr);
        }
        // The search is limited to this group, so a user already listed in another group still
        // gets a second buddy entry here.
        buddy = purple_find_buddy_in_group(account, userIdUtf8.c_str(), group);
    } else {
        buddy = purple_find_buddy(account, userIdUtf8.c_str());
        // If the user isn't listed at all, group stays null and libpurple files the new buddy
        // under its default group.
        if (buddy != nullptr) group = purple_buddy_get_group(buddy);
    }
    // The alias is used for a new entry only; a buddy already listed keeps the one it has.
    if (buddy == nullptr) {
        buddy = purple_buddy_new(account, userIdUtf8.c_str(), aliasUtf8.empty() ? nullptr : aliasUtf8.c_str());
        purple_blist_add_buddy(buddy, nullptr, group, nullptr);
    }
    // Runs for a listed buddy too, which lets the request be repeated. An empty message is passed
    // as null.
    purple_account_add_buddy_with_invite(account, buddy, messageUtf8.empty() ? nullptr : messageUtf8.c_str());
}

int AddGroup(const std::string& groupUtf8) {
    if (groupUtf8.empty()) return 0;
    PurpleGroup* group = purple_find_group(groupUtf8.c_str());
    PurpleAccount* account = GetCurrentAccount();
    // A group counts as existing only when it holds something of the current account. One that is
    // present but empty, or filled by other accounts alone, falls through: no second group is made
    // and the result is 1, not 2.
    if (group != nullptr && account != nullptr && purple_group_on_account(group, account)) return 2;
    if (group == nullptr) {
        group = purple_group_new(groupUtf8.c_str());
        purple_blist_add_group(group, nullptr);
    }
    return 1;
}

PurpleBuddy* FindBuddy(const std::string& userUtf8) {
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr || userUtf8.empty()) return nullptr;
    return purple_find_buddy(account, userUtf8.c_str());
}

bool IsInBuddyList(const std::string& userUtf8) { return FindBuddy(userUtf8) != nullptr; }

bool IsBuddyChatAllowed(PurpleBuddy* buddy) {
    if (buddy == nullptr) {
        purple_debug_error("assert", "buddy != NULL\n");
        return false;
    }
    if (purple_account_is_connected(purple_buddy_get_account(buddy)) &&
        PURPLE_BUDDY_IS_ONLINE(buddy))
        return true;
    // A buddy without the setting reads as 0 and is refused. A value of 4 allows chatting, while 6
    // (4 and 2 both set) doesn't.
    const int relation = purple_blist_node_get_int(reinterpret_cast<PurpleBlistNode*>(buddy), kBuddyRelationSetting);
    return (relation & 4) != 0 && (relation & 2) == 0;
}

bool IsUserChatAllowed(const std::string& userUtf8) {
    PurpleBuddy* buddy = FindBuddy(userUtf8);
    return buddy != nullptr && IsBuddyChatAllowed(buddy);
}

int GetUserOnlineState(const std::string& userUtf8) {
    PurpleBuddy* buddy = FindBuddy(userUtf8);
    if (buddy == nullptr || !IsBuddyChatAllowed(buddy)) return -1;
    // The online test is repeated because IsBuddyChatAllowed may have agreed on the relation
    // alone: an offline buddy with relation 4 gives 0, while one with relation 6 has already left
    // with -1.
    return purple_account_is_connected(purple_buddy_get_account(buddy)) && PURPLE_BUDDY_IS_ONLINE(buddy) ? 1 : 0;
}

// Appends to names without clearing it. Equal results aren't merged: ordinary groups "a$1" and
// "a$2" both add "a".
void CollectGroupNames(std::vector<std::wstring>& names) {
    PurpleAccount* account = GetCurrentAccount();
    for (PurpleBlistNode* node = purple_blist_get_root(); node != nullptr; node = node->next) {
        if (!PURPLE_BLIST_NODE_IS_GROUP(node)) continue;
        auto* group = reinterpret_cast<PurpleGroup*>(node);
        // Groups used by other accounts alone are skipped, but an empty group passes, so one just
        // made by AddGroup is listed.
        if (account != nullptr && !purple_group_on_account(group, account) && node->child != nullptr) continue;
        if (GetCircleGroupKind(group) != CircleGroupKind::kNone) continue;
        names.push_back(cutAtDollar(purple_group_get_name(group)));
    }
}

std::wstring GetGroupDisplayName(PurpleGroup* group) {
    return group ? cutAtDollar(purple_group_get_name(group)) : std::wstring();
}

std::wstring GetBuddyAliasText(PurpleBuddy* buddy) {
    // This falls back to the alias the server supplied, unlike GetBuddyLocalAlias, which reads the
    // stored alias alone.
    const char* alias = buddy ? purple_buddy_get_alias_only(buddy) : nullptr;
    return alias ? plat::text::fromUtf8(alias) : std::wstring();
}

std::wstring GetBuddyStatusName(PurpleBuddy* buddy) {
    if (buddy == nullptr) return {};
    PurpleStatus* status = purple_presence_get_active_status(purple_buddy_get_presence(buddy));
    return status ? plat::text::fromUtf8(purple_status_get_name(status)) : std::wstring();
}

void RemoveBuddy(PurpleBuddy* buddy) {
    if (buddy == nullptr) return;
    // The server call comes first because it still needs the buddy and its group. Removing the
    // buddy from the list frees it, so callers mustn't use the pointer afterwards.
    purple_account_remove_buddy(purple_buddy_get_account(buddy), buddy, purple_buddy_get_group(buddy));
    purple_blist_remove_buddy(buddy);
}

void RemoveGroup(PurpleGroup* group) {
    if (group == nullptr) return;
    auto* node = reinterpret_cast<PurpleBlistNode*>(group);
    // The server forgets the buddies first; an empty group can then go.
    for (PurpleBlistNode* contact = node->child; contact != nullptr;) {
        // Removing a contact's last buddy also deletes the contact, so its sibling has to be read
        // before the inner loop runs.
        PurpleBlistNode* nextContact = contact->next;
        for (PurpleBlistNode* child = contact->child; child != nullptr;) {
            PurpleBlistNode* next = child->next;
            if (PURPLE_BLIST_NODE_IS_BUDDY(child)) RemoveBuddy(reinterpret_cast<PurpleBuddy*>(child));
            child = next;
        }
        contact = nextContact;
    }
    // A chat in the group has no buddy children and is left alone by the loops above, so a group
    // containing one stays.
    if (node->child == nullptr) purple_blist_remove_group(group);
}

// Moves the whole contact, so other buddies merged into the same contact go along. The group is
// created when missing.
void MoveBuddyToGroup(PurpleBuddy* buddy, const std::string& groupUtf8) {
    if (buddy == nullptr || groupUtf8.empty()) return;
    PurpleGroup* group = purple_find_group(groupUtf8.c_str());
    if (group == nullptr) {
        group = purple_group_new(groupUtf8.c_str());
        purple_blist_add_group(group, nullptr);
    }
    // Adding a buddy elsewhere moves it; the protocol is told by the list.
    purple_blist_add_contact(purple_buddy_get_contact(buddy), group, nullptr);
}

int RenameBlistNode(PurpleBlistNode* node, const std::string& nameUtf8) {
    if (node == nullptr || nameUtf8.empty()) return 0;
    if (PURPLE_BLIST_NODE_IS_GROUP(node)) {
        // libpurple would merge the two groups on a rename to an existing name; returning early
        // prevents that. The group's own present name is also found here and gives 1.
        if (purple_find_group(nameUtf8.c_str()) != nullptr) return 1;
        purple_blist_rename_group(reinterpret_cast<PurpleGroup*>(node), nameUtf8.c_str());
        return 0;
    }
    if (PURPLE_BLIST_NODE_IS_CONTACT(node)) {
        purple_blist_alias_contact(reinterpret_cast<PurpleContact*>(node), nameUtf8.c_str());
    } else if (PURPLE_BLIST_NODE_IS_BUDDY(node)) {
        auto* buddy = reinterpret_cast<PurpleBuddy*>(node);
        purple_blist_alias_buddy(buddy, nameUtf8.c_str());
        // Sends the alias stored in the buddy, so the local change has to come first.
        serv_alias_buddy(buddy);
    }
    return 0;
}

std::wstring GetBuddyLocalAlias(PurpleBuddy* buddy) {
    const char* alias = buddy ? purple_buddy_get_local_buddy_alias(buddy) : nullptr;
    return alias ? plat::text::fromUtf8(alias) : std::wstring();
}

std::wstring GetChatNodeName(PurpleBlistNode* node) {
    if (node == nullptr || !PURPLE_BLIST_NODE_IS_CHAT(node)) return {};
    const char* name = purple_chat_get_name(reinterpret_cast<PurpleChat*>(node));
    return name ? plat::text::fromUtf8(name) : std::wstring();
}

// A null account is accepted and gives the stranger title. A circle keeps the full name as passed,
// while a user is shown by what JidToUserName returns.
std::wstring HistoryTitle(PurpleAccount* account, int kind, const std::string& nameUtf8) {
    const std::wstring user = plat::text::fromUtf8(JidToUserName(nameUtf8));
    if (kind == 1) return L"圈子" + plat::text::fromUtf8(nameUtf8);
    const bool buddy = account != nullptr && purple_find_buddy(account, nameUtf8.c_str()) != nullptr;
    return (buddy ? L"好友" : L"陌生人") + user;
}

void OpenHistoryWindow(PurpleAccount* account, int kind, const std::string& nameUtf8) {
    if (account == nullptr) return (void)purple_debug_error("assert", "pAccount != NULL\n");
    if (nameUtf8.empty()) return (void)purple_debug_error("assert", "strBuddyName != NULL\n");
    const PurpleLogType type = kind == 1 ? PURPLE_LOG_CHAT : PURPLE_LOG_IM;
    // purple_normalize returns a shared static buffer that a later call overwrites, hence the
    // copy.
    const std::string normalized = purple_normalize(account, nameUtf8.c_str());
    std::vector<std::string> paths;
    GList* logs = purple_log_get_logs(type, normalized.c_str(), account);
    for (GList* it = logs; it != nullptr; it = it->next) {
        auto* log = static_cast<PurpleLog*>(it->data);
        auto* data = static_cast<PurpleLogCommonLoggerData*>(log->logger_data);
        // The path belongs to the log and is released with it, so it is copied before
        // purple_log_free. Logs without a path are skipped, and the window may be handed an empty
        // list.
        if (data != nullptr && data->path != nullptr) paths.emplace_back(data->path);
        purple_log_free(log);
    }
    g_list_free(logs);
    if (auto* window = MainWindowServices()) window->ShowHistory(HistoryTitle(account, kind, nameUtf8), paths);
}

std::filesystem::path GetBuddyIconFile(const std::string& userUtf8) {
    PurpleBuddy* buddy = FindBuddy(userUtf8);
    PurpleBuddyIcon* icon = buddy ? purple_buddy_get_icon(buddy) : nullptr;
    if (icon == nullptr) return {};
    char* path = purple_buddy_icon_get_full_path(icon);
    std::filesystem::path file = path ? path : "";
    g_free(path);
    return file;
}

void QueryBuddyForMenu(PurpleBuddy* buddy) {
    if (buddy == nullptr) return;
    PurpleAccount* account = purple_buddy_get_account(buddy);
    PurpleConnection* connection = purple_account_get_connection(account);
    PurplePlugin* prpl = connection ? purple_connection_get_prpl(connection) : nullptr;
    PurplePluginProtocolInfo* info = prpl ? PURPLE_PLUGIN_PROTOCOL_INFO(prpl) : nullptr;
    if (info == nullptr || info->send_raw == nullptr) return;
    // Escaping also covers the apostrophe, which would otherwise end the quoted attribute.
    char* to = g_markup_escape_text(purple_buddy_get_name(buddy), -1);
    const std::string presence = std::string("<presence to='") + to + "' type='subscribe'/>";
    g_free(to);
    info->send_raw(connection, presence.c_str(), static_cast<int>(presence.size()));
}

// Stores the file's bytes as the user's buddy picture, which GetBuddyIconFile can then locate if
// the user is a buddy. An unreadable or empty file leaves the present picture untouched.
void SendFileDataToUser(const std::filesystem::path& file, const std::string& userIdUtf8) {
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr || purple_account_get_connection(account) == nullptr || userIdUtf8.empty()) return;
    gchar* data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file.c_str(), &data, &length, nullptr) || length == 0) {
        // An empty file can still yield an allocated buffer; after a failed read data is null,
        // which g_free accepts.
        g_free(data);
        return;
    }
    // The chat library takes the bytes over.
    purple_buddy_icons_set_for_user(account, userIdUtf8.c_str(), data, length, nullptr);
}
