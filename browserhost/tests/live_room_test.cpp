/*
 * Checks the two translations a live room needs: a page's call becomes a JSON packet, and a packet
 * received becomes the script a room page runs. In between, a packet travels as text inside
 * another JSON object, so wrapping and extracting are checked as a pair. The remaining tests cover
 * how a room gets its name, how the packet builder treats repeated ids and absent parameters, and
 * which addresses map to a built-in resource.
 */
#include "core/live_room.h"

#include <string>

#include <QJsonArray>
#include <gtest/gtest.h>

#include "text/text.h"

namespace {

using namespace browserhost;

// Only texts and whole numbers go into param. A flag, a fraction or a null is dropped, and when
// nothing is left the member itself is omitted, so {true} gives {"id":105}. An empty packet means
// the name is not a live call; names compare case-sensitively, hence startlive gives none.
TEST(LiveRoom, PageCallsBecomePackets) {
    struct Case {
        const char* name;
        QJsonArray arguments;
        std::string packet;
    } const cases[] = {
        {"StartLive", {}, R"({"id":100})"},
        {"SendPublicMessage", {QStringLiteral("hi")}, R"({"id":105,"param":["hi"]})"},
        {"SendPublicMessage", {5}, R"({"id":105,"param":[5]})"},
        {"SendPublicMessage", {true}, R"({"id":105})"},
        {"SendPublicMessage", {1.5, QJsonValue()}, R"({"id":105})"},
        // More arguments than the wrapper's count all go.
        {"SelectStock", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         R"({"id":103,"param":["a","b","c"]})"},
        {"SwitchFormula", {QStringLiteral("x"), 7}, R"({"id":150,"param":["x",7]})"},
        // Texts travel in the system code page, escaped to ASCII.
        {"SendQuestion", {QStringLiteral("中")}, R"({"id":106,"param":["\u00D6\u00D0"]})"},
        {"startlive", {}, ""},
        {"loadurl", {QStringLiteral("a")}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateLiveCall(c.name, c.arguments), c.packet) << c.name;
}

TEST(LiveRoom, TableKeepsItsOrderAndIds) {
    const auto table = liveFunctions();
    // Asserted, not expected, because the fixed positions up to 31 below would otherwise read past
    // a shorter table.
    ASSERT_EQ(table.size(), 32u);
    EXPECT_EQ(table[24].name, "SwitchStockFigures");
    EXPECT_EQ(table[24].packetId, 125);
    EXPECT_EQ(table[25].name, "GetExpertIcon");
    EXPECT_EQ(table[31].packetId, 150);
}

TEST(LiveRoom, WrapAndExtractAreInverse) {
    const std::string inner = R"({"id":105,"param":["a/b \"q\""]})";
    const std::string wrapped = WrapPacket(inner);
    // Position 1 is right behind the opening brace: packet has to be the first member, since
    // ExtractPacket finds it nowhere else.
    EXPECT_EQ(wrapped.find("\"packet\":\""), 1u) << wrapped;
    EXPECT_EQ(ExtractPacket(wrapped), inner);
}

TEST(LiveRoom, ExtractTakesOnlyAFirstPacketMember) {
    struct Case {
        std::string text;
        std::string packet;
    } const cases[] = {
        {R"({"packet":"{\"id\":100}"})", R"({"id":100})"},
        {R"({"other":1,"packet":"{\"id\":100}"})", ""},
        {R"(["packet"])", ""},
        {"", ""},
        {"not json", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractPacket(c.text), c.packet) << c.text;
}

// Parameters that are absent get a default of their kind: id 134 with one text ends in 0, and id
// 137 with none passes "". Flags turn into 1, and quotes, line breaks and backslashes are escaped
// again so that a text stays inside its script literal.
TEST(LiveRoom, PacketsBecomeRoomPageCalls) {
    struct Case {
        std::string packet;
        std::string script;  // empty: nothing runs
    } const cases[] = {
        {R"({"id":100})", "StartLive();"},
        {R"({"id":129,"param":["a","b"]})", R"(InsertExpertMsg( "a", "b");)"},
        {R"({"id":141,"param":[true]})", "Active( 1);"},
        {R"({"id":147,"param":[300,200]})", "UpdateWindowSize( 300, 200);"},
        {R"({"id":134,"param":["x"]})", R"(InsertAnswer( "x", 0);)"},
        {R"({"id":137})", R"(BeKicked( "");)"},
        {R"({"id":132,"param":["q\"","l\nf","b\\"]})", R"(InsertPublicMsg( "q\"", "l\nf", "b\\");)"},
        {R"({"id":125,"param":["1","2","3","4"]})", R"(SwitchStockFigures( "1", "2", "3", "4");)"},
        {R"({"id":102})", ""},
        {R"({"id":104,"param":["a"]})", ""},
        {R"({"id":0})", ""},
        {R"({"param":["a"]})", ""},
        {"garbage", ""},
    };
    for (const Case& c : cases) {
        const auto script = RoomScriptForPacket(c.packet);
        if (c.script.empty())
            EXPECT_FALSE(script) << c.packet;
        else
            EXPECT_EQ(script.value_or("<none>"), c.script) << c.packet;
    }
}

TEST(LiveRoom, RoomNames) {
    EXPECT_EQ(RoomNameFromUrl("http://h/r.html?name=abc&x=1"), "abc");
    // Any key that ends in name matches, so myname=z yields z.
    EXPECT_EQ(RoomNameFromUrl("http://h/r.html?x=1&myname=z"), "z");
    EXPECT_EQ(RoomNameFromUrl("http://h/r.html"), "");
    EXPECT_EQ(RoomNameFromUrl("http://h/r.html?x=1"), "");
    EXPECT_EQ(RoomNameFromTitle(L"名家聊天室 王五").value_or(L"-"), L"王五");
    EXPECT_EQ(RoomNameFromTitle(L"主题聊天室 晨会").value_or(L"-"), L"晨会");
    EXPECT_FALSE(RoomNameFromTitle(L"聊天室"));
}

// The second SetId replaces the id and leaves the parameters alone. Reading position 3 of a
// one-parameter packet gives an empty text or false.
TEST(LivePacket, SetIdTwiceKeepsOneMember) {
    LivePacket p;
    p.SetId(1);
    p.AddParam(std::string("t"));
    p.SetId(2);
    EXPECT_EQ(p.ToText(), R"({"id":2,"param":["t"]})");
    EXPECT_EQ(p.GetParamText(0), "t");
    EXPECT_EQ(p.GetParamText(3), "");
    EXPECT_FALSE(p.GetParamFlag(3));
}

}  // namespace

#include "core/room_resources.h"

namespace {

// Host, port and query do not matter, but upper and lower case do: bookBar.html is found as 111
// while BookBar.html goes to the network.
TEST(RoomResources, FirstMatchingFragmentAnywhereInTheAddress) {
    struct Case {
        const char* url;
        int id;  // 0: loaded from the network
    } const cases[] = {
        {"https://any.host:81/x/ChatBoxes/expert.html?q=1", 104},
        {"http://h/ChatBoxes/css.css?f=/ChatBoxes/user.html", 103},
        {"http://h/TopicChatBoxes/css.css", 112},
        {"http://h/TopicChatBoxes/bookbar.css", 113},
        {"http://h/TopicChatBoxes/BookBar.html", 0},
        {"http://h/TopicChatBoxes/bookBar.html", 111},
        {"http://h/chatboxes/user.html", 0},
    };
    for (const Case& c : cases) {
        const auto row = browserhost::roomResourceFor(c.url);
        EXPECT_EQ(row ? row->id : 0, c.id) << c.url;
    }
    EXPECT_EQ(browserhost::roomResourceFor("http://h/ChatBoxes/js/DataBase.js")->mime, "text/javascript");
}

}  // namespace
