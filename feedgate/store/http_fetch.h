#pragma once
// The smallest HTTP calls the custom-stock synchronisation and the update
// tests need, on libcurl. The data service's full HTTP helpers (proxy, DNS
// fallback, user agent) replace these through StoreServices when they exist.
// The cookie is sent, never logged.

#include <string>
#include <vector>

namespace fgstore {

// GET; appends the body to answer; true exactly on HTTP status 200.
bool httpGet(const std::string& cookie, std::string& answer, const std::string& url, int timeoutMs);
// POST of a multipart form; true exactly on HTTP status 200.
bool httpPostForm(const std::string& url, const std::vector<std::string>& names, const std::vector<std::string>& values,
                  const std::string& cookie, std::string& answer);
// GET into a file; 0 on status 200, 1 on another status, 2 on a failed transfer.
int httpGetFile(const std::string& url, const std::string& path, int timeoutMs);

}  // namespace fgstore
