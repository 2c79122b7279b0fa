#include "base64.h"

#include <gtest/gtest.h>

TEST(Base64, DecodeTable) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWFu\r\nTWFu", "ManMan"},  // CR and LF between groups are skipped
        {"", ""},
        {"TW", "M"},                  // a short last group reads as padded
        {"!!!!", std::string(3, '\0')},  // characters outside the alphabet count as 0
        {"WnJsOGtxMjdw", "Zrl8kq27p"},
    };
    for (const auto& c : cases) EXPECT_EQ(zerl::Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, EncodeRoundTrips) {
    for (std::string s : {"", "a", "ab", "abc", "abcd", "\x01\xff\x80 proxy"})
        EXPECT_EQ(zerl::Base64Decode(zerl::Base64Encode(s)), s);
}
