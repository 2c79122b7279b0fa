#pragma once
// The module's one HTTP handle: plain POST of a request text, the cookie
// engine on, a whole-transfer limit. Used only by the request thread, except
// setup_http, which makes a fresh handle the current one.

#include <string>

namespace spot {

void setup_http();
// POSTs `body` to `url`, appending the reply to `reply`; the CURLcode.
int post_request(const std::string& url, const std::string& body, std::string& reply);
// The whole-transfer limit in milliseconds (20000 unless changed).
void set_transfer_timeout_ms(long milliseconds);

}  // namespace spot
