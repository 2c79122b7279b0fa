// The main window's labels and tab geometry.
#include "ui/main_window_texts.h"

#include <gtest/gtest.h>

#include "core/room_request.h"
#include "text/text.h"

namespace imui {
namespace {

// ShownAlias falls back to the account up to the '@' when the alias is empty, or to the whole
// account when it has no '@'. A false flag makes BuddyLabel drop the status passed in and show 未认证
// instead.
TEST(MainWindowTexts, LabelsKeepTheirFormats) {
    struct Row {
        std::wstring got, expected;
    };
    const Row rows[] = {
        {GroupLabel(L"我的好友", 2, 5), L"我的好友 [2/5]"},
        {CountLabel(L"我创建的圈子", 0), L"我创建的圈子 [0]"},
        {BuddyLabel(L"bob", L"在线", true), L"bob(在线)"},
        {BuddyLabel(L"bob", L"在线", false), L"bob(未认证)"},
        {ShownAlias(L"", L"carol@localhost"), L"carol"},
        {ShownAlias(L"老王", L"carol@localhost"), L"老王"},
        {ShownAlias(L"", L"plain"), L"plain"},
        {ConnectionFailedText(L"Unable to connect"), L"连接失败:Unable to connect"},
        {CountdownText(29), L"29秒后自动重连"},
        {AccountCreationFailedText(L"alice"), L"账户创建失败:alice！请退出程序重新登录"},
        {AccountLabel(L"alice@localhost/talvor", true), L"alice(高手)"},
        {AccountLabel(L"bob", false), L"bob"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].got, rows[i].expected) << i;
}

// A tab is a third of the window width, rounded down, and the last one runs on to width - 1. For
// 235 that is 78: the tabs start at 2, 80 and 158, and the last gets 234 - 158 = 76. The template
// rectangle gives left, top and height; its own width of 71 is not used.
TEST(MainWindowTexts, TabsShareTheWidthAndTheLastTakesTheRest) {
    struct Row {
        int width;
        int left[3];
        int w[3];
    };
    const Row rows[] = {
        {300, {2, 102, 202}, {100, 100, 97}},
        {235, {2, 80, 158}, {78, 78, 76}},
    };
    for (const Row& r : rows) {
        const auto tabs = LayoutTabs(r.width, plat::Rect::fromSize(2, 116, 71, 30));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tabs[i].left, r.left[i]) << r.width << " tab " << i;
            EXPECT_EQ(tabs[i].width(), r.w[i]) << r.width << " tab " << i;
            EXPECT_EQ(tabs[i].top, 116);
            EXPECT_EQ(tabs[i].height(), 30);
        }
        EXPECT_EQ(tabs[2].right, r.width - 1) << "one pixel short of the right edge";
    }
}

TEST(MainWindowTexts, ChatRoomRequestsAreLoggedEncodedWhole) {
    // The fields are appended to the JSON first and the result is escaped in one go, so '&' and
    // '=' turn into %26 and %3D and the whole text stays one msg value. Unset fields keep their
    // key with nothing after it.
    RoomRequest r;
    r.name = L"房1";
    r.username = L"bob";
    r.type = L"100";
    EXPECT_EQ(ChatRoomLogAddress("http://h", L"{a:1}", r),
              "http://h/ChatRoomLog.aspx?msg=json%3A%7Ba%3A1%7D%26room%3D%E6%88%BF1%26name%3Dbob%26perssions%3D%26type%3D100"
              "%26topicid%3D");
    EXPECT_EQ(ChatRoomLogAddress("", L"{a:1}", r), "");
}

TEST(MainWindowTexts, PresenceTextsPickTheirIcon) {
    const struct {
        const wchar_t *text, *icon;
    } rows[] = {
        {L"离开", L"IconStatusAway"},
        {L"忙碌", L"IconStatusBusy"},
        {L"在线", L"IconStatusOnline"},
        {L"隐身", L"IconStatusOnline"},
        {L"", L"IconStatusOnline"},
    };
    // Texts without an icon of their own, the empty one included, fall back to the online icon.
    for (const auto& r : rows) EXPECT_STREQ(StatusIconId(r.text), r.icon) << plat::text::toUtf8(r.text);
}

}  // namespace
}  // namespace imui
