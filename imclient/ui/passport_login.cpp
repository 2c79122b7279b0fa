/*
 * Fills the client's cookie manager with the two sign-in cookies, taken either from an XML token
 * file or from the passport server's reply to a posted login. Both ways empty the cookie line
 * first and end in SetCookies, so a failed attempt leaves no earlier sign-in behind.
 * StartPassportLogin gets its address from PassportLoginAddress and finishes in the request's
 * completion.
 */
#include "ui/passport_login.h"

#include "core/foundation.h"
#include "core/xml_document.h"
#include "net/cookie_manager.h"
#include "net/http_result.h"
#include "net/web_request.h"
#include "purple/talvor_account.h"
#include "text/text.h"
#include "ui/dialog_parts.h"

int LoadCookiesFromTokenFile(const std::filesystem::path& folder, const std::wstring& fileName) {
    GetCookieManager().SetCookieLine("");
    if (folder.empty() || fileName.empty()) return 0;
    utils::CXmlDocument doc;
    try {
        doc.LoadFile(folder / plat::text::toUtf8(fileName));
    } catch (const utils::CXmlException&) {
        return 0;
    }
    const std::string snap = plat::text::toUtf8(doc.Root().FindChild("snapcookie").GetText());
    const std::string login = plat::text::toUtf8(doc.Root().FindChild("autologincookie").GetText());
    // Both cookies or neither: with one missing, the line stays empty as cleared above.
    if (!snap.empty() && !login.empty()) GetCookieManager().SetCookies(login, snap);
    return 1;
}

std::string PassportLoginAddress() {
    std::string base = imui::ServerBase(L"PassportServer", "https");
    if (base.empty()) return {};
    // The password travels in the posted form: only over TLS, except to a
    // server on this machine.
    if (base.rfind("http://", 0) == 0) {
        const std::string rest = base.substr(7);
        std::string host = rest.substr(0, rest.find_first_of(":/"));
        // The cut at the first ':' or '/' does not suit a bracketed IPv6 host: "[::1]:8080" gives
        // "[", so the text between the brackets, "::1", is taken instead.
        if (!host.empty() && host.front() == '[') host = rest.substr(1, rest.find(']') - 1);
        if (!IsLoopbackHost(host)) base = "https://" + rest;
    }
    return base + "/login5.php";
}

void StartPassportLogin(const std::wstring& user, const std::wstring& password, PassportLoginResult done) {
    GetCookieManager().SetCookieLine("");
    if (user.empty() || password.empty()) return;
    const std::string address = PassportLoginAddress();
    if (address.empty()) return;
    auto request = GetWebRequestFactory().CreateRequest(
        [done](const utils::THttpResponseResult& result) {
            // Only the passport's own answer counts: a redirect is not followed.
            if (result.errorCode != 0 || result.status != 200) return;
            // A refusal also comes with status 200, so the body tells it apart; the cookie line
            // then stays empty.
            if (result.body.rfind(L"-1", 0) == 0) {
                if (done) done(result.body, 0);
                return;
            }
            const CHttpResponseHeaders headers(result.headers);
            // Set before done runs, so the callback can already rely on the cookies.
            GetCookieManager().SetCookies(headers.GetCookie("LoginStateCookie"), headers.GetCookie("SnapCookie"));
            if (done) done(L"Succeed", 1);
        },
        "", 0);
    // Posted, so the password stays out of addresses, which servers and
    // proxies log.
    request->PostForm(address, {{"username", plat::text::toUtf8(user)},
                                {"password", plat::text::toUtf8(password)},
                                {"im", "1"}});
}
