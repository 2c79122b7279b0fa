// ZerlServerManager::Refresh: the service list over HTTP.
#include <mutex>
#include <string>
#include <system_error>

#include <curl/curl.h>

#include "datahelpers/qvlog.h"
#include "fallback_resolver.h"
#include "system/atomic_file.h"
#include "zerl_server_manager.h"
#include "zerl_settings.h"

namespace zerl {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322; .NET CLR 2.0.50727; Wii)";
constexpr long kTransferLimitMs = 30000;
constexpr long kMaxListBytes = 16 * 1024 * 1024;

// Refuses (ends the transfer) past kMaxListBytes, whether or not the answer
// said its length.
size_t collect(char* data, size_t size, size_t count, void* body) {
    auto* text = static_cast<std::string*>(body);
    const size_t bytes = size * count;
    if (text->size() + bytes > static_cast<size_t>(kMaxListBytes)) return 0;
    text->append(data, bytes);
    return bytes;
}

// "host:port:address" for CURLOPT_RESOLVE, or empty when the host cannot be
// resolved with the fallback name servers either.
std::string fallbackResolveEntry(const std::string& url, const std::string& resolvers) {
    CURLU* parts = curl_url();
    std::string entry;
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        char* port = nullptr;
        curl_url_get(parts, CURLUPART_HOST, &host, 0);
        curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
        if (host && port) {
            const std::string address = ResolveWithServers(host, resolvers, 5000);
            if (!address.empty()) entry = std::string(host) + ":" + port + ":" + address;
        }
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parts);
    return entry;
}

}  // namespace

bool ZerlServerManager::Refresh(const std::filesystem::path& file, int version) {
    auto& settings = ZerlSettingsManager::Instance();
    std::string base = settings.ServiceListUrl();
    const std::string url = base + (base.find('?') == std::string::npos ? "?" : "&") +
                            "productid=8&version=" + std::to_string(version) +
                            "&buildno=1&brokerid=QvZerldriver2";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The answer is kept in memory (it is at most kMaxListBytes) and the
    // stored list is replaced only by a complete, well-formed one, written
    // aside and renamed: a transfer cut short, by a kill too, leaves no file
    // that the start's sweep of interrupted saves would not know.
    std::string xml;

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    long status = 0;
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &xml);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferLimitMs);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE, kMaxListBytes);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        rc = curl_easy_perform(curl);
        curl_slist* resolve = nullptr;
        if (rc == CURLE_COULDNT_RESOLVE_HOST) {
            const std::string entry = fallbackResolveEntry(url, settings.FallbackResolvers());
            if (!entry.empty()) {
                resolve = curl_slist_append(nullptr, entry.c_str());
                curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
                xml.clear();
                rc = curl_easy_perform(curl);
            }
        }
        if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        curl_slist_free_all(resolve);
    }
    bool ok = rc == CURLE_OK && status == 200;
    if (ok) {
        std::map<int, std::unique_ptr<ZerlServer>> servers;
        std::map<std::string, std::unique_ptr<ZerlService>> services;
        std::string error;
        ok = ParseServiceList(xml, servers, services, error);
        if (!ok)
            WriteLog("[E] %d %s(%d): downloaded service list refused: %s", 0, "ZerlServerManager::Refresh",
                     __LINE__, error.c_str());
    }
    return ok && plat::sys::writeFileAtomically(file, xml);
}

}  // namespace zerl
