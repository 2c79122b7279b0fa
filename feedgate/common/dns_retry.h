#pragma once
// Name resolution through chosen DNS servers, for the HTTP helpers' retry.
// libcurl here resolves through the system resolver only, so the helpers
// resolve with c-ares against the configured servers and pin the address
// for the transfer (CURLOPT_RESOLVE).

#include <string>

namespace feedgate::common {

// The first IPv4 (else IPv6) address of `host` asked of `servers` (the
// comma-separated "address[:port]" list of http_settings.h), within
// `timeout_ms`. Empty when the servers give none or do not answer.
std::string resolveWithServers(const std::string& host, const std::string& servers, int timeout_ms);

// Host name and port of a URL (port from the scheme when not written);
// false for a URL that cannot be parsed.
bool urlHostPort(const std::string& url, std::string& host, int& port);

// The CURLOPT_RESOLVE entry "host:port:address" (IPv6 addresses bracketed).
std::string resolveEntry(const std::string& host, int port, const std::string& address);

}  // namespace feedgate::common
