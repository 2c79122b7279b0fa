#pragma once
// The signed-on account as the windows see it, and the status texts.
//
// Threads: UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "purple/purple_types.h"

// The account of the first connection; none without a connection.
PurpleAccount* GetCurrentAccount();
// Its account name; empty when not connected.
std::string GetCurrentAccountName();
// True when `userUtf8` is the signed-on account's user (both normalised).
bool IsMyself(const std::string& userUtf8);
// The signed-on account's server (the part after '@' of its name, without
// the resource); empty when not connected.
std::wstring GetCurrentServer();

// The status line text for a connection step.
void ShowConnectionProgress(const char* textUtf8, std::size_t step);
// Empties the main window's status choices and offers every settable
// status of `account`; then selects the active one.
void FillStatusChoices(PurpleAccount* account);
void ShowAccountStatus(PurpleAccount* account);
// The display text of a status name ("Available" -> "在线").
std::wstring TranslateStatusName(const std::string& nameUtf8);

// The chat windows' input font, kept in the signed-on account's settings
// ("font-bold", "font-italic", "font-underline", "font-name", "font-size",
// "font-color").
struct AccountFontSettings {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::wstring name = L"宋体";
    int size = 12;            // points
    std::uint32_t color = 0;  // 0x00BBGGRR

    bool operator==(const AccountFontSettings&) const = default;
};
// The defaults without a signed-on account.
AccountFontSettings ReadAccountFontSettings();
// Nothing without a signed-on account.
void WriteAccountFontSettings(const AccountFontSettings& settings);
