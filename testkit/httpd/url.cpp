/*
 * Decodes percent escapes and splits "a=1&b=2" text into a map of decoded names and values. The
 * split runs on the raw text and each piece is decoded afterwards, so an escaped '&' or '=' stays
 * part of its field.
 */
#include "http_server.h"

namespace testkit {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A '%' not followed by two hex digits is kept as it is.
std::string percentDecode(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, 'A'; the two digits are skipped here and the '%' by
                // the loop.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::map<std::string, std::string> parseFormFields(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // The last field sets start to size + 1, which ends the loop; an empty text passes once and
    // adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            // A repeated name keeps its last value, and a name without '=' gets an empty one.
            fields[percentDecode(pair.substr(0, eq), true)] =
                eq == std::string::npos ? std::string() : percentDecode(pair.substr(eq + 1), true);
        }
        start = end + 1;
    }
    return fields;
}

}  // namespace testkit
