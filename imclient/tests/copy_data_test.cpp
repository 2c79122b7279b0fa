/*
 * Checks the text records that carry a command between programs, and the braced requests that can
 * travel as their context. DecodeCopyData() splits a record of key=value items into a typed result
 * or gives none, and EncodeCopyData() builds a record that decodes to the same type and context.
 * ParseRoomRequest() fills a RoomRequest from the text in braces. Tables of good and bad input set
 * out what each parser accepts.
 */
#include "core/copy_data.h"

#include <gtest/gtest.h>

#include "core/room_request.h"

namespace {

// Passes the length along, so bytes after an embedded NUL reach the decoder too.
std::optional<CopyDataRecord> decode(const std::string& bytes) { return DecodeCopyData(bytes.data(), bytes.size()); }

TEST(CopyData, DecodesTypeAndContext) {
    // A record needs exactly one type, a whole number that fits an int, and exactly one context,
    // which may be empty. Stray semicolons are skipped, a NUL ends the context ("ab\0cd" gives
    // "ab"), and a cut-off UTF-8 sequence rejects the record.
    const struct {
        std::string text;
        bool ok;
        int type;
        std::wstring context, my, reverse;
    } cases[] = {
        {"type=6;my=im;context={name:r1};reverse=1;", true, 6, L"{name:r1}", L"im", L"1"},
        {"type=17;context=中文;", true, 17, L"中文", L"", L""},
        // A page's request handed on by the terminal (type 6 on its behalf).
        {"type=chat;my=im;context={type:100};reverse=;", true, 6, L"{type:100}", L"im", L""},
        {";;type=5;;context=q;;", true, 5, L"q", L"", L""},
        {"type=3;context=a;b;", true, 3, L"a", L"", L""},  // the context ends at ';'
        {"type=-2;context=;", true, -2, L"", L"", L""},
        {std::string("type=8;context=ab\0cd;", 21), true, 8, L"ab", L"", L""},
        {"type=4;context=x", true, 4, L"x", L"", L""},
        {"context=x;", false, 0, L"", L"", L""},
        {"type=6;", false, 0, L"", L"", L""},
        {"type=abc;context=q;", false, 0, L"", L"", L""},
        {"type=6x;context=q;", false, 0, L"", L"", L""},
        {"type=99999999999;context=q;", false, 0, L"", L"", L""},
        {"type=1;type=2;context=c;", false, 0, L"", L"", L""},
        {"type=1;context=a;context=b;", false, 0, L"", L"", L""},
        {"type=1;context=\xE4\xB8;", false, 0, L"", L"", L""},
        {"", false, 0, L"", L"", L""},
    };
    for (const auto& c : cases) {
        const auto got = decode(c.text);
        ASSERT_EQ(c.ok, got.has_value()) << c.text;
        // Rejected rows end here, as there is no record to read.
        if (!got) continue;
        EXPECT_EQ(c.type, got->type) << c.text;
        EXPECT_EQ(c.context, got->context) << c.text;
        EXPECT_EQ(c.my, got->my) << c.text;
        EXPECT_EQ(c.reverse, got->reverse) << c.text;
    }
    EXPECT_FALSE(DecodeCopyData(nullptr, 4));
    // One character over the item limit.
    EXPECT_FALSE(decode("type=1;context=" + std::string(kMaxCopyDataItemChars + 1, 'x') + ";"));
    EXPECT_FALSE(decode("type=1;context=x;reverse=" + std::string(kMaxCopyDataBytes, 'y') + ";"));
}

TEST(CopyData, EncodedCommandsDecodeAgain) {
    const std::string text = EncodeCopyData(17, L"房间1");
    // The literal is split because a hex escape takes in every hex digit that follows: "\xB41"
    // would be one escape.
    EXPECT_EQ("type=17;context=\xE6\x88\xBF\xE9\x97\xB4" "1;", text);
    const auto back = decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(17, back->type);
    EXPECT_EQ(L"房间1", back->context);
}

TEST(RoomRequests, ParsesBracedKeyValuePairs) {
    RoomRequest r;
    // Quotes of either kind and blanks after a comma are dropped, the first colon ends the key
    // (param1 becomes "a:b"), and unknown keys are ignored.
    ASSERT_TRUE(ParseRoomRequest(
        L"{name:room1, username:'alice', type:\"3\",permissions:, topicid:42,param1:a:b,param4:x,other:y}", r));
    EXPECT_EQ(L"room1", r.name);
    EXPECT_EQ(L"alice", r.username);
    EXPECT_EQ(L"3", r.type);
    EXPECT_EQ(L"", r.permissions);
    EXPECT_EQ(L"42", r.topicid);
    EXPECT_EQ(L"a:b", r.param1);
    EXPECT_EQ(L"", r.param2);
    EXPECT_EQ(L"x", r.param4);

    const struct {
        std::wstring text;
        bool ok;
    } cases[] = {
        {L"{}", true},
        {L" {type:100,username:bob} ", true},
        {L"{name:x,}", true},
        {L"name:x", false},
        {L"{name:x", false},
        {L"name:x}", false},
        {L"{name}", false},
        {L"{", false},
        {L"", false},
        {L"{name:" + std::wstring(kMaxRoomRequestChars, L'x') + L"}", false},
    };
    for (const auto& c : cases) {
        RoomRequest out;
        // A value set beforehand shows that a failed parse leaves the output untouched.
        out.name = L"kept";
        EXPECT_EQ(c.ok, ParseRoomRequest(c.text, out)) << std::string(c.text.begin(), c.text.begin() + std::min<std::size_t>(c.text.size(), 40));
        if (!c.ok) {
            EXPECT_EQ(L"kept", out.name);
        }
    }
}

}  // namespace
