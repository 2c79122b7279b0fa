#pragma once
// One transfer of the HTTP helpers with the rules they share: proxy from
// the proxy reader, user agent, redirects, http and https only, TLS peers
// verified, the DNS-server retry. Internal to feedgate_common.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace feedgate::common {

struct Transfer {
    std::string url;
    std::string cookie;  // sent as the Cookie header when not empty
    int timeout_ms = 0;  // whole-transfer limit; none when 0 or less
    // The most bytes kept of the body (and, apart, of the response's header
    // lines) when they go to strings; past it the transfer ends with
    // CURLE_WRITE_ERROR. None when 0.
    std::size_t max_bytes = 0;
    // Whether redirects are followed (at most 10, http and https only). A
    // request carrying a password follows none: its answer comes straight
    // from the address it was sent to.
    bool follow_redirects = true;
    bool post = false;   // multipart POST of fields
    std::vector<std::string> names, values;
    // Per field, when given and not empty: the part is a file upload of
    // that name (its bytes in `values`).
    std::vector<std::string> fileNames;
    // Extra request header lines ("Name: value"), sent as they are.
    std::vector<std::string> headers;
    // When set, the response's header lines are appended to it.
    std::string* responseHeaders = nullptr;
    std::string* body = nullptr;  // appended to, or
    std::FILE* file = nullptr;    // written to
    // Name of the helper in ".di.err" lines ("GetURLData", ...).
    const char* who = "";
    // The user agent; the shared browser agent when null.
    const char* user_agent = nullptr;
    // Sent as "Host:" + host_header when not empty.
    std::string host_header;
    // The form field sent as a file part whose value is the local path.
    std::string file_field;
    // Without a readable proxy configuration: no request at all.
    bool need_proxy_config = false;
    // Whether a successful DNS retry makes later transfers resolve through
    // the DNS servers first.
    bool remember_dns = true;
};

struct TransferResult {
    bool setup = false;  // the transfer could be set up
    int code = -1;       // CURLcode
    long status = 0;     // HTTP status; 0 when none was received
};

// Not set up (nothing sent) when a header line, the cookie or the host
// header holds a control character.
TransferResult perform(const Transfer& transfer);

// Whether the text holds a byte below 0x20 or 0x7F: such a value never
// goes into a header line.
bool hasControlCharacter(const std::string& text);
// Whether the text may stand as one cookie's value in a Cookie line: no
// control character and no ";", which would end the value and start a
// cookie of the sender's choosing.
bool isCookieValue(const std::string& text);

}  // namespace feedgate::common
