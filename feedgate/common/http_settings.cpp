/*
 * Holds the process-wide DNS settings that transfers read; the list is copied out under its mutex,
 * so another thread may replace it meanwhile, and the flag is atomic.
 */
#include "feedgate/common/http_settings.h"

#include <atomic>
#include <mutex>

namespace feedgate::common {
namespace {
std::mutex g_mutex;
std::string g_servers = kDefaultDnsServers;
std::atomic<bool> g_preferred{false};
}  // namespace

std::string dnsServers() {
    std::lock_guard lock(g_mutex);
    return g_servers;
}

void setDnsServers(const std::string& servers) {
    std::lock_guard lock(g_mutex);
    g_servers = servers;
}

bool dnsServersPreferred() { return g_preferred.load(); }
void setDnsServersPreferred(bool preferred) { g_preferred.store(preferred); }

}  // namespace feedgate::common
