#pragma once
// The passport login exchange of the login dialogs, without the windows:
// the request URL, up to four attempts with the connection settings of the
// connection modes, the token files and the result to show.

#include <array>
#include <filesystem>
#include <string>

#include "http_client.h"

// The account login request: the passport address followed by the escaped
// GBK account and password. The password travels in the query, as the
// service speaks it; callers never log this URL.
std::string BuildPassportUrl(const std::string& passport, const std::string& accountGbk,
                             const std::string& passwordGbk);

// The settings of connection modes 0 to 3: none, proxy, DNS list, both.
std::array<stHttpConnection, 4> ConnectionAttempts(const stHttpConnection& proxy,
                                                   const std::string& dnsServers);

struct LoginExchangeResult {
    bool accepted = false;
    int attempt = -1;          // the attempt that reached the service; -1 none
    int cookieCount = 0;
    std::wstring message;      // text for the user when not accepted
};

// `logUrl` is what the log names (the passport address without the query).
// The reply goes through the token files of `installFolder`; the cookie jar
// "qirvo_cookie.jar" lies there too.
// The outside exchange starts from an empty cookie jar, so no cookie of an
// earlier account is sent.
enum class ExchangeKind { Account, Outside };
LoginExchangeResult RunLoginExchange(const std::string& url, const std::string& logUrl,
                                     const std::array<stHttpConnection, 4>& attempts,
                                     const std::filesystem::path& installFolder,
                                     stCookieItem* cookies, int room,
                                     ExchangeKind kind = ExchangeKind::Account);

inline constexpr const wchar_t kNoInternetText[] = L"不能连接Internet网络";
