#pragma once
// The holder of the sign-in cookie line that the client's web requests and
// transfers carry: "Cookie: LoginStateCookie=%s; SnapCookie=%s;\r\n", empty
// before sign-in. The sign-in operations that fill it belong to the main
// window. The line is never logged.
//
// Threads: set on the UI thread; read by transfer workers (locked).
#include <mutex>
#include <string>

namespace ui {

class CCookieManagerImpl {
public:
    void SetCookieLine(std::string line);
    // Empties the line instead when a value holds a control character or
    // ';': a peer's line break must not become a header line of ours.
    void SetCookies(const std::string& loginState, const std::string& snap);
    std::string CookieLine() const;
    // The header's value (the line without "Cookie: " and the line break).
    std::string CookieValue() const;

private:
    mutable std::mutex lock_;
    std::string line_;
};

}  // namespace ui

ui::CCookieManagerImpl& GetCookieManager();
