/*
 * Answers the windows' questions about the account in use and keeps its status list and input
 * font. Nearly everything starts from the account of libpurple's first connection, looked up anew
 * on each call; without one, the functions return empty or default values or do nothing. Status
 * choices are pushed into the main window, if there is one, and font settings are read from and
 * written to the account's own settings.
 */
#include "purple/account_services.h"

#include <purple.h>

#include "core/user_ids.h"
#include "purple/main_window_services.h"
#include "text/text.h"

PurpleAccount* GetCurrentAccount() {
    // The list belongs to libpurple and must not be freed here.
    GList* connections = purple_connections_get_all();
    if (connections == nullptr) return nullptr;
    return purple_connection_get_account(static_cast<PurpleConnection*>(connections->data));
}

std::string GetCurrentAccountName() {
    PurpleAccount* account = GetCurrentAccount();
    return account ? purple_account_get_username(account) : "";
}

// Compares user and server parts separately, so the same user name on another server is somebody
// else. False without a connection or for an empty name.
bool IsMyself(const std::string& userUtf8) {
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr || userUtf8.empty()) return false;
    // Copied into a string at once: purple_normalize may return a static buffer that the next call
    // overwrites.
    const std::string own = purple_normalize(account, purple_account_get_username(account));
    const std::string other = purple_normalize(account, userUtf8.c_str());
    return JidToUserName(own) == JidToUserName(other) && JidServerPart(plat::text::fromUtf8(own)) ==
                                                            JidServerPart(plat::text::fromUtf8(other));
}

std::wstring GetCurrentServer() { return JidServerPart(plat::text::fromUtf8(GetCurrentAccountName())); }

std::wstring TranslateStatusName(const std::string& nameUtf8) {
    static const struct {
        const char* name;
        const wchar_t* text;
    } names[] = {
        {"Available", L"在线"}, {"Away", L"离开"},          {"Do not disturb", L"忙碌"},
        {"Invisible", L"隐身"}, {"Offline", L"离线"},       {"Extended away", L"长时间离开"},
        {"Chatty", L"聊天中"},
    };
    // The match is exact and case-sensitive; a name outside the table is shown as it came.
    for (const auto& entry : names)
        if (nameUtf8 == entry.name) return entry.text;
    return plat::text::fromUtf8(nameUtf8);
}

// Only fills the list; ShowAccountStatus does the selecting. Without an account the old choices
// stay, since the check comes before the clearing.
void FillStatusChoices(PurpleAccount* account) {
    auto* window = MainWindowServices();
    if (window == nullptr || account == nullptr) return;
    window->ClearStatusChoices();
    for (GList* it = purple_account_get_status_types(account); it != nullptr; it = it->next) {
        auto* type = static_cast<PurpleStatusType*>(it->data);
        // Independent statuses exist beside the main one, such as a tune being played, so they are
        // no alternatives to choose from.
        if (!purple_status_type_is_user_settable(type) || purple_status_type_is_independent(type)) continue;
        // The name is passed on untranslated. The primitive's number is the value by which
        // SelectStatusChoice later finds the entry.
        window->AddStatusChoice(plat::text::fromUtf8(purple_status_type_get_name(type)),
                                static_cast<int>(purple_status_type_get_primitive(type)));
    }
}

void ShowAccountStatus(PurpleAccount* account) {
    // Must come before the selection, because filling clears the choices.
    FillStatusChoices(account);
    auto* window = MainWindowServices();
    if (window == nullptr || account == nullptr) return;
    PurpleStatus* status = purple_account_get_active_status(account);
    if (status != nullptr)
        window->SelectStatusChoice(static_cast<int>(purple_status_type_get_primitive(purple_status_get_type(status))));
}

// The fallbacks given for missing settings repeat the initial values of AccountFontSettings;
// change both together, or the font would differ between having no account and having one with
// nothing saved.
AccountFontSettings ReadAccountFontSettings() {
    AccountFontSettings settings;
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr) return settings;
    settings.bold = purple_account_get_bool(account, "font-bold", FALSE);
    settings.italic = purple_account_get_bool(account, "font-italic", FALSE);
    settings.underline = purple_account_get_bool(account, "font-underline", FALSE);
    settings.name = plat::text::fromUtf8(purple_account_get_string(account, "font-name", "宋体"));
    settings.size = purple_account_get_int(account, "font-size", 12);
    settings.color = static_cast<std::uint32_t>(purple_account_get_int(account, "font-color", 0));
    return settings;
}

void WriteAccountFontSettings(const AccountFontSettings& settings) {
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr) return;
    purple_account_set_bool(account, "font-bold", settings.bold);
    purple_account_set_bool(account, "font-italic", settings.italic);
    purple_account_set_bool(account, "font-underline", settings.underline);
    purple_account_set_string(account, "font-name", plat::text::toUtf8(settings.name).c_str());
    purple_account_set_int(account, "font-size", settings.size);
    // Stored as a signed int and cast back on reading. Blue, 0x00FF0000, is saved as 16711680 and
    // returns unchanged.
    purple_account_set_int(account, "font-color", static_cast<int>(settings.color));
}
