#pragma once
// HTTP helpers of the data service over libcurl. Every transfer asks the
// proxy reader for the current proxy, sends a fixed browser user agent,
// follows redirects and verifies TLS peers. When a host name cannot be
// resolved the transfer is retried once with the configured DNS servers
// (http_settings.h); after such a retry has succeeded every later transfer
// resolves through those servers from the start. Failures are written to
// ".di.err"; a cookie is never written anywhere.
//
// Thread safety: any thread may call these; transfers are independent.

#include <string>
#include <vector>

// One GET with `cookie` as the request's cookie; the body is appended to
// `answer`. The transfer as a whole is limited to `timeout_ms` (no limit when
// 0 or less). True exactly when the transfer succeeded with status 200.
bool GetURLData(const std::string& cookie, std::string& answer, const std::string& url, int timeout_ms);

// One POST of a multipart form whose fields are `names`/`values` in order,
// limited to 10000 ms, with an empty "Expect:" header; the body is appended
// to `answer`. False without a transfer when the two lists differ in length.
bool PostURLData(const std::string& url, const std::vector<std::string>& names,
                 const std::vector<std::string>& values, const std::string& cookie, std::string& answer);

// One GET whose body is written to the file `path` (created or truncated).
// 0 on status 200, 1 on another status, 2 when the transfer could not be set
// up or failed.
int GetURLFile(const std::string& url, const std::string& path, int timeout_ms);
