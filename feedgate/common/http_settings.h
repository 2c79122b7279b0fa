#pragma once
// Settings of the HTTP helpers.

#include <string>

namespace feedgate::common {

// The DNS servers of the resolve retry, comma-separated "address[:port]"
// entries. The default is the list the service always used; hosts and tests
// may replace it.
inline constexpr const char* kDefaultDnsServers = "114.114.114.114,8.8.8.8";

std::string dnsServers();
void setDnsServers(const std::string& servers);

// Whether a resolve retry has succeeded, after which every transfer resolves
// through the DNS servers first. Tests reset it.
bool dnsServersPreferred();
void setDnsServersPreferred(bool preferred);

// The user agent sent with every transfer.
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/96.0.4664.110 Safari/537.36";

}  // namespace feedgate::common
