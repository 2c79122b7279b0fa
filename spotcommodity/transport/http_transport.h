#pragma once
// The module's one HTTP handle: plain POST of a request text, the cookie
// engine on, a whole-transfer limit. Used only by the request thread, except
// setup_http, which makes a fresh handle the current one.

#include <cstddef>
#include <string>

namespace spot {

// The longest reply kept, in bytes. The largest query reply of a busy
// account is a few megabytes; an endless one would otherwise grow until
// memory runs out and takes the whole program with it.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{16} << 20;

void setup_http();
// POSTs `body` to `url`, appending the reply to `reply`; the CURLcode.
// A reply longer than kMaxReplyBytes ends the transfer with
// CURLE_FILESIZE_EXCEEDED and leaves `reply` empty.
int post_request(const std::string& url, const std::string& body, std::string& reply);
// The whole-transfer limit in milliseconds (20000 unless changed).
void set_transfer_timeout_ms(long milliseconds);

}  // namespace spot
