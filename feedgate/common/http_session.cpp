/*
 * Turns a Transfer into one libcurl request and reports how far it got. perform() refuses control
 * characters, reads the proxy configuration, sets the options, builds form and header lists, and
 * then runs the request. If the host does not resolve, pinAddress() asks the configured DNS
 * servers and the same handle runs once more. A success there can set the process-wide preference,
 * which makes later transfers pin the address before their first attempt. The Handle owns what
 * libcurl only points to, so it must outlive both runs.
 */
#include "feedgate/common/http_session.h"

#include <mutex>

#include <curl/curl.h>

#include "feedgate/common/dns_retry.h"
#include "feedgate/common/http_settings.h"
#include "proxywatch/proxywatch.h"
#include "qvutility.h"

namespace feedgate::common {
namespace {

// A resolve through the DNS servers may take this long at most.
constexpr int kResolveTimeoutMs = 3000;

// call_once makes threads that arrive together wait until the one global initialisation is done.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A string that takes at most `limit` bytes (0: any number); a write past
// it is refused, which ends the transfer.
struct BoundedString {
    std::string* text = nullptr;
    std::size_t limit = 0;
};

size_t writeToString(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<BoundedString*>(target);
    const size_t bytes = size * count;
    // A chunk is taken whole or not at all: with limit 3 and an empty text, the 5 bytes of "hello"
    // are refused and the text stays empty. What the caller's string held before counts too. The
    // size is compared first because the subtraction is unsigned and would wrap.
    if (sink->limit != 0 && (sink->text->size() > sink->limit || bytes > sink->limit - sink->text->size())) return 0;
    sink->text->append(data, bytes);
    return bytes;
}

size_t writeToFile(char* data, size_t size, size_t count, void* target) {
    // fwrite counts items, libcurl expects bytes. A short write gives a smaller number, which ends
    // the transfer.
    return std::fwrite(data, size, count, static_cast<std::FILE*>(target)) * size;
}

// Frees everything on each return path of perform(), with the easy handle last because the form
// was made from it.
struct Handle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    curl_mime* mime = nullptr;
    ~Handle() {
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
        if (resolve) curl_slist_free_all(resolve);
        if (curl) curl_easy_cleanup(curl);
    }
};

// Pins the URL's host to the address the DNS servers give; false when they
// give none.
bool pinAddress(Handle& h, const std::string& url) {
    std::string host;
    int port = 0;
    if (!urlHostPort(url, host, port)) return false;
    const std::string address = resolveWithServers(host, dnsServers(), kResolveTimeoutMs);
    if (address.empty()) return false;
    if (h.resolve) curl_slist_free_all(h.resolve);
    // The entry holds for this host and port only; a redirect to another host still uses the
    // system resolver.
    h.resolve = curl_slist_append(nullptr, resolveEntry(host, port, address).c_str());
    curl_easy_setopt(h.curl, CURLOPT_RESOLVE, h.resolve);
    return true;
}

}  // namespace

// The cast matters where char is signed: a UTF-8 byte such as 0xE5 would be negative and count as
// below 0x20. Tab is refused as well.
bool hasControlCharacter(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

bool isCookieValue(const std::string& text) {
    return !hasControlCharacter(text) && text.find(';') == std::string::npos;
}

TransferResult perform(const Transfer& t) {
    initCurl();
    TransferResult result;
    // A control character in a header line or cookie would end the line
    // early and start another header of the peer's choosing.
    if (hasControlCharacter(t.cookie) || hasControlCharacter(t.host_header)) return result;
    for (const std::string& line : t.headers)
        if (hasControlCharacter(line)) return result;
    Handle h;
    if (!h.curl) return result;

    std::int32_t kind = 0;
    char proxy[kProxyTextSize] = {};
    if (!GetCurrentConfig(&kind, proxy)) {
        if (t.need_proxy_config) return result;
        // Without need_proxy_config an unreadable configuration is only logged, and the request
        // goes out without a proxy.
        g_write_log(true, ".di.err", std::string(t.who) + " GetCurrentConfig failed\r\n");
        kind = 0;
    }
    CURL* c = h.curl;
    curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
    // Both lists are needed: the first covers the URL given, the second the targets of redirects.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, t.follow_redirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, t.user_agent ? t.user_agent : kUserAgent);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    // Set on every transfer, since libcurl would otherwise take a proxy from the environment by
    // itself.
    curl_easy_setopt(c, CURLOPT_PROXY, kind == kProxyHttp ? proxy : "");
    if (!t.cookie.empty()) curl_easy_setopt(c, CURLOPT_COOKIE, t.cookie.c_str());
    // Counts for each curl_easy_perform() separately; the lookup through the DNS servers has its
    // own limit.
    if (t.timeout_ms > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(t.timeout_ms));
    BoundedString body{t.body, t.max_bytes};
    BoundedString headers{t.responseHeaders, t.max_bytes};
    if (t.body) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToString);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    } else if (t.file) {
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, t.file);
    }
    if (t.post) {
        h.mime = curl_mime_init(c);
        // values must have at least as many entries as names; PostURLData checks this before it
        // calls.
        for (size_t i = 0; i < t.names.size(); ++i) {
            curl_mimepart* part = curl_mime_addpart(h.mime);
            curl_mime_name(part, t.names[i].c_str());
            if (!t.file_field.empty() && t.names[i] == t.file_field) {
                if (curl_mime_filedata(part, t.values[i].c_str()) != CURLE_OK) return result;
            } else {
                curl_mime_data(part, t.values[i].data(), t.values[i].size());
            }
            // fileNames may be shorter than names. This follows curl_mime_filedata(), which sets a
            // file name of its own that the given one replaces.
            if (i < t.fileNames.size() && !t.fileNames[i].empty()) curl_mime_filename(part, t.fileNames[i].c_str());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, h.mime);
        // A header without a value removes the one libcurl might add, and with it the wait for a
        // "100 Continue".
        h.headers = curl_slist_append(h.headers, "Expect:");
    }
    for (const std::string& line : t.headers) h.headers = curl_slist_append(h.headers, line.c_str());
    if (!t.host_header.empty()) h.headers = curl_slist_append(h.headers, ("Host:" + t.host_header).c_str());
    if (h.headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);
    if (t.responseHeaders) {
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, writeToString);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &headers);
    }
    result.setup = true;

    bool pinned = dnsServersPreferred() && pinAddress(h, t.url);
    CURLcode code = curl_easy_perform(c);
    // An address already pinned gets no second try. If pinning failed above, the system resolver
    // had its turn and the DNS servers are asked once more.
    if (code == CURLE_COULDNT_RESOLVE_HOST && !pinned && pinAddress(h, t.url)) {
        code = curl_easy_perform(c);
        // Any HTTP status counts here: a 404 reached through the pinned address also proves that
        // the DNS servers work.
        if (code == CURLE_OK && t.remember_dns) setDnsServersPreferred(true);
    }
    result.code = code;
    // Read after failures too: a transfer cut off in the body can show status 200 with a code
    // other than 0, so callers check both.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace feedgate::common
