#pragma once
// The formula engine's two HTTP functions. Each call owns one libcurl
// handle: proxy from the proxy reader (used only when it is an HTTP proxy),
// a fixed browser user agent, redirects followed (http and https only), TLS
// peers verified, and a forced Host header when `host` is not empty. When a
// host name cannot be resolved the request is retried once through the
// fallback name servers of the formula settings (resolved with c-ares and
// pinned); after one such success every later request of both functions
// resolves through them from the start. Failures go to ".di.err".
//
// Thread safety: any thread; calls share only the fallback flag.

#include <string>

namespace quantcore {

// GET of url; the body is appended to out (also an error page). True only
// when the transfer completed with status 200. Limited to 10 seconds.
bool GetURLData(std::string& out, const std::string& host, const char* url);

// GET of url into the file target (created or truncated). 0 on status 200,
// 1 on another status, 2 when the file cannot be created, an option is
// refused or the transfer fails. timeout_ms 0 means no limit.
int GetURLFile(const std::string& host, const char* url, std::string target, int timeout_ms);

// Whether a fallback retry has succeeded; tests clear it.
bool fallback_dns_in_use();
void set_fallback_dns_in_use(bool on);

}  // namespace quantcore
