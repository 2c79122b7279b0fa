#pragma once
// The passport login exchange of the login dialogs, without the windows:
// the request URL, up to four attempts with the connection settings of the
// connection modes, the token files and the result to show.

#include <array>
#include <filesystem>
#include <string>

#include "http_client.h"

// A login request: the address (no secret in it) and the form posted to it.
struct LoginRequest {
    std::string url;
    std::string form;
    long timeoutSeconds = kLoginTimeoutSeconds;  // one attempt's whole limit
};

// The account login request: the passport address followed by
// "fromhost=QV_talvor"; the escaped GBK account and password travel in the
// posted form, never in the address. Callers never log the form.
LoginRequest BuildPassportRequest(const std::string& passport, const std::string& accountGbk,
                                  const std::string& passwordGbk);

// The settings of connection modes 0 to 3: none, proxy, DNS list, both.
std::array<stHttpConnection, 4> ConnectionAttempts(const stHttpConnection& proxy,
                                                   const std::string& dnsServers);

struct LoginExchangeResult {
    bool accepted = false;
    bool refused = false;      // a plain http address: nothing was sent
    bool cancelled = false;    // the caller's cancel flag ended it
    int attempt = -1;          // the attempt that reached the service; -1 none
    int cookieCount = 0;
    std::wstring message;      // text for the user when not accepted
};

// `logUrl` is what the log names (the passport address without the query).
// A plain http address is refused before anything is sent unless
// `allowPlainHttp` (the deployment's AllowPlainHttpLogin): `refused` is set
// and `message` says why.
// The reply goes through the token files of `installFolder`; the cookie jar
// "qirvo_cookie.jar" lies there too.
// The outside exchange starts from an empty cookie jar, so no cookie of an
// earlier account is sent.
// An answer past kAnswerBytes ends the attempts with kUnreadableReplyText,
// and one attempt without an answer in its time limit with kLoginTimedOutText.
// Raising `*cancel` (the user's cancel, from the UI thread while this runs
// on a worker) ends the exchange soon with `cancelled` and no message.
// Threads: any one thread at a time.
enum class ExchangeKind { Account, Outside };
LoginExchangeResult RunLoginExchange(const LoginRequest& request, const std::string& logUrl,
                                     const std::array<stHttpConnection, 4>& attempts,
                                     const std::filesystem::path& installFolder,
                                     stCookieItem* cookies, int room, ExchangeKind kind,
                                     bool allowPlainHttp, const std::atomic<bool>* cancel = nullptr);

inline constexpr const wchar_t kNoInternetText[] = L"不能连接Internet网络";
// A passport that took the connection and then said nothing: the other ways
// to it (proxies, another resolver) would each wait as long again.
inline constexpr const wchar_t kLoginTimedOutText[] = L"登录服务器没有回答，请稍后再试";
inline constexpr const wchar_t kPlainHttpLoginText[] = L"登录地址不是安全连接(https), 未发送账号和密码";
