#include "text/text.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "text/digest.h"

namespace {

using namespace plat::text;

struct ChineseCase {
    const wchar_t* wide;
    const char* gbk;
    const char* utf8;
};

const ChineseCase kChinese[] = {
    {L"上证指数", "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD", "\xE4\xB8\x8A\xE8\xAF\x81\xE6\x8C\x87\xE6\x95\xB0"},
    {L"浦发银行", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", "\xE6\xB5\xA6\xE5\x8F\x91\xE9\x93\xB6\xE8\xA1\x8C"},
    {L"600000 A股", "600000 A\xB9\xC9", "600000 A\xE8\x82\xA1"},
    {L"", "", ""},
};

TEST(TextTest, ChineseRoundTripsThroughEveryEncoding) {
    for (const auto& c : kChinese) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(toGbk(c.wide), c.gbk);
        EXPECT_EQ(fromGbk(c.gbk), c.wide);
        EXPECT_EQ(toUtf8(c.wide), c.utf8);
        EXPECT_EQ(fromUtf8(c.utf8), c.wide);
        EXPECT_EQ(fromUtf16(toUtf16(c.wide)), c.wide);
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(c.utf8)), c.utf8);
        EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(utf8ToGbk(c.utf8), c.gbk);
        EXPECT_TRUE(isValidGbk(c.gbk));
    }
}

struct BadCase {
    const char* name;
    std::string bytes;
    std::wstring wide;
};

TEST(TextTest, InvalidInputBecomesReplacementNeverACrash) {
    const BadCase cases[] = {
        {"gbk lead byte at end", "A\xC9", L"A\uFFFD"},
        {"gbk lead with bad trail", "\xC9\x20Z", L"\uFFFD Z"},
        {"gbk 0xFF byte", "\xFF", L"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromGbk(c.bytes), c.wide);
        EXPECT_FALSE(isValidGbk(c.bytes));
    }
    EXPECT_EQ(fromUtf8("\xE4\xB8"), L"\uFFFD\uFFFD");
    EXPECT_EQ(fromUtf8("a\x80"
                       "b"),
              L"a\uFFFDb");
    EXPECT_EQ(fromUtf16(std::u16string(1, char16_t(0xD800))), L"\uFFFD");
    // A character GBK has no code for becomes '?'.
    EXPECT_EQ(toGbk(L"a\U0001F600b"), "a?b");
}

TEST(TextTest, SupplementaryCharactersUseSurrogatePairs) {
    std::wstring w = L"\U00020BB7";
    std::u16string u = toUtf16(w);
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(fromUtf16(u), w);
    EXPECT_EQ(fromUtf8(toUtf8(w)), w);
}

TEST(TextTest, FieldsTruncateAtAWholeCharacter) {
    char16_t f16[4];
    writeField(f16, std::u16string_view(u"ab\U00020BB7"));  // a, b, high, low: only a, b fit whole
    EXPECT_EQ(readField16(f16, 4), u"ab");
    EXPECT_EQ(f16[2], 0);
    EXPECT_EQ(f16[3], 0);

    writeField(f16, L"上证指数");
    EXPECT_EQ(readField(f16), L"上证指");

    char f8[6];
    writeField(f8, std::string_view("\xC9\xCF\xD6\xA4\xD6\xB8"));  // three GBK characters, room for two
    EXPECT_EQ(readField(f8), "\xC9\xCF\xD6\xA4");
    writeField(f8, std::string_view("ab\xC9\xCF\xD6\xA4"));  // a, b, one character; the second does not fit
    EXPECT_EQ(readField(f8), "ab\xC9\xCF");

    char full[3] = {'x', 'y', 'z'};  // no terminator: reading stops at the field's end
    EXPECT_EQ(readField(full), "xyz");
}

}  // namespace

namespace {

// A static object whose destructor converts text, as a data manager logging
// a commodity name at exit does; it is destroyed after the main thread's
// own converters.
struct ConvertsAtExit {
    ~ConvertsAtExit() {
        if (plat::text::toGbk(L"上证指数") != "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD") std::_Exit(3);
    }
};

// The services compare these texts as they are: lower case, every byte.
TEST(TextTest, Md5HexMatchesTheKnownDigests) {
    const struct {
        std::string in;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::text::md5Hex(c.in), c.hex) << c.in.size();
}

// The stored files' blocks: AES-128-CBC with a zero vector, whole blocks
// only, in either direction and in place.
TEST(TextTest, Aes128CbcZeroIvMatchesTheKnownBlocksAndTurnsBack) {
    using plat::text::aes128CbcZeroIv;
    using plat::text::CipherDirection;
    const unsigned char key[16] = {};
    // Two zero blocks: the first is AES-128 of zeros under the zero key, the
    // second that block encrypted again (chaining).
    unsigned char plain[32] = {};
    unsigned char cipher[32] = {};
    ASSERT_TRUE(aes128CbcZeroIv(CipherDirection::encrypt, key, plain, sizeof plain, cipher));
    const unsigned char first[16] = {0x66, 0xe9, 0x4b, 0xd4, 0xef, 0x8a, 0x2c, 0x3b,
                                     0x88, 0x4c, 0xfa, 0x59, 0xca, 0x34, 0x2b, 0x2e};
    EXPECT_EQ(0, std::memcmp(cipher, first, 16));
    unsigned char again[16] = {};
    ASSERT_TRUE(aes128CbcZeroIv(CipherDirection::encrypt, key, first, 16, again));
    EXPECT_EQ(0, std::memcmp(cipher + 16, again, 16));

    unsigned char buffer[32];
    std::memcpy(buffer, cipher, sizeof buffer);
    ASSERT_TRUE(aes128CbcZeroIv(CipherDirection::decrypt, key, buffer, sizeof buffer, buffer));
    EXPECT_EQ(0, std::memcmp(buffer, plain, sizeof plain));

    // A part of a block is refused, nothing written.
    unsigned char out[17] = {};
    EXPECT_FALSE(aes128CbcZeroIv(CipherDirection::encrypt, key, plain, 17, out));
}

TEST(TextAtExit, ConversionsStillWorkInStaticDestructors) {
    EXPECT_EXIT(
        {
            static ConvertsAtExit holder;
            (void)plat::text::toGbk(L"warm up this thread's converters");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
