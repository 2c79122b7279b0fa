#pragma once
// The launcher's HTTP client over libcurl: login exchanges with a cookie
// jar, small GETs into a string, and file downloads (synchronous, or on a
// worker with progress messages, optionally conditional on the file's time).
// Callers pass the connection settings of each attempt so they can try
// several one after the other.
//
// Every transfer verifies TLS peers, follows redirects only to https, and
// gives up on a connection that moves fewer than kLowSpeedBytes per second
// for kLowSpeedSeconds. Nothing here writes a URL, a form, a cookie or a
// reply anywhere but to the caller's files.
//
// Concurrency: one transfer at a time (the last error text is shared). An
// asynchronous download runs on one worker, joined by the next download or
// by HttpGlobalCleanup.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr unsigned UM_UPDATE_STEP = 0x0400 + 257;      // 1281
inline constexpr unsigned UM_UPDATE_PROGRESS = 0x0400 + 258;  // 1282

// Result codes of the request functions.
enum HttpResult : int {
    HTTP_OK = 0,
    HTTP_TRANSFER_ERROR = 1,
    HTTP_PROXY_AUTH = 2,        // 407 from an HTTP proxy
    HTTP_SOCKS_REJECTED = 3,    // the SOCKS5 proxy refused the user
    HTTP_REPLY_UNREADABLE = 4,  // the temporary reply file could not be read back
    HTTP_NOT_MODIFIED = 6,
    HTTP_BAD_STATUS = 7,
    HTTP_REPLY_TOO_LARGE = 8,   // a login or service answer past kAnswerBytes
    HTTP_CANCELLED = 9,         // the caller's cancel flag was raised
    HTTP_TIMED_OUT = 10,        // no whole answer within the request's time limit
};

// A login or service answer is a few kilobytes: a longer one is refused
// before it fills the disk or the memory.
inline constexpr std::size_t kAnswerBytes = 64 * 1024;
// The whole of one login request, connection to last byte.
inline constexpr long kLoginTimeoutSeconds = 30;

// Proxy kinds as the proxy reader reports them.
enum ProxyKind : int { PROXY_HTTP = 2, PROXY_SOCKS5 = 3, PROXY_SOCKS4A = 4 };

struct stHttpConnection {
    int proxyKind = 0;
    std::string proxyAddress;
    std::string proxyUser;
    std::string proxyPassword;
    std::string dnsServers;  // comma-separated name servers; empty = system resolver
};

#pragma pack(push, 1)
struct stCookieItem {
    char domain[128];
    std::uint8_t httpOnly;
    std::uint8_t tailMatch;
    char path[128];
    std::uint8_t secure;
    std::int64_t expiry;
    char name[1024];
    char value[1024];
};
#pragma pack(pop)
static_assert(sizeof(stCookieItem) == 128 + 1 + 1 + 128 + 1 + 8 + 1024 + 1024);

// One line of the Netscape cookie-file format (seven tab-separated fields).
// False for a line without seven fields, with a field too long for its
// slot, or with a control character in the name or value; such a cookie is
// skipped.
bool ParseCookieLine(const std::string& line, stCookieItem& out);

// The reply body goes through the temporary file "qirvo_temp.$$$" beside
// the cookie jar (mode 0600), removed when the call returns; the jar is
// read and written by the engine.
// `count` goes in as the table's room and comes back as the records filled.
// A non-empty `form` (application/x-www-form-urlencoded) is posted; else
// the request is a GET. The answer may hold kAnswerBytes and the request
// take kLoginTimeoutSeconds. Raising `*cancel` (from any thread) ends the
// transfer within about a second with HTTP_CANCELLED.
int HttpRequestWithCookies(const std::string& url, const stHttpConnection& connection,
                           const std::string& cookieJar, std::string& reply,
                           stCookieItem* cookies, int& count, const std::string& form = {},
                           const std::atomic<bool>* cancel = nullptr,
                           long timeoutSeconds = kLoginTimeoutSeconds);

// True exactly for result 0; the body is appended to `reply`.
bool HttpGetString(const std::string& url, const stHttpConnection& connection, std::string& reply,
                   const std::string& cookieFile = {});

// Receives UM_UPDATE_PROGRESS and UM_UPDATE_STEP of asynchronous downloads.
using HttpNotify = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

// Synchronous: the result code. Asynchronous: 0 at once; the outcome
// arrives as UM_UPDATE_STEP (1 done, 3 not modified, 2 failed). The target
// is replaced only by a complete 200 answer; its modification time becomes
// the server's file time.
int HttpDownloadFile(const std::string& url, const stHttpConnection& connection,
                     const std::string& target, bool synchronous, HttpNotify notify,
                     bool conditional);

// A direct GET of a small service answer: no proxy, no redirects, 20 s,
// TLS peers verified, the low-speed limit, at most kAnswerBytes; http and
// https only. What was received is appended to `body` either way; true when
// the transfer completed. Raising `*cancel` ends it within about a second.
bool HttpDirectGet(const std::string& url, std::string& body, const std::atomic<bool>* cancel = nullptr);

std::string HttpLastError();  // GBK text of the last failure
void HttpGlobalCleanup();

// Maps and binds libcurl and its libraries (the first request would); for a
// thread of its own at the start, so that the update check's first request
// does not wait for them.
void HttpOpenLibrary();

inline constexpr long kLowSpeedBytes = 1;
inline constexpr long kLowSpeedSeconds = 30;
