/*
 * Tables of ids and byte strings pin down how user ids are cut into parts, completed with a
 * server, and read from UTF-8.
 */
#include "core/user_ids.h"

#include <gtest/gtest.h>

namespace {

// The first @ ends the user and the first slash after it starts the resource: a@b@c/d/e gives a,
// b@c and d/e. Without an @ the whole text is the user, slash included.
TEST(UserIds, PartsOfAnId) {
    const struct {
        std::wstring jid, user, server, resource;
    } cases[] = {
        {L"alice@im.example/talvor", L"alice", L"im.example", L"talvor"},
        {L"alice@im.example", L"alice", L"im.example", L""},
        {L"alice", L"alice", L"", L""},
        {L"a@b@c/d/e", L"a", L"b@c", L"d/e"},
        {L"alice/res", L"alice/res", L"", L"res"},
        {L"@im.example", L"", L"im.example", L""},
        {L"", L"", L"", L""},
        {L"张三@服务器/桌面", L"张三", L"服务器", L"桌面"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.user, JidToUserNameW(c.jid));
        EXPECT_EQ(c.user, JidLeftOfAt(c.jid));
        EXPECT_EQ(c.user, StripJidDomain(c.jid));
        EXPECT_EQ(c.server, JidServerPart(c.jid));
        EXPECT_EQ(c.resource, JidResourcePart(c.jid));
    }
    EXPECT_EQ("bob", JidToUserName("bob@im.example/x"));
    EXPECT_EQ("bob", JidToUserName("bob"));
}

TEST(UserIds, CompletingNames) {
    EXPECT_EQ(L"bob@im.example", UserNameToJid(L"bob", L"im.example"));
    EXPECT_EQ(L"bob@other", UserNameToJid(L"bob@other", L"im.example"));
    // Unlike UserNameToJid, BuddyNameToJid appends the server even when the name already holds an
    // @.
    EXPECT_EQ(L"bob@other@im.example", BuddyNameToJid(L"bob@other", L"im.example"));
}

TEST(UserIds, Utf8TextRefusesInvalidBytes) {
    // One bad sequence empties the whole result. The literal with \xFF is split because the escape
    // would take the b as another hex digit.
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"abc", L"abc"},
        {"\xE4\xB8\xAD\xE6\x96\x87", L"中文"},
        {"", L""},
        {"\xE4\xB8", L""},          // cut multi-byte character
        {"a\xFF" "b", L""},         // never valid
        {"\xC0\xAF", L""},          // overlong '/'
        {"\xED\xA0\x80", L""},      // surrogate
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.wide, Utf8ToCString(c.utf8)) << c.utf8;
}

}  // namespace
