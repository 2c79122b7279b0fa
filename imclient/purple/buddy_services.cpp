#include "purple/buddy_services.h"

#include <purple.h>

#include "core/user_ids.h"
#include "purple/account_services.h"
#include "purple/main_window_services.h"
#include "text/text.h"

namespace {

std::wstring cutAtDollar(const char* name) {
    std::string text = name ? name : "";
    return plat::text::fromUtf8(text.substr(0, text.find('$')));
}

}  // namespace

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
        buddy = purple_find_buddy_in_group(account, userIdUtf8.c_str(), group);
    } else {
        buddy = purple_find_buddy(account, userIdUtf8.c_str());
        if (buddy != nullptr) group = purple_buddy_get_group(buddy);
    }
    if (buddy == nullptr) {
        buddy = purple_buddy_new(account, userIdUtf8.c_str(), aliasUtf8.empty() ? nullptr : aliasUtf8.c_str());
        purple_blist_add_buddy(buddy, nullptr, group, nullptr);
    }
    purple_account_add_buddy_with_invite(account, buddy, messageUtf8.empty() ? nullptr : messageUtf8.c_str());
}

int AddGroup(const std::string& groupUtf8) {
    if (groupUtf8.empty()) return 0;
    PurpleGroup* group = purple_find_group(groupUtf8.c_str());
    PurpleAccount* account = GetCurrentAccount();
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
    return purple_account_is_connected(purple_buddy_get_account(buddy)) && PURPLE_BUDDY_IS_ONLINE(buddy) ? 1 : 0;
}

void CollectGroupNames(std::vector<std::wstring>& names) {
    PurpleAccount* account = GetCurrentAccount();
    for (PurpleBlistNode* node = purple_blist_get_root(); node != nullptr; node = node->next) {
        if (!PURPLE_BLIST_NODE_IS_GROUP(node)) continue;
        auto* group = reinterpret_cast<PurpleGroup*>(node);
        if (account != nullptr && !purple_group_on_account(group, account) && node->child != nullptr) continue;
        names.push_back(cutAtDollar(purple_group_get_name(group)));
    }
}

std::wstring GetGroupDisplayName(PurpleGroup* group) {
    return group ? cutAtDollar(purple_group_get_name(group)) : std::wstring();
}

std::wstring GetBuddyAliasText(PurpleBuddy* buddy) {
    const char* alias = buddy ? purple_buddy_get_alias_only(buddy) : nullptr;
    return alias ? plat::text::fromUtf8(alias) : std::wstring();
}

std::wstring GetBuddyStatusName(PurpleBuddy* buddy) {
    if (buddy == nullptr) return {};
    PurpleStatus* status = purple_presence_get_active_status(purple_buddy_get_presence(buddy));
    return status ? plat::text::fromUtf8(purple_status_get_name(status)) : std::wstring();
}
