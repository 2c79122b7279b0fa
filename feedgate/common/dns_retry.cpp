/*
 * Resolves a host name through a given list of DNS servers with c-ares and prepares the text curl
 * needs to use the answer. urlHostPort splits a URL into host and port, resolveWithServers turns a
 * host into one address, and resolveEntry joins the three in the form CURLOPT_RESOLVE takes. A
 * lookup blocks its caller, and failure comes back as an empty string.
 */
#include "feedgate/common/dns_retry.h"

#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <netdb.h>
#include <sys/select.h>

#include <ares.h>
#include <curl/curl.h>

namespace feedgate::common {
namespace {

// Lives on the stack of resolveWithServers, so the channel must be destroyed before it goes out of
// scope.
struct Lookup {
    bool done = false;
    std::string address;
};

void onAddrInfo(void* arg, int status, int /*timeouts*/, struct ares_addrinfo* result) {
    auto* lookup = static_cast<Lookup*>(arg);
    // Set on failure too, since the wait loop ends on it.
    lookup->done = true;
    if (status != ARES_SUCCESS || result == nullptr) {
        if (result) ares_freeaddrinfo(result);
        return;
    }
    // The first IPv4 address wins wherever it stands in the list; the first IPv6 one is used only
    // when there is none.
    std::string v6;
    for (ares_addrinfo_node* node = result->nodes; node; node = node->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (node->ai_family == AF_INET) {
            auto* sin = reinterpret_cast<sockaddr_in*>(node->ai_addr);
            if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) {
                lookup->address = text;
                break;
            }
        } else if (node->ai_family == AF_INET6 && v6.empty()) {
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(node->ai_addr);
            if (inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof text)) v6 = text;
        }
    }
    if (lookup->address.empty()) lookup->address = v6;
    ares_freeaddrinfo(result);
}

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

}  // namespace

std::string resolveWithServers(const std::string& host, const std::string& servers, int timeout_ms) {
    if (host.empty() || servers.empty()) return {};
    initOnce();
    ares_options options{};
    // Limit for one try, in milliseconds: 800 stays 800, 5000 becomes 2000, and zero or less gives
    // 2000.
    options.timeout = timeout_ms > 0 ? (timeout_ms < 2000 ? timeout_ms : 2000) : 2000;
    options.tries = 2;
    // Only the given servers: no search domains, no hosts file surprises.
    options.ndomains = 0;
    options.domains = nullptr;
    int mask = ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_DOMAINS;
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, mask) != ARES_SUCCESS) return {};
    if (ares_set_servers_ports_csv(channel, servers.c_str()) != ARES_SUCCESS) {
        ares_destroy(channel);
        return {};
    }
    Lookup lookup;
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = ARES_AI_NOSORT;
    ares_getaddrinfo(channel, host.c_str(), nullptr, &hints, onAddrInfo, &lookup);

    // Bounds the whole lookup, retries included; zero or less means five seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 5000);
    while (!lookup.done) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        fd_set readers, writers;
        FD_ZERO(&readers);
        FD_ZERO(&writers);
        int nfds = ares_fds(channel, &readers, &writers);
        if (nfds == 0) break;
        // Sleeps at most 100 ms, or less if a query times out sooner, so the deadline is checked
        // regularly.
        timeval tv{0, 100000};
        timeval* wait = ares_timeout(channel, &tv, &tv);
        select(nfds, &readers, &writers, nullptr, wait);
        ares_process(channel, &readers, &writers);
    }
    ares_destroy(channel);  // runs a pending callback with a failure status
    return lookup.address;
}

// Leaves host and port untouched unless both parts can be read. A URL without a port gets its
// scheme's default, such as 443 for https.
bool urlHostPort(const std::string& url, std::string& host, int& port) {
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool ok = false;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* h = nullptr;
        char* p = nullptr;
        if (curl_url_get(handle, CURLUPART_HOST, &h, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            host = h;
            // IPv6 literals come bracketed; they need no resolving anyway.
            port = std::atoi(p);
            ok = port > 0;
        }
        curl_free(h);
        curl_free(p);
    }
    curl_url_cleanup(handle);
    return ok;
}

std::string resolveEntry(const std::string& host, int port, const std::string& address) {
    // A colon occurs only in IPv6 text, which needs brackets to stand apart from the entry's own
    // colons.
    const bool v6 = address.find(':') != std::string::npos;
    return host + ":" + std::to_string(port) + ":" + (v6 ? "[" + address + "]" : address);
}

}  // namespace feedgate::common
