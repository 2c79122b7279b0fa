/*
 * Carries out the launcher's HTTP work over libcurl: exchanges with a cookie jar, text fetches,
 * file downloads and one plain direct GET. The first three fill a Request and go through perform,
 * which sets up the handle, runs the transfer and turns the outcome into a result code;
 * HttpDirectGet builds its own handle and uses neither proxies, cookies nor the last error. A
 * single worker thread runs asynchronous downloads, one at a time. The last error text is shared
 * by all threads behind a lock, so it is best read straight after the failing call.
 * HttpGlobalCleanup must come last, as it tears libcurl down.
 */
#include "http_client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <curl/curl.h>

#include "atomic_write.h"
#include "feedgate/common/dns_retry.h"
#include "feedgate/common/http_session.h"
#include "login_log.h"
#include "platform/curl/curl_open.h"
#include "system/atomic_file.h"

namespace {

constexpr const char kUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322; .NET CLR 2.0.50727; Wii)";
constexpr const char kSocksRejected[] = "User was rejected by the SOCKS5 server";
constexpr int kResolveTimeoutMs = 3000;

std::mutex g_errorLock;
std::string g_lastError;

void setLastError(const std::string& text) {
    std::lock_guard lock(g_errorLock);
    g_lastError = text;
}

std::string gbk(const std::wstring& text) { return WideToAnsi(text); }

void ensureGlobalInit() {
    // The worker and a caller can reach perform at the same time, while curl_global_init may not
    // be thread-safe; the flag lets one call do the work and makes the others wait.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Kind { Cookies, String, Download };

// The pointers are borrowed: whatever they name must outlive perform. libcurl's callbacks get the
// address of the Request itself, so it must not move during a transfer.
struct Request {
    Request(Kind k, std::string u, stHttpConnection c)
        : kind(k), url(std::move(u)), connection(std::move(c)) {}
    Kind kind;
    std::string url;
    stHttpConnection connection;
    std::FILE* body = nullptr;      // Cookies and Download
    std::string* text = nullptr;    // String
    std::string cookieJar;          // Cookies: read and written
    std::string cookieFile;         // String: read only
    std::string form;               // Cookies: posted as a form when not empty
    std::time_t condition = 0;      // Download: If-Modified-Since when not 0
    HttpNotify progress;            // Download, asynchronous only
    stCookieItem* cookies = nullptr;
    int* count = nullptr;
    std::size_t maxBytes = 0;       // Cookies: the most body bytes taken; 0 any
    long timeoutSeconds = 0;        // Cookies: the whole request; 0 none
    const std::atomic<bool>* cancel = nullptr;
    std::size_t written = 0;        // out: body bytes taken
    bool tooLarge = false;          // out: the body went past maxBytes
    long fileTime = -1;             // out: the server's file time
};

std::size_t writeToFile(char* data, std::size_t size, std::size_t n, void* user) {
    auto* r = static_cast<Request*>(user);
    const std::size_t bytes = size * n;
    // The bytes taken never exceed a set limit, so the subtraction cannot wrap. With a limit of
    // 100 and 90 taken, a block of 10 passes and one of 11 is refused. The tooLarge flag then lets
    // perform tell this end from other write errors.
    if (r->maxBytes != 0 && bytes > r->maxBytes - r->written) {
        r->tooLarge = true;
        return 0;  // ends the transfer
    }
    r->written += bytes;
    // Without a file the data are accepted and dropped.
    if (r->body) std::fwrite(data, size, n, r->body);
    return bytes;
}

std::size_t writeToString(char* data, std::size_t size, std::size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// Called at least once a second while a transfer runs: a non-zero answer
// aborts it.
int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    const auto* r = static_cast<const Request*>(user);
    if (r->cancel && r->cancel->load()) return 1;
    if (now > 0 && r->progress)
        r->progress(UM_UPDATE_PROGRESS, static_cast<std::uintptr_t>(now), static_cast<std::intptr_t>(total));
    return 0;
}

// The engine's text for a setting it refused.
int refused(CURLcode code) {
    setLastError(curl_easy_strerror(code));
    return code;
}

// The engine's cookies, laid out as its jar file, replace the jar whole
// (mode 0600), or the old jar stays and the failure is logged.
void saveCookieJar(CURL* curl, const std::string& jar) {
    struct curl_slist* list = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list) != CURLE_OK || list == nullptr) return;
    std::string text = "# Netscape HTTP Cookie File\n";
    for (auto* item = list; item; item = item->next) {
        text += item->data;
        text += '\n';
    }
    curl_slist_free_all(list);
    if (!login::writeFileAtomically(jar, text, login::kPrivateFileMode)) {
        const std::string why = plat::sys::failureReason(errno);
        launcherLog().Write(L"cookie jar not written: %ls, %ls", Utf8ToWide(jar).c_str(), Utf8ToWide(why).c_str());
    }
}

// Runs one request from handle to result. Each way out after curl_easy_init must go through
// cleanup, since the handle and the resolve list are freed nowhere else. The result is one of the
// HTTP_ codes, or a raw CURLcode when the address or a setting is refused.
int perform(Request& r) {
    ensureGlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        setLastError("Failed to create CURL connection");
        return HTTP_TRANSFER_ERROR;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    struct curl_slist* resolve = nullptr;
    auto cleanup = [&] {
        // The handle goes first: libcurl does not copy the resolve list and may still refer to it.
        curl_easy_cleanup(curl);
        curl_slist_free_all(resolve);
    };
    const bool http = r.url.rfind("http://", 0) == 0 || r.url.rfind("https://", 0) == 0;
    if (!http) {
        cleanup();
        setLastError("only http and https addresses are fetched");
        return CURLE_UNSUPPORTED_PROTOCOL;
    }

// Leaves perform at the first refused setting, so a transfer never starts with, say, its
// certificate checks missing. The macro relies on this function's curl and cleanup, which is why
// it is undefined again below.
#define SET(option, value)                                              \
    do {                                                                \
        const CURLcode set_code = curl_easy_setopt(curl, option, value); \
        if (set_code != CURLE_OK) {                                     \
            cleanup();                                                  \
            return refused(set_code);                                   \
        }                                                               \
    } while (0)

    SET(CURLOPT_ERRORBUFFER, errorBuffer);
    SET(CURLOPT_URL, r.url.c_str());
    SET(CURLOPT_CONNECTTIMEOUT, r.kind == Kind::Cookies ? 20L : 5L);
    SET(CURLOPT_FOLLOWLOCATION, 1L);
    SET(CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leads to plain http: it would carry a login's cookies
    // and form (or whatever a secure address promised) in clear.
    SET(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    SET(CURLOPT_USERAGENT, kUserAgent);
    SET(CURLOPT_SSL_VERIFYPEER, 1L);
    SET(CURLOPT_SSL_VERIFYHOST, 2L);
    // Ends a transfer that stays below the given speed for the given time, so a stalled server
    // cannot hold a request that has no overall limit.
    SET(CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    SET(CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    SET(CURLOPT_NOSIGNAL, 1L);
    if (r.kind == Kind::String) {
        SET(CURLOPT_WRITEFUNCTION, writeToString);
        SET(CURLOPT_WRITEDATA, r.text);
    } else {
        SET(CURLOPT_WRITEFUNCTION, writeToFile);
        SET(CURLOPT_WRITEDATA, &r);
    }
    if (r.timeoutSeconds > 0) SET(CURLOPT_TIMEOUT, r.timeoutSeconds);
    // libcurl calls the progress function only with NOPROGRESS at 0; otherwise a raised cancel
    // would go unseen.
    if (r.cancel || r.progress) {
        SET(CURLOPT_NOPROGRESS, 0L);
        SET(CURLOPT_XFERINFOFUNCTION, onProgress);
        SET(CURLOPT_XFERINFODATA, &r);
    }

    const auto& c = r.connection;
    const bool proxied = !c.proxyAddress.empty() &&
                         (c.proxyKind == PROXY_HTTP || c.proxyKind == PROXY_SOCKS5 ||
                          c.proxyKind == PROXY_SOCKS4A);
    if (proxied) {
        const long type = c.proxyKind == PROXY_HTTP     ? CURLPROXY_HTTP
                          : c.proxyKind == PROXY_SOCKS5 ? CURLPROXY_SOCKS5_HOSTNAME
                                                        : CURLPROXY_SOCKS4A;
        SET(CURLOPT_PROXYTYPE, type);
        SET(CURLOPT_PROXY, c.proxyAddress.c_str());
        if (c.proxyKind != PROXY_SOCKS4A) {
            if (!c.proxyUser.empty()) SET(CURLOPT_PROXYUSERNAME, c.proxyUser.c_str());
            if (!c.proxyPassword.empty()) SET(CURLOPT_PROXYPASSWORD, c.proxyPassword.c_str());
        }
    } else {
        SET(CURLOPT_PROXY, "");  // no proxy from the environment either
    }
    if (!c.dnsServers.empty()) {
        // This libcurl resolves through the system only: resolve with the
        // given servers and pin the address for the transfer.
        std::string host;
        int port = 0;
        // An address that cannot be split into host and port is left to the system's resolver. A
        // host the given servers cannot resolve fails outright, with no fallback to the system.
        // Pinning leaves the host name in the URL, so the certificate is still checked against the
        // name and not the address.
        if (feedgate::common::urlHostPort(r.url, host, port)) {
            const std::string address =
                feedgate::common::resolveWithServers(host, c.dnsServers, kResolveTimeoutMs);
            if (address.empty()) {
                cleanup();
                setLastError(gbk(L"未处理的错误，return error=6(") +
                             curl_easy_strerror(CURLE_COULDNT_RESOLVE_HOST) + "), error detail=" +
                             host);
                return HTTP_TRANSFER_ERROR;
            }
            resolve = curl_slist_append(
                resolve, feedgate::common::resolveEntry(host, port, address).c_str());
            SET(CURLOPT_RESOLVE, resolve);
        }
    }

    // Naming a cookie file, even an absent one, also turns on the cookie engine, without which
    // CURLINFO_COOKIELIST would have nothing to list afterwards.
    if (r.kind == Kind::Cookies) {
        SET(CURLOPT_TCP_NODELAY, 1L);
        // Read from the jar; the jar is written back by saveCookieJar, not
        // by the engine, whose own rewrite keeps a part on a full disk.
        SET(CURLOPT_COOKIEFILE, r.cookieJar.c_str());
        if (!r.form.empty()) {
            // The size is given so that zero bytes in the form do not end it early. POSTFIELDS
            // keeps only the pointer, so the form must stay unchanged until the transfer ends.
            SET(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.form.size()));
            SET(CURLOPT_POSTFIELDS, r.form.c_str());
        }
    } else if (r.kind == Kind::String) {
        if (!r.cookieFile.empty()) SET(CURLOPT_COOKIEFILE, r.cookieFile.c_str());
    } else {
        SET(CURLOPT_FILETIME, 1L);
        if (r.condition != 0) {
            SET(CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
            SET(CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(r.condition));
        }
    }
#undef SET

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    long connectStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    int result = HTTP_OK;
    // Checked before the transfer code: for an https address the proxy's 407 answers the CONNECT,
    // so the transfer itself fails and only connectStatus shows the reason.
    const bool proxyAuth =
        proxied && c.proxyKind == PROXY_HTTP && (status == 407 || connectStatus == 407);
    if (proxyAuth) {
        result = HTTP_PROXY_AUTH;
    } else if (code == CURLE_ABORTED_BY_CALLBACK && r.cancel && r.cancel->load()) {
        setLastError("cancelled");
        result = HTTP_CANCELLED;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        setLastError("no answer within " + std::to_string(r.timeoutSeconds) + " s");
        result = HTTP_TIMED_OUT;
    } else if (code == CURLE_WRITE_ERROR && r.tooLarge) {
        setLastError("reply larger than " + std::to_string(r.maxBytes) + " bytes");
        result = HTTP_REPLY_TOO_LARGE;
    } else if (code != CURLE_OK) {
        // The two codes cover many failures; only the message text tells a rejected sign-in at the
        // SOCKS5 server from an unreachable one. A Cookies request gets the plain
        // HTTP_TRANSFER_ERROR for it.
        const bool socksRejected = (code == CURLE_COULDNT_CONNECT || code == CURLE_PROXY) &&
                                   std::strstr(errorBuffer, kSocksRejected) != nullptr;
        char text[1024];
        // The last error is GBK throughout: the full-width comma goes with
        // the Chinese words, never as UTF-8 bytes of this source file.
        std::snprintf(text, sizeof text, "%sreturn error=%d(%s), error detail=%s",
                      gbk(L"未处理的错误，").c_str(), static_cast<int>(code), curl_easy_strerror(code),
                      errorBuffer);
        if (socksRejected && r.kind != Kind::Cookies) {
            result = HTTP_SOCKS_REJECTED;
            if (r.kind == Kind::Download) setLastError(text);
        } else {
            result = HTTP_TRANSFER_ERROR;
            setLastError(text);
        }
    } else if (status == 304 && r.kind == Kind::Download) {
        result = HTTP_NOT_MODIFIED;
    } else if (status != 200) {
        char text[256];
        std::snprintf(text, sizeof text, "%s, CURLINFO_RESPONSE_CODE=%ld",
                      gbk(L"未处理的错误").c_str(), status);
        setLastError(text);
        result = HTTP_BAD_STATUS;
    }

    if (result == HTTP_OK && r.kind == Kind::Download) {
        curl_easy_getinfo(curl, CURLINFO_FILETIME, &r.fileTime);
    }
    if (result == HTTP_OK && r.kind == Kind::Cookies && r.cookies && r.count) {
        // The count goes in as the number of slots and comes out as the number filled. A line
        // ParseCookieLine rejects does not use up a slot: with room for 2 and the lines good, bad,
        // good, both slots are filled. After a failed request the caller's number stands.
        const int room = *r.count;
        int filled = 0;
        struct curl_slist* list = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
            for (auto* item = list; item && filled < room; item = item->next)
                if (ParseCookieLine(item->data, r.cookies[filled])) ++filled;
            curl_slist_free_all(list);
        }
        *r.count = filled;
    }
    // Saved whatever the result is, so cookies set by a non-200 reply are kept too, and before
    // cleanup, which frees the handle that holds them.
    if (r.kind == Kind::Cookies && !r.cookieJar.empty()) saveCookieJar(curl, r.cookieJar);
    cleanup();
    return result;
}

// A bare file name has an empty parent, so jar.txt gives "."; joining a slash and a name onto an
// empty folder would yield a path at the root.
std::string folderOf(const std::string& file) {
    const auto parent = std::filesystem::path(file).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Creates `path` with mode 0600 when missing, so the engine's rewrite keeps it.
void ensurePrivateFile(const std::string& path) {
    // The mode given to open applies only to a new file; the fchmod brings an existing one to 0600
    // as well. There is no O_TRUNC, so a jar keeps its content.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

int download(const std::string& url, const stHttpConnection& connection, const std::string& target,
             HttpNotify progress, std::time_t condition) {
    // A hidden temporary beside the target, renamed over it only when whole.
    const std::string part = plat::sys::makeTemporaryFor(target).string();
    std::FILE* file = part.empty() ? nullptr : std::fopen(part.c_str(), "wb");
    Request r{Kind::Download, url, connection};
    r.body = file;
    r.condition = condition;
    r.progress = std::move(progress);
    // Runs even without a temporary file: writeToFile then drops the body, and the missing file
    // turns HTTP_OK into an error below.
    int result = perform(r);
    // A body the disk did not take whole (a full disk) is no download.
    bool written = file && std::fflush(file) == 0 && std::ferror(file) == 0;
    // The fclose stands first so that the file is closed even after an earlier error. Its own
    // failure counts as well, since some file systems report a failed write only at that point.
    if (file) written = std::fclose(file) == 0 && written;
    // A list fetched at every start mostly comes as it was: it then stays.
    if (result == HTTP_OK && !(written && plat::sys::commitFileIfChanged(part, target))) {
        setLastError(target + " not written: " + plat::sys::failureReason(errno != 0 ? errno : EIO));
        result = HTTP_TRANSFER_ERROR;
    }
    if (result == HTTP_OK) {
        // The server's time becomes the file's, which a later conditional download sends back as
        // If-Modified-Since. Entry 0 is the access time, entry 1 the modification time.
        if (r.fileTime != -1) {
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_NOW;
            times[1].tv_sec = r.fileTime;
            times[1].tv_nsec = 0;
            ::utimensat(AT_FDCWD, target.c_str(), times, 0);
        }
    } else if (!part.empty()) {
        ::unlink(part.c_str());
    }
    return result;
}

// The worker of asynchronous downloads; joined before the process ends.
struct Worker {
    std::thread thread;
    ~Worker() {
        if (thread.joinable()) thread.join();
    }
};

std::mutex g_workerLock;
// Defined after the error text and its lock, and therefore destroyed before them: a worker still
// running at exit is joined while both still exist.
Worker g_workerHolder;
std::thread& g_worker = g_workerHolder.thread;

void joinWorker() {
    std::lock_guard lock(g_workerLock);
    if (g_worker.joinable()) g_worker.join();
}

}  // namespace

// Reads one tab-separated line of the cookie jar format. The output is untouched on false, as all
// tests come before the memset.
bool ParseCookieLine(const std::string& line, stCookieItem& out) {
    std::string fields[7];
    std::size_t start = 0;
    for (int i = 0; i < 7; ++i) {
        const std::size_t tab = line.find('\t', start);
        // Each of the first six fields must be followed by a tab and the seventh must not: a line
        // with five tabs fails at index 5, one with seven at index 6.
        if ((tab == std::string::npos) != (i == 6)) return false;
        fields[i] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        start = tab + 1;
    }
    static constexpr char kHttpOnly[] = "#HttpOnly_";
    std::string domain = fields[0];
    bool httpOnly = false;
    if (const auto at = domain.find(kHttpOnly); at != std::string::npos) {
        httpOnly = true;
        domain = domain.substr(at + sizeof kHttpOnly - 1);
    }
    // The >= leaves one byte for the closing zero, which the memset supplies. An overlong field
    // rejects the cookie, since a shortened name or value would make it a different one.
    if (domain.size() >= sizeof out.domain || fields[2].size() >= sizeof out.path ||
        fields[5].size() >= sizeof out.name || fields[6].size() >= sizeof out.value)
        return false;
    // A cookie handed over is sent again by the other programs: a control
    // character would break their header lines.
    if (feedgate::common::hasControlCharacter(fields[5]) || feedgate::common::hasControlCharacter(fields[6]))
        return false;
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.domain, domain.data(), domain.size());
    out.httpOnly = httpOnly;
    out.tailMatch = fields[1] == "TRUE";
    std::memcpy(out.path, fields[2].data(), fields[2].size());
    out.secure = fields[3] == "TRUE";
    out.expiry = static_cast<std::int32_t>(std::strtoll(fields[4].c_str(), nullptr, 10));
    std::memcpy(out.name, fields[5].data(), fields[5].size());
    std::memcpy(out.value, fields[6].data(), fields[6].size());
    return true;
}

int HttpRequestWithCookies(const std::string& url, const stHttpConnection& connection,
                           const std::string& cookieJar, std::string& reply,
                           stCookieItem* cookies, int& count, const std::string& form,
                           const std::atomic<bool>* cancel, long timeoutSeconds) {
    setLastError("");
    const std::string temp = folderOf(cookieJar) + "/qirvo_temp.$$$";
    // Created private before the fopen, which would otherwise make it with the default permissions
    // although it may receive a login's reply.
    ensurePrivateFile(temp);
    // The answer is the caller's once read (it may hold the user's
    // tickets): the file goes however the exchange ends.
    struct RemovedAfter {
        const std::string& path;
        ~RemovedAfter() { ::unlink(path.c_str()); }
    } removed{temp};
    if (!cookieJar.empty()) ensurePrivateFile(cookieJar);
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    Request r{Kind::Cookies, url, connection};
    r.body = file;
    r.cookieJar = cookieJar;
    r.cookies = cookies;
    r.count = &count;
    r.form = form;
    r.maxBytes = kAnswerBytes;
    r.timeoutSeconds = timeoutSeconds;
    r.cancel = cancel;
    const int result = perform(r);
    if (file) std::fclose(file);
    if (result != HTTP_OK) return result;
    std::string bytes;
    if (!login::readWholeFile(temp, bytes)) return HTTP_REPLY_UNREADABLE;
    reply = bytes.substr(0, bytes.find('\0'));
    return HTTP_OK;
}

bool HttpGetString(const std::string& url, const stHttpConnection& connection, std::string& reply,
                   const std::string& cookieFile) {
    setLastError("");
    Request r{Kind::String, url, connection};
    // The body is appended to whatever reply already holds, and a failed transfer may leave part
    // of it there.
    r.text = &reply;
    r.cookieFile = cookieFile;
    return perform(r) == HTTP_OK;
}

// A synchronous call returns the download's own result. Otherwise 0 only says that the worker was
// started, and the outcome reaches notify on that thread.
int HttpDownloadFile(const std::string& url, const stHttpConnection& connection,
                     const std::string& target, bool synchronous, HttpNotify notify,
                     bool conditional) {
    setLastError("");
    std::time_t condition = 0;
    struct stat st {};
    if (conditional && ::stat(target.c_str(), &st) == 0) condition = st.st_mtime;
    if (synchronous) return download(url, connection, target, nullptr, condition);

    // Waits for an earlier download to finish, which can block the caller; assigning to a thread
    // that is still joinable would end the process. For the same reason notify must not start
    // another asynchronous download, or the worker would try to join itself.
    joinWorker();
    std::lock_guard lock(g_workerLock);
    // Captured by copy, because the caller's strings may be gone before the worker is done.
    g_worker = std::thread([=] {
        const int result = download(url, connection, target, notify, condition);
        // Step 1 means fetched, 3 that the server had nothing newer, and 2 a failure.
        const std::uintptr_t step = result == HTTP_OK ? 1 : result == HTTP_NOT_MODIFIED ? 3 : 2;
        if (notify) notify(UM_UPDATE_STEP, step, 0);
    });
    return 0;
}

std::string HttpLastError() {
    std::lock_guard lock(g_errorLock);
    return g_lastError;
}

void HttpOpenLibrary() {
    talvor_curl_open();
}

void HttpGlobalCleanup() {
    // The worker may still be inside libcurl, so it has to end first.
    joinWorker();
    curl_global_cleanup();
}

namespace {

std::size_t appendBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* body = static_cast<std::string*>(user);
    const std::size_t bytes = size * n;
    if (body->size() + bytes > kAnswerBytes) return 0;  // ends the transfer
    body->append(data, bytes);
    return bytes;
}

int onDirectProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0;
}

}  // namespace

// Gives true for a completed exchange whatever its HTTP status, so the caller must judge the body.
// Redirects are not followed, proxies from the environment are ignored, and the whole request may
// take 20 seconds at most.
bool HttpDirectGet(const std::string& url, std::string& body, const std::atomic<bool>* cancel) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "curl/7.26.0");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The callback reads the flag without a null test, so it is installed only when there is one.
    if (cancel) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onDirectProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return code == CURLE_OK;
}
