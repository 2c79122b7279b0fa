// ZerlServerManager::Refresh: the service list over HTTP.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <unistd.h>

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

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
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
    // The stored list is replaced only by a complete, well-formed answer.
    const auto temp = file.parent_path() / (file.filename().string() + ".part-" + std::to_string(::getpid()));
    std::FILE* out = std::fopen(temp.string().c_str(), "wb");
    if (!out) return false;

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    long status = 0;
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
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
                std::fflush(out);
                if (ftruncate(fileno(out), 0) == 0) std::rewind(out);
                rc = curl_easy_perform(curl);
            }
        }
        if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        curl_slist_free_all(resolve);
    }
    const bool written = std::fclose(out) == 0;
    bool ok = rc == CURLE_OK && status == 200 && written;
    if (ok) {
        std::ifstream in(temp, std::ios::binary);
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::map<int, std::unique_ptr<ZerlServer>> servers;
        std::map<std::string, std::unique_ptr<ZerlService>> services;
        std::string error;
        ok = ParseServiceList(xml, servers, services, error);
        if (!ok)
            WriteLog("[E] %d %s(%d): downloaded service list refused: %s", 0, "ZerlServerManager::Refresh",
                     __LINE__, error.c_str());
    }
    if (ok) ok = plat::sys::commitFile(temp, file);
    if (!ok) std::filesystem::remove(temp, ec);
    return ok;
}

}  // namespace zerl
