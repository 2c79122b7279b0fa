/*
 * Converts between bytes and Base64 text and clears strings that held secrets. Decoding is lenient
 * and reports no errors, so a caller cannot tell malformed text from valid text by the result.
 */
#include "base64.h"

namespace zerl {
namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Decode(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // This test runs only where a group starts, so line breaks must fall between groups of
        // four.
        if (text[i] == '\r' || text[i] == '\n') {
            ++i;
            continue;
        }
        // Characters past the end read as "=", so a short last group never
        // reads outside the text.
        auto at = [&](std::size_t k) { return i + k < n ? text[i + k] : '='; };
        const int a = sextet(at(0)), b = sextet(at(1));
        // "TWFu" has the values 19, 22, 5 and 46, which join into 77, 97 and 110, the bytes of
        // "Man". The first byte is written even when the group holds a single character.
        out.push_back(static_cast<char>((a << 2) | (b >> 4)));
        if (at(2) != '=') {
            const int c = sextet(at(2));
            out.push_back(static_cast<char>(((b & 0x0F) << 4) | (c >> 2)));
            if (at(3) != '=') out.push_back(static_cast<char>(((c & 0x03) << 6) | sextet(at(3))));
        }
        i += 4;
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t left = bytes.size() - i;
        const unsigned v0 = static_cast<unsigned char>(bytes[i]);
        const unsigned v1 = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned v2 = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        out.push_back(kAlphabet[v0 >> 2]);
        out.push_back(kAlphabet[((v0 & 3) << 4) | (v1 >> 4)]);
        // Missing input bytes count as 0 in the shifts and show as "=" here: "M" becomes "TQ==".
        out.push_back(left > 1 ? kAlphabet[((v1 & 15) << 2) | (v2 >> 6)] : '=');
        out.push_back(left > 2 ? kAlphabet[v2 & 63] : '=');
        i += 3;
    }
    return out;
}

void WipeString(std::string& secret) {
    // Writing through a volatile pointer keeps the compiler from dropping the stores as dead.
    // clear() must come last, since size() bounds the loop.
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

}  // namespace zerl
