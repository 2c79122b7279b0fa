/*
 * Fetches a URL over HTTP or HTTPS with libcurl, into a string or into a file. Both functions
 * build a Request, let prepare() set the shared options, add their own write callback and hand
 * over to perform(). When a name does not resolve, perform() asks the configured fallback DNS
 * servers and tries once more. A 200 on that retry sets a process-wide flag, after which prepare()
 * asks those servers before the first attempt. Failures are logged and returned as a result, not
 * thrown.
 */
#include "quantcore/data/cloud/url_fetch.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

#include "feedgate/common/dns_retry.h"
#include "proxywatch/proxywatch.h"
#include "quantcore/data/formula_settings.h"
#include "qvutility.h"

namespace quantcore {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322; .NET CLR 2.0.50727; Wii)";
// Applies to the fallback lookup alone. That lookup runs outside curl, so its time is not part of
// the transfer's limit.
constexpr int kResolveTimeoutMs = 3000;

// Shared by all requests and atomic because they may run on different threads. Once set it stays
// on until set_fallback_dns_in_use(false).
std::atomic<bool> g_fallback{false};

// curl aborts the transfer unless the callback returns the full number of bytes it was given.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t writeFile(char* data, size_t size, size_t count, void* target) {
    // fwrite counts items, so the result is multiplied back to bytes. On a full disk the count
    // falls short, curl stops with a write error and GetURLFile returns 2.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(target)) * size;
}

// Owns the curl handle and its two lists. curl keeps only pointers to the lists, so they have to
// live as long as the transfers that use them.
struct Request {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    Request() {
        static std::once_flag once;
        // Global setup must happen once, before the first handle, even when several threads make
        // their first request together.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        // This can give null, so both callers check curl before using the request.
        curl = curl_easy_init();
    }
    ~Request() {
        if (headers) curl_slist_free_all(headers);
        if (resolve) curl_slist_free_all(resolve);
        if (curl) curl_easy_cleanup(curl);
    }
    // A copy would free the same handle and lists a second time.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Pins the URL's host to what the fallback servers answer.
    bool pin(const char* url) {
        std::string host;
        int port = 0;
        if (!feedgate::common::urlHostPort(url, host, port)) return false;
        const std::string address = feedgate::common::resolveWithServers(
            host, data::formulaSettings().fallback_dns_servers, kResolveTimeoutMs);
        if (address.empty()) return false;
        // A request can be pinned twice, first in prepare() and again after a failed lookup in
        // perform(). The old list is freed only between transfers, and the option is set anew
        // before the next one.
        if (resolve) curl_slist_free_all(resolve);
        resolve = curl_slist_append(nullptr, feedgate::common::resolveEntry(host, port, address).c_str());
        return curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve) == CURLE_OK;
    }
};

// The shared options; CURLE_OK or the first refused option's code.
CURLcode prepare(Request& r, const std::string& host, const char* url, const char* who, long timeout_ms) {
    // Changes only the header that is sent; the connection still goes to the host in the URL.
    if (!host.empty()) {
        r.headers = curl_slist_append(nullptr, ("Host:" + host).c_str());
        curl_easy_setopt(r.curl, CURLOPT_HTTPHEADER, r.headers);
    }
    std::int32_t kind = 0;
    // The extra zeroed byte ends the text even if all kProxyTextSize bytes are filled, so strlen
    // stays inside the buffer. Text of that full length is then rejected below.
    char proxy[kProxyTextSize + 1] = {};
    if (!GetCurrentConfig(&kind, proxy)) {
        g_write_log(true, ".di.err", std::string(who) + " GetCurrentConfig failed\r\n");
        kind = kProxyNone;
    } else if (std::strlen(proxy) >= static_cast<size_t>(kProxyTextSize)) {
        // More than the proxy buffer holds: not used.
        g_write_log(true, ".di.err", std::string(who) + " proxy text too long, not used\r\n");
        kind = kProxyNone;
    }
    // An empty string turns proxies off altogether. Leaving the option unset would let curl pick
    // one up from environment variables such as all_proxy.
    curl_easy_setopt(r.curl, CURLOPT_PROXY, kind == kProxyHttp ? proxy : "");
    if (kind == kProxyHttp) curl_easy_setopt(r.curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    CURLcode code = CURLE_OK;
    // Once an option is refused the later ones are skipped, so code keeps the first error. The
    // option call is variadic, so numbers must be passed as long, hence 0L and 1L.
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(r.curl, option, value);
    };
    set(CURLOPT_USERAGENT, kUserAgent);
    set(CURLOPT_VERBOSE, 0L);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, timeout_ms);
    set(CURLOPT_URL, url);
    // The result is ignored on purpose: if the fallback servers give no address, the request goes
    // on with the normal lookup.
    if (code == CURLE_OK && g_fallback) r.pin(url);
    return code;
}

// Performs, retrying once over the fallback servers when the name does not
// resolve. The status is 0 when no response was read.
CURLcode perform(Request& r, const char* url, long& status) {
    status = 0;
    CURLcode code = curl_easy_perform(r.curl);
    // If pinning fails too, control falls through and the original lookup error is returned.
    if (code == CURLE_COULDNT_RESOLVE_HOST && r.pin(url)) {
        // The second attempt gets the full time limit again, so one call can take longer than
        // timeout_ms.
        code = curl_easy_perform(r.curl);
        if (code == CURLE_OK && curl_easy_getinfo(r.curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
            status == 200)
            g_fallback = true;
        // Any other status is still returned with its code, but does not switch later requests to
        // the fallback servers.
        return code;
    }
    if (code == CURLE_OK && curl_easy_getinfo(r.curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return CURLE_BAD_FUNCTION_ARGUMENT;
    return code;
}

void logFailure(const char* who, const char* url, long status, int code) {
    // The URL may be null here, because both callers also log that case; adding a null pointer to
    // a string would be undefined.
    g_write_log(true, ".di.err", std::string(who) + " Failed! URL:" + (url ? url : "") + " retCode:" +
                                     std::to_string(status) + "curlCode:" + std::to_string(code) + "\r\n");
}

}  // namespace

bool fallback_dns_in_use() { return g_fallback; }
void set_fallback_dns_in_use(bool on) { g_fallback = on; }

// The body is appended to out, so callers clear it between calls. On false, out may hold an error
// page or part of a body.
bool GetURLData(std::string& out, const std::string& host, const char* url) {
    long status = 0;
    int code = 0;
    bool ok = false;
    try {
        Request r;
        if (!r.curl || !url) {
            code = CURLE_FAILED_INIT;
        } else {
            // The 10 seconds cover a whole transfer, connecting and redirects included.
            CURLcode c = prepare(r, host, url, "GetURLData", 10000L);
            if (c == CURLE_OK) c = curl_easy_setopt(r.curl, CURLOPT_WRITEFUNCTION, appendBody);
            if (c == CURLE_OK) c = curl_easy_setopt(r.curl, CURLOPT_WRITEDATA, &out);
            if (c == CURLE_OK) c = perform(r, url, status);
            code = c;
            ok = c == CURLE_OK && status == 200;
        }
    } catch (const std::exception&) {
        code = 0;
        ok = false;
    }
    if (!ok) logFailure("GetURLData", url, status, code);
    return ok;
}

// Opening with wb empties an existing target before the request starts, so a failed download does
// not keep the old content.
int GetURLFile(const std::string& host, const char* url, std::string target, int timeout_ms) {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (!file) {
        logFailure("GetURLFile", url, 0, 0);
        return 2;
    }
    int result = 1;
    long status = 0;
    int code = 0;
    try {
        Request r;
        if (!r.curl || !url) {
            result = 2;
            code = CURLE_FAILED_INIT;
        } else {
            // Zero or a negative value becomes 0, which curl takes as no time limit.
            CURLcode c = prepare(r, host, url, "GetURLFile", timeout_ms > 0 ? timeout_ms : 0L);
            if (c == CURLE_OK) c = curl_easy_setopt(r.curl, CURLOPT_WRITEFUNCTION, writeFile);
            if (c == CURLE_OK) c = curl_easy_setopt(r.curl, CURLOPT_WRITEDATA, static_cast<void*>(file));
            if (c == CURLE_OK) c = curl_easy_setopt(r.curl, CURLOPT_COOKIE, "");
            if (c == CURLE_OK) c = perform(r, url, status);
            code = c;
            // 0 is a response with status 200, 1 any other status, and 2 a transfer that failed.
            result = c != CURLE_OK ? 2 : status == 200 ? 0 : 1;
        }
    } catch (const std::exception&) {
    }
    // The request is already destroyed at this point, so curl no longer writes to the file.
    // Closing it flushes the data before the caller reads the target.
    std::fclose(file);
    if (result != 0) logFailure("GetURLFile", url, status, code);
    return result;
}

}  // namespace quantcore
