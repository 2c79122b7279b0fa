/*
 * Runs a login over up to four connection variants and turns the answer into one result. Two
 * helpers build the form and the variants; the exchange then tries the variants in order until one
 * brings a whole answer. That answer is written to the token files, and the check on them decides
 * acceptance. Cookies are handed over only after that, and an early return leaves accepted false.
 */
#include "login_exchange.h"

#include <ctime>

#include "crumbkeep_loader.h"
#include "file_helpers.h"
#include "login_log.h"
#include "token_files.h"

LoginRequest BuildPassportRequest(const std::string& passport, const std::string& accountGbk,
                                  const std::string& passwordGbk) {
    // The passport address is joined as it stands, so it must already end where a query parameter
    // can begin, for example in "?" or "&".
    return {passport + "fromhost=QV_talvor",
            "username=" + UrlEncodeComponent(accountGbk) + "&password=" + UrlEncodeComponent(passwordGbk)};
}

std::array<stHttpConnection, 4> ConnectionAttempts(const stHttpConnection& proxy,
                                                   const std::string& dnsServers) {
    stHttpConnection direct = proxy;
    // Kind 0 alone marks the direct way; the proxy's address and user stay in the copy.
    direct.proxyKind = 0;
    direct.dnsServers.clear();
    stHttpConnection viaProxy = proxy;
    viaProxy.dnsServers.clear();
    stHttpConnection directDns = direct;
    directDns.dnsServers = dnsServers;
    stHttpConnection proxyDns = viaProxy;
    proxyDns.dnsServers = dnsServers;
    // The position is the number later reported as the attempt: 2 means the DNS list without the
    // proxy.
    return {direct, viaProxy, directDns, proxyDns};
}

LoginExchangeResult RunLoginExchange(const LoginRequest& request, const std::string& logUrl,
                                     const std::array<stHttpConnection, 4>& attempts,
                                     const std::filesystem::path& installFolder,
                                     stCookieItem* cookies, int room, ExchangeKind kind,
                                     bool allowPlainHttp, const std::atomic<bool>* cancel) {
    LoginExchangeResult result;
    // A password or token goes only over a secure connection, unless the
    // deployment (the local demo) says otherwise.
    if (request.url.rfind("https://", 0) != 0 && !allowPlainHttp) {
        // The test above is case-sensitive and looks only at the start of the address.
        launcherLog().Write(L"登录地址不是https, 未发送: %ls", Utf8ToWide(logUrl).c_str());
        result.refused = true;
        result.message = kPlainHttpLoginText;
        return result;
    }
    const std::string jar = (installFolder / "qirvo_cookie.jar").string();
    if (kind == ExchangeKind::Outside) {
        std::error_code ec;
        std::filesystem::remove(jar, ec);
    }
    const wchar_t* failure = kind == ExchangeKind::Outside
                                 ? L"验证第三方用户失败, URL: %ls, Error=%ls"
                                 : L"验证用户失败, URL: %ls, Error=%ls";
    std::string reply;
    int count = room;
    for (int i = 0; i < static_cast<int>(attempts.size()); ++i) {
        // Both are reset because a failed attempt may have changed them: count carries the room in
        // and the filled records out, so 3 records left from one try would shrink the next table
        // to 3.
        reply.clear();
        count = room;
        const int code =
            HttpRequestWithCookies(request.url, attempts[i], jar, reply, cookies, count, request.form, cancel,
                                   request.timeoutSeconds);
        if (code == HTTP_OK) {
            result.attempt = i;
            break;
        }
        if (code == HTTP_CANCELLED) {
            launcherLog().Write(L"登录已取消: %ls", Utf8ToWide(logUrl).c_str());
            result.cancelled = true;
            return result;
        }
        if (code == HTTP_TIMED_OUT) {
            launcherLog().Write(failure, Utf8ToWide(logUrl).c_str(), AnsiToWide(HttpLastError()).c_str());
            result.message = kLoginTimedOutText;
            return result;
        }
        if (code == HTTP_REPLY_TOO_LARGE) {
            // The service answered, wrongly: another way to it gives the same.
            launcherLog().Write(failure, Utf8ToWide(logUrl).c_str(), AnsiToWide(HttpLastError()).c_str());
            result.attempt = i;
            result.message = login::kUnreadableReplyText;
            return result;
        }
        // Other failures, such as a refused proxy user, fall through to the next variant.
        launcherLog().Write(failure, Utf8ToWide(logUrl).c_str(),
                            AnsiToWide(HttpLastError()).c_str());
    }
    if (result.attempt < 0) {
        result.message = kNoInternetText;
        return result;
    }
    login::TokenFiles files(installFolder);
    // The check takes no reply argument, so the write must come first.
    files.WriteToken(reply);
    // True here means a refusal, with its text put into the message; the attempt number stays set.
    if (files.CheckToken(&result.message)) return result;
    result.accepted = true;
    result.cookieCount = count;
    launcherLog().Write(L"得到Cookie数: %d个", count);
    // A failed hand-over does not fail the login.
    if (cookies && count > 0)
        HandOverCookiesBeside(installFolder, std::vector<stCookieItem>(cookies, cookies + count),
                              std::time(nullptr));
    return result;
}
