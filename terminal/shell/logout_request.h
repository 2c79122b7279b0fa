#pragma once
// The account service's logout, sent when the main view ends: a GET of
// "/logout.php?username=<name>" with the user's name in the system code
// page, percent-escaped, limited to 3 seconds; its result is ignored.

#include <string>

namespace shell {

// The address for the host ("http://host[:port]") and the UTF-8 user name.
std::string LogoutAddress(const std::string& host, const std::string& userUtf8);
// Sends the request and waits for it (at most `timeoutMs`).
void SendLogoutRequest(const std::string& address, long timeoutMs = 3000);

}  // namespace shell
