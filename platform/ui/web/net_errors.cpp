/*
 * Turns the engine's error names into numbers by searching a constant table from the top. It keeps
 * no state between calls, and each name goes through the same steps: one prefix is cut, the rest
 * is compared exactly, and a miss falls back to the generic number.
 */
#include "net_errors.h"

#include <array>
#include <utility>

namespace plat::web {

namespace {

// Equals the table's number for ERR_FAILED, so a caller cannot tell that error from an unknown
// name.
constexpr int kGenericFailure = -2;

// The errors a page load meets; the numbers are the engine's.
constexpr std::array<std::pair<std::string_view, int>, 46> kErrors{{
    {"ERR_FAILED", -2},
    {"ERR_ABORTED", -3},
    {"ERR_INVALID_ARGUMENT", -4},
    {"ERR_FILE_NOT_FOUND", -6},
    {"ERR_TIMED_OUT", -7},
    {"ERR_FILE_TOO_BIG", -8},
    {"ERR_ACCESS_DENIED", -10},
    {"ERR_INSUFFICIENT_RESOURCES", -12},
    {"ERR_OUT_OF_MEMORY", -13},
    {"ERR_BLOCKED_BY_CLIENT", -20},
    {"ERR_NETWORK_CHANGED", -21},
    {"ERR_BLOCKED_BY_ADMINISTRATOR", -22},
    {"ERR_BLOCKED_BY_RESPONSE", -27},
    {"ERR_CONNECTION_CLOSED", -100},
    {"ERR_CONNECTION_RESET", -101},
    {"ERR_CONNECTION_REFUSED", -102},
    {"ERR_CONNECTION_ABORTED", -103},
    {"ERR_CONNECTION_FAILED", -104},
    {"ERR_NAME_NOT_RESOLVED", -105},
    {"ERR_INTERNET_DISCONNECTED", -106},
    {"ERR_SSL_PROTOCOL_ERROR", -107},
    {"ERR_ADDRESS_INVALID", -108},
    {"ERR_ADDRESS_UNREACHABLE", -109},
    {"ERR_SSL_VERSION_OR_CIPHER_MISMATCH", -113},
    {"ERR_BAD_SSL_CLIENT_AUTH_CERT", -117},
    {"ERR_CONNECTION_TIMED_OUT", -118},
    {"ERR_PROXY_CONNECTION_FAILED", -130},
    {"ERR_NAME_RESOLUTION_FAILED", -137},
    {"ERR_NETWORK_ACCESS_DENIED", -138},
    {"ERR_CERT_COMMON_NAME_INVALID", -200},
    {"ERR_CERT_DATE_INVALID", -201},
    {"ERR_CERT_AUTHORITY_INVALID", -202},
    {"ERR_CERT_REVOKED", -206},
    {"ERR_CERT_INVALID", -207},
    {"ERR_INVALID_URL", -300},
    {"ERR_DISALLOWED_URL_SCHEME", -301},
    {"ERR_UNKNOWN_URL_SCHEME", -302},
    {"ERR_TOO_MANY_REDIRECTS", -310},
    {"ERR_UNSAFE_REDIRECT", -311},
    {"ERR_UNSAFE_PORT", -312},
    {"ERR_INVALID_RESPONSE", -320},
    {"ERR_EMPTY_RESPONSE", -324},
    {"ERR_RESPONSE_HEADERS_TOO_BIG", -325},
    {"ERR_CONTENT_LENGTH_MISMATCH", -354},
    {"ERR_INCOMPLETE_CHUNKED_ENCODING", -355},
    {"ERR_HTTP_RESPONSE_CODE_FAILURE", -379},
}};

}  // namespace

int netErrorCode(std::string_view name) {
    // A name shorter than five characters is compared as it is, since substr stops at its end.
    // "net::ERR_TIMED_OUT" becomes "ERR_TIMED_OUT" and gives -7.
    if (name.substr(0, 5) == "net::") name.remove_prefix(5);
    // Case counts, and the first match wins. The array's written size must equal its number of
    // rows: a spare element would hold an empty name with 0, which an empty argument would then
    // match.
    for (const auto& [text, code] : kErrors)
        if (text == name) return code;
    return kGenericFailure;
}

}  // namespace plat::web
