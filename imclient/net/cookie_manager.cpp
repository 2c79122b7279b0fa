/*
 * Keeps the sign-in cookie line in one process-wide object. Both the write and the read take the
 * lock, and readers get a copy, so a later change can't disturb a line already fetched.
 */
#include "net/cookie_manager.h"

#include "feedgate/common/http_session.h"

namespace ui {

void CCookieManagerImpl::SetCookieLine(std::string line) {
    std::lock_guard<std::mutex> guard(lock_);
    line_ = std::move(line);
}

void CCookieManagerImpl::SetCookies(const std::string& loginState, const std::string& snap) {
    if (!feedgate::common::isCookieValue(loginState) || !feedgate::common::isCookieValue(snap)) {
        SetCookieLine("");
        return;
    }
    SetCookieLine("Cookie: LoginStateCookie=" + loginState + "; SnapCookie=" + snap + ";\r\n");
}

std::string CCookieManagerImpl::CookieLine() const {
    std::lock_guard<std::mutex> guard(lock_);
    return line_;
}

// Takes the lock only inside CookieLine() and then trims its own copy. "Cookie:
// LoginStateCookie=a; SnapCookie=b;\r\n" gives "LoginStateCookie=a; SnapCookie=b;".
std::string CCookieManagerImpl::CookieValue() const {
    std::string value = CookieLine();
    constexpr std::string_view prefix = "Cookie: ";
    if (value.rfind(prefix, 0) == 0) value.erase(0, prefix.size());
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
}

}  // namespace ui

ui::CCookieManagerImpl& GetCookieManager() {
    static ui::CCookieManagerImpl manager;
    return manager;
}
