#include "transport/http_transport.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <curl/curl.h>

namespace spot {
namespace {

std::mutex g_handleLock;  // guards the current-handle pointer only
CURL* g_handle = nullptr;
std::vector<std::string> g_cookies;  // request thread only
std::atomic<long> g_timeoutMs{20000};

// Where a transfer writes its reply, and whether the reply outgrew the
// limit (then the transfer is ended and nothing of it is kept).
struct ReplyTarget {
    std::string* reply = nullptr;
    bool tooLong = false;
};

size_t appendReply(char* data, size_t size, size_t count, void* target) {
    auto* into = static_cast<ReplyTarget*>(target);
    const size_t bytes = size * count;
    if (bytes > kMaxReplyBytes - std::min(into->reply->size(), kMaxReplyBytes)) {
        into->tooLong = true;
        return CURL_WRITEFUNC_ERROR;  // ends the transfer
    }
    into->reply->append(data, bytes);
    return bytes;
}

}  // namespace

void setup_http() {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* handle = curl_easy_init();
    if (!handle) return;
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; .NET CLR 1.0.3705;)");
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendReply);
    // A reply that announces its length beyond the limit is refused before
    // its body is read; one that does not is cut off in appendReply.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    // Only plain and TLS HTTP: the address comes from a settings file.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Earlier handles stay alive: the request thread may be using one.
    std::lock_guard guard(g_handleLock);
    g_handle = handle;
}

void set_transfer_timeout_ms(long milliseconds) { g_timeoutMs = milliseconds; }

int post_request(const std::string& url, const std::string& body, std::string& reply) {
    CURL* handle = nullptr;
    {
        std::lock_guard guard(g_handleLock);
        handle = g_handle;
    }
    if (!handle) return CURLE_FAILED_INIT;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, g_timeoutMs.load());
    ReplyTarget target{&reply};
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // cookie engine on
    for (const std::string& cookie : g_cookies) curl_easy_setopt(handle, CURLOPT_COOKIELIST, cookie.c_str());

    CURLcode result = curl_easy_perform(handle);
    if (target.tooLong || result == CURLE_FILESIZE_EXCEEDED) {
        result = CURLE_FILESIZE_EXCEEDED;
        reply.clear();
        reply.shrink_to_fit();
    }
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
            g_cookies.clear();
            for (curl_slist* item = list; item; item = item->next) g_cookies.emplace_back(item->data);
            curl_slist_free_all(list);
        }
    }
    return static_cast<int>(result);
}

}  // namespace spot
