/*
 * Turns bytes into lowercase hex pairs with single spaces between them, and back again.
 */
#pragma once
// Bytes as spaced hex, for readable golden comparisons.

#include <cstdio>
#include <string>

namespace zerltest {

inline std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    // Unsigned, because a negative char would be widened to an int that prints with more than two
    // digits.
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        if (!out.empty()) out += ' ';
        out += b;
    }
    return out;
}

// Spaces are optional: "0a ff" and "0aff" both give the bytes 10 and 255.
inline std::string unhex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

}  // namespace zerltest
