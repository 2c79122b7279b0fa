#pragma once
// Texts and geometry of the main window that need no window: the tree
// labels, the status-line texts and the tab layout.
#include <array>
#include <string>

#include "core/room_request.h"
#include "ui/types.h"

namespace imui {

// "%s [%d/%d]": an ordinary group with its online and total contacts.
std::wstring GroupLabel(const std::wstring& name, int online, int total);
// "%s [%d]": a special group or a circle heading with a count.
std::wstring CountLabel(const std::wstring& name, int count);
// "%s(%s)": a contact with its status, "未认证" when chatting is not allowed.
std::wstring BuddyLabel(const std::wstring& alias, const std::wstring& status, bool chatAllowed);
// The alias shown for a buddy: its own alias, else the user part of its
// name (before '@').
std::wstring ShownAlias(const std::wstring& localAlias, const std::wstring& buddyName);

// Status-line texts of the connection state.
std::wstring ConnectionFailedText(const std::wstring& reason);  // "连接失败:%s"
std::wstring CountdownText(int seconds);                        // "%d秒后自动重连"
std::wstring AccountCreationFailedText(const std::wstring& user);
std::wstring AccountLabel(const std::wstring& userName, bool expert);  // name, "(高手)" for experts

// The skin picture of a presence text: "IconStatusAway" for "离开",
// "IconStatusBusy" for "忙碌", "IconStatusOnline" for any other.
const wchar_t* StatusIconId(const std::wstring& statusText);

// The chat-room log entry of a terminal request: "json:%s&room=%s&name=%s&
// perssions=%s&type=%s&topicid=%s" of the raw text, name, username,
// permissions, type and topicid, percent-encoded whole as UTF-8 into
// "/ChatRoomLog.aspx?msg=" on the server `base`; empty without a base.
std::string ChatRoomLogAddress(const std::string& base, const std::wstring& context, const RoomRequest& request);

// The maker's line of the about box.
inline constexpr const wchar_t* kCopyrightLine = L"Copyright (C) 2026 Talvor. 保留所有权利。";

// The three tab buttons laid out for a client width: tab 1 keeps its left
// edge and becomes W / 3 wide, tab 2 follows, tab 3 takes the rest up to
// one pixel short of the right edge.
std::array<plat::Rect, 3> LayoutTabs(int clientWidth, const plat::Rect& firstTab);

}  // namespace imui
