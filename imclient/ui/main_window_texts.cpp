/*
 * Builds the main window's labels and status texts, places its three tabs and forms the address of
 * a chat-room log entry. The functions keep no state and touch no window, so each result depends
 * on the arguments alone and they can be called in any order.
 */
#include "ui/main_window_texts.h"

#include "core/foundation.h"
#include "core/room_request.h"

namespace imui {

std::wstring GroupLabel(const std::wstring& name, int online, int total) {
    return name + L" [" + std::to_wstring(online) + L"/" + std::to_wstring(total) + L"]";
}

std::wstring CountLabel(const std::wstring& name, int count) { return name + L" [" + std::to_wstring(count) + L"]"; }

std::wstring BuddyLabel(const std::wstring& alias, const std::wstring& status, bool chatAllowed) {
    return alias + L"(" + (chatAllowed ? status : std::wstring(L"未认证")) + L")";
}

std::wstring ShownAlias(const std::wstring& localAlias, const std::wstring& buddyName) {
    if (!localAlias.empty()) return localAlias;
    // "tom@host" gives "tom". Without an '@' find returns npos, and substr then keeps the whole
    // name.
    return buddyName.substr(0, buddyName.find(L'@'));
}

std::wstring ConnectionFailedText(const std::wstring& reason) { return L"连接失败:" + reason; }
std::wstring CountdownText(int seconds) { return std::to_wstring(seconds) + L"秒后自动重连"; }
std::wstring AccountCreationFailedText(const std::wstring& user) {
    return L"账户创建失败:" + user + L"！请退出程序重新登录";
}
std::wstring AccountLabel(const std::wstring& userName, bool expert) {
    const std::wstring user = userName.substr(0, userName.find(L'@'));
    return expert ? user + L"(高手)" : user;
}

// For a width of 301 and a first tab at left 4, a third is 100: the tabs span 4 to 104, 104 to 204
// and 204 to 300. The last is built from its edges, so it absorbs both the offset and the
// rounding.
std::array<plat::Rect, 3> LayoutTabs(int clientWidth, const plat::Rect& firstTab) {
    const int third = clientWidth / 3;
    const int left = firstTab.left, top = firstTab.top, height = firstTab.height();
    return {plat::Rect::fromSize(left, top, third, height), plat::Rect::fromSize(left + third, top, third, height),
            plat::Rect{left + 2 * third, top, clientWidth - 1, top + height}};
}

std::string ChatRoomLogAddress(const std::string& base, const std::wstring& context, const RoomRequest& r) {
    if (base.empty()) return {};
    const std::wstring text = L"json:" + context + L"&room=" + r.name + L"&name=" + r.username + L"&perssions=" +
                              r.permissions + L"&type=" + r.type + L"&topicid=" + r.topicid;
    // Encoding the whole text also escapes its '&' and '=', so the server receives one msg
    // parameter and not several.
    return base + "/ChatRoomLog.aspx?msg=" + UrlEncode(text);
}

const wchar_t* StatusIconId(const std::wstring& statusText) {
    if (statusText == L"离开") return L"IconStatusAway";
    if (statusText == L"忙碌") return L"IconStatusBusy";
    return L"IconStatusOnline";
}

}  // namespace imui
