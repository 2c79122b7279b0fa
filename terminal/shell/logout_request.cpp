/*
 * Builds the logout address and sends it as a blocking GET whose outcome is dropped. LogoutAddress
 * converts the name to GBK first and escapes the resulting bytes, and SendLogoutRequest takes the
 * finished address as it is.
 */
#include "logout_request.h"

#include <curl/curl.h>

#include "text/text.h"

namespace shell {
namespace {

// Claims the whole block as consumed; a smaller count would make libcurl abort the transfer, and
// without a callback the answer would go to stdout.
std::size_t discardLogoutAnswer(char*, std::size_t size, std::size_t count, void*) { return size * count; }

std::string percentEscapeBytes(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up don't become negative indexes into kHex. '&' gives %26.
    for (const unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string LogoutAddress(const std::string& host, const std::string& userUtf8) {
    // A name with '&' or '#' must not add query keys or cut the address.
    return host + "/logout.php?username=" + percentEscapeBytes(plat::text::utf8ToGbk(userUtf8));
}

void SendLogoutRequest(const std::string& address, long timeoutMs) {
    CURL* curl = curl_easy_init();
    if (!curl) return;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "curl/7.21.1 (i386-pc-win32) libcurl/7.21.1");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardLogoutAnswer);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
}

}  // namespace shell
