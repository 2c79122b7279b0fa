#pragma once
// Name resolution against a given list of name servers, for the retry after
// the system resolver failed. (Debian's libcurl is not built on c-ares and
// refuses CURLOPT_DNS_SERVERS, so the address is found here with c-ares and
// handed to libcurl through CURLOPT_RESOLVE.)

#include <string>

namespace zerl {

// The built-in list: four public IPv4 name servers, comma-separated (an
// entry may carry a port: "address:port").
inline constexpr const char* kDefaultFallbackResolvers = "223.5.5.5,223.6.6.6,114.114.114.114,119.29.29.29";

// The first IPv4 address of `host` as dotted text, or empty when none was
// found within `timeoutMs`.
std::string ResolveWithServers(const std::string& host, const std::string& serversCsv, int timeoutMs);

}  // namespace zerl
