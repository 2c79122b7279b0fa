// The live room in one process: the JSON values and page messages, the
// page link's texts, the registry, the page output's messages, the page's
// requests reaching the room's operations, the close path, and received
// pictures fetched with retries from a local web server.
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "http_server.h"
#include "live/trade_button.h"
#include "live/ui_handler.h"
#include "live_room_doubles.h"
#include "live_web_routes.h"
#include "net/file_transporter.h"
#include "skin_images.h"
#include "system/system.h"
#include "ui/live_room_hooks.h"

namespace liveroom_test {
namespace {

namespace fs = std::filesystem;

// ---- JSON values and page messages ------------------------------------------------

TEST(LiveRoomJson, BuildsParsesAndWritesValues) {
    JsonValue object = JsonValue::MakeObject();
    object.AddInt("id", 129);
    // An array is filled with the same Add calls as an object, but with an empty member name. The
    // expected text below shows the values written in order without names.
    JsonValue params = JsonValue::MakeArray();
    params.AddString("", "a\"b");
    params.AddInt("", -7);
    params.AddBool("", true);
    params.AddBool("", false);
    // The array is moved into the object here, so nothing more may be added to params after this
    // line.
    object.AddChild("param", std::move(params));
    EXPECT_EQ(object.ToText(), R"({"id":129,"param":["a\"b",-7,true,false]})");

    JsonValue parsed = JsonValue::Parse(object.ToText());
    ASSERT_EQ(parsed.kind(), kJsonObject);
    EXPECT_EQ(JsonNodeInt(parsed.Member("id")), 129);
    JsonNode* array = parsed.Member("param");
    EXPECT_EQ(JsonNodeText(JsonChildAt(array, 0u)), "a\"b");
    EXPECT_EQ(JsonNodeInt(JsonChildAt(array, 1u)), -7);
    // A boolean read as text gives its JSON word, not an empty string. A caller that asks for text
    // therefore can't tell true from "true".
    EXPECT_EQ(JsonNodeText(JsonChildAt(array, 2u)), "true");
    EXPECT_EQ(JsonFirstMemberName(parsed.get()), "id");
    // Missing members and children read as nothing.
    EXPECT_EQ(parsed.Member("none"), nullptr);
    EXPECT_EQ(JsonNodeText(nullptr), "");
    EXPECT_EQ(JsonNodeInt(nullptr), 0);

    struct Case {
        std::string text;
        bool parses;
    };
    // A document must be an object or an array. A bare string such as "text" is refused although
    // it is well-formed JSON, and an object cut off before its closing brace is refused whole
    // instead of giving the members read so far.
    const std::vector<Case> cases = {
        {"{}", true}, {"[1,2]", true}, {"", false}, {"not json", false}, {"\"text\"", false}, {"{\"a\":1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(JsonValue::Parse(c.text)), c.parses) << c.text;

    // Writing escapes every byte outside printable ASCII, so page texts in
    // the system code page travel as pure ASCII.
    JsonValue gbk = JsonValue::MakeArray();
    // The two characters are the GBK bytes C4 E3 BA C3. Each byte becomes its own escape, so four
    // escapes appear, and they are byte values, not the Unicode code points of the characters.
    gbk.AddString("", plat::text::toGbk(L"你好"));
    EXPECT_EQ(gbk.ToText(), R"(["\u00C4\u00E3\u00BA\u00C3"])");
    EXPECT_EQ(plat::text::fromGbk(JsonNodeText(JsonValue::Parse(gbk.ToText()).At(0))), L"你好");
}

TEST(LiveRoomJson, PageMessagesCarryIdAndParameters) {
    CRoomMessage m;
    // A message without an id gives empty text, not "{}". The request test further down uses this
    // as its empty packet.
    EXPECT_EQ(m.MessageToText(), "");
    m.SetMessageId(141);
    // The "param" member appears once a parameter has been added. Until then the message is its id
    // alone.
    EXPECT_EQ(m.MessageToText(), R"({"id":141})");
    m.SetMessageId(142);  // replaces the id
    m.AddParamText("x");
    m.AddParamInt(3);
    m.AddParamBool(true);
    EXPECT_EQ(m.MessageToText(), R"({"id":142,"param":["x",3,true]})");

    CRoomMessage read;
    read.ParseMessage(R"({"id":103,"param":["600036",7]})");
    int id = 0;
    ASSERT_TRUE(read.GetMessageId(id));
    EXPECT_EQ(id, 103);
    EXPECT_EQ(read.GetParamText(0), "600036");
    EXPECT_EQ(read.GetParamInt(1), 7);
    // An index past the end reads as empty text, so a missing parameter looks the same as an empty
    // one.
    EXPECT_EQ(read.GetParamText(5), "");
    read.ParseMessage("[1,2]");  // no object
    // The object still held id 103 from the parse before. The refusal shows that a text without an
    // object doesn't leave the earlier message in place to be acted on twice.
    EXPECT_FALSE(read.GetMessageId(id));
    read.ParseMessage(R"({"param":["a"]})");
    EXPECT_FALSE(read.GetMessageId(id));
}

TEST(LiveRoomLink, PacketsAndPageRequests) {
    // The message travels as a string value inside an outer object, which is why its quotes are
    // escaped. The receiver parses twice: once for the packet, then for the message in it.
    EXPECT_EQ(WrapRoomPacket(R"({"id":100})"), R"({"packet":"{\"id\":100}"})");
    struct Case {
        std::string received;
        std::string packet;
    };
    const std::vector<Case> cases = {
        {R"({"packet":"{\"id\":100}"})", R"({"id":100})"},
        {WrapRoomPacket(R"({"id":105,"param":["hi"]})"), R"({"id":105,"param":["hi"]})"},
        {R"({"other":1,"packet":"{\"id\":100}"})", ""},  // "packet" must come first
        {R"(["packet"])", ""},
        {"packet", ""},
        {"", ""},
    };
    // Each text that is no packet gives an empty string, also the array whose first element
    // happens to be "packet" and the bare word, since the name has to be that of an object's first
    // member.
    for (const Case& c : cases) EXPECT_EQ(ExtractPacket(c.received), c.packet) << c.received;

    // The context is the window's number in decimal. "#" parts it from the page address, which is
    // the folder and the page joined as they are, and ";" ends the request.
    EXPECT_EQ(RoomPageRequestText(1234, "C:\\A\\", "p.html?name=x"), "type=17;context=1234#C:\\A\\p.html?name=x;");
}

TEST(LiveRoomLink, PageAddressesAndTitles) {
    struct Case {
        std::wstring type, permissions, name, username, topicid;
        std::string url;
    };
    const std::string base = "http://h/";
    // Type and permissions together choose the page. Type 1 with 100 gives the user page and with
    // 1 or 10 the expert page, while type 10 gives the topic page and adds the topic id. Where no
    // page is chosen even the base is missing from the result. The "&" in x&y must become %26, or
    // the page would read it as the start of another parameter.
    const std::vector<Case> cases = {
        {L"1", L"100", L"abc", L"me", L"", base + "ChatBoxes/user.html?name=abc&username=me&permissions=100"},
        {L"1", L"1", L"abc", L"abc", L"", base + "ChatBoxes/expert.html?name=abc&username=abc&permissions=1"},
        {L"1", L"10", L"abc", L"abc", L"", base + "ChatBoxes/expert.html?name=abc&username=abc&permissions=10"},
        {L"10", L"100", L"t", L"me", L"42", base + "TopicChatBoxes/topic.html?name=t&username=me&permissions=100&topicid=42"},
        // Other permissions of an expert room and other types: the query only.
        {L"1", L"5", L"abc", L"me", L"", "?name=abc&username=me&permissions=5"},
        {L"3", L"100", L"abc", L"me", L"", "?name=abc&username=me&permissions=100"},
        // A space becomes "+", other bytes their UTF-8 escapes.
        {L"1", L"100", L"王 a", L"x&y", L"", base + "ChatBoxes/user.html?name=%E7%8E%8B+a&username=x%26y&permissions=100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLiveDlg::BuildPageUrl(L"http://h/", c.type, c.permissions, c.name, c.username, c.topicid), c.url)
            << plat::text::toUtf8(c.name);
    // The prefix ends with a space because the room's name follows it directly in the window
    // caption. The value "100" below is no known type here and gives no prefix.
    EXPECT_EQ(CLiveDlg::TitlePrefix(L"1"), L"名家聊天室 ");
    EXPECT_EQ(CLiveDlg::TitlePrefix(L"10"), L"主题聊天室 ");
    EXPECT_EQ(CLiveDlg::TitlePrefix(L"100"), L"");
}

TEST(LiveRoomText, WhiteSpaceAndPictureNames) {
    // A tab becomes eight hard spaces whatever its column. Here it stands after three characters,
    // where filling up to a stop at column eight would have taken five.
    EXPECT_EQ(CUIHandler::ConvertWhiteSpace(L"a b\tc\nd"),
              L"a&nbsp;b&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;c<br>d");
    struct Case {
        std::wstring name;
        bool plain;
    };
    // The accepted names consist of ASCII letters, digits, "_" and "-", with at most one dot that
    // has text on both sides. Such names come from messages and end up in a file path and a web
    // address, so separators and ".." must be refused. The last case is refused for its length of
    // 129 characters.
    const std::vector<Case> cases = {
        {L"0a1b2c3d.png", true}, {L"ABC_def-1.gif", true}, {L"noext", true},  {L"", false},
        {L"../x.png", false},    {L"a/b.png", false},      {L"a\\b.png", false}, {L".png", false},
        {L"a.", false},          {L"a.b.c", false},        {L"图.png", false},   {std::wstring(129, L'a'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainPictureName(c.name), c.plain) << plat::text::toUtf8(c.name);
}

// ---- The registry and the room window ---------------------------------------------

TEST_F(LiveRoomTest, RegistryKeepsOneRoomPerName) {
    CQvLive* room = CreateQvLive(L"Teacher", L"me", L"1", L"100", L"");
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->roomWindow, nullptr);
    EXPECT_TRUE(room->roomWindow->isVisible());
    EXPECT_EQ(room->roomWindow->caption(), L"名家聊天室 Teacher");
    // Names compare in lower case: a second request opens nothing.
    EXPECT_EQ(CreateQvLive(L"teacher", L"me", L"1", L"100", L""), nullptr);
    // This request is used again below with another name and type. Its sixth text, "p1", stays and
    // is looked for in the topic room.
    RoomRequest request{L"TEACHER", L"me", L"1", L"100", L"", L"p1", L"", L"", L""};
    EXPECT_EQ(CreateQvLiveFromRequest(request), nullptr);
    // Both refused requests must leave the registry as it was, with the first room as its sole
    // entry.
    EXPECT_EQ(CTalvorConversations::RoomCount(), 1u);
    EXPECT_EQ(CTalvorConversations::FindRoom(L"TeAcHeR"), room);
    EXPECT_EQ(CTalvorConversations::FindRoomByHandle(room->roomWindow->handle()), room);
    // The lookup goes by the handle of the room window. The view shown in a room has its own
    // handle, which finds nothing.
    EXPECT_EQ(CTalvorConversations::FindRoomByHandle(view_.handle()), nullptr);

    // A second Create keeps the first identity and companions.
    const CUIHandler* output = room->pageOutput.get();
    room->Create(L"other", L"x", L"10", L"1", L"9");
    EXPECT_EQ(room->name, L"Teacher");
    // The same pointer shows that the page output was not rebuilt, so references taken to it
    // before the second call still hold.
    EXPECT_EQ(room->pageOutput.get(), output);

    // The request's four extra texts are kept.
    request.name = L"topic";
    request.type = L"10";
    CQvLive* topic = CreateQvLiveFromRequest(request);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->param1, L"p1");
    EXPECT_EQ(topic->roomWindow->caption(), L"主题聊天室 topic");

    // The room window's hooks: the Alt+Shift+X test and the request.
    InstallLiveRooms();
    const LiveRoomHooks& hooks = GetLiveRoomHooks();
    // Both hooks have to be set before they are called below, so an unset one stops the test here.
    ASSERT_TRUE(hooks.isRoomWindow && hooks.createFromRequest);
    EXPECT_TRUE(hooks.isRoomWindow(topic->roomWindow->handle()));
    request.name = L"third";
    hooks.createFromRequest(request);
    EXPECT_NE(CTalvorConversations::FindRoom(L"third"), nullptr);

    topic->Destroy();
    EXPECT_EQ(CTalvorConversations::FindRoom(L"topic"), nullptr);
    // Three rooms were made: Teacher, topic and third. Destroying topic leaves two, and the two
    // refused requests never counted.
    EXPECT_EQ(CTalvorConversations::RoomCount(), 2u);
}

TEST_F(LiveRoomTest, PageOutputSendsItsMessages) {
    CQvLive* room = openRoom(L"expert1");
    ASSERT_NE(room, nullptr);
    CUIHandler& page = *room->pageOutput;
    // Opening the room may already have sent messages. They are dropped so that the counts and
    // positions below belong to the calls made here.
    view_.packets.clear();

    page.SetEntered(1, 0);
    EXPECT_EQ(room->entered, 1);
    EXPECT_EQ(room->roomWindow->entered(), 1);
    // Entering sends two messages in a fixed order: 141 with the entered state, then 125 with the
    // first figures. The group chat test expects the same pair.
    ASSERT_EQ(view_.packets.size(), 2u);
    EXPECT_EQ(view_.packets[0], R"({"id":141,"param":[1]})");
    CRoomMessage figures;
    figures.ParseMessage(view_.packets[1]);
    EXPECT_EQ(plat::text::fromGbk(figures.GetParamText(1)), L"上证指数");
    // The two parameters are texts and are joined, not added.
    EXPECT_EQ(figures.GetParamText(2) + figures.GetParamText(3), "23181");

    struct Case {
        std::function<void()> call;
        std::vector<int> ids;
        std::string last;  // the last message's text, when checked
    };
    // The cases run in order on one page output. An expert message with the opening or closing
    // phrase sends 100 or 101 ahead of the usual 129, so the phrase itself is the signal. A
    // question's sender is cut at the "@", giving "li". In the peer message "<" is first escaped
    // for HTML, and then the JSON writer turns "/" into "\/", which is why both escapes show in
    // one text.
    const std::vector<Case> cases = {
        {[&] { page.InsertExpertMsg(L"09:30", L"现在开始聊天！"); }, {100, 129}, ""},
        {[&] { page.InsertExpertMsg(L"09:31", L"看多"); }, {129}, ""},
        {[&] { page.InsertExpertMsg(L"15:00", L"现在结束聊天！"); }, {101, 129}, ""},
        {[&] { page.InsertQuestion(L"li@talvor", L"a b\tc\nd"); },
         {133},
         R"({"id":133,"param":["li","a&nbsp;b&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;c<br>d"]})"},
        {[&] { page.InsertAnswer(L"x y", true); }, {134}, R"({"id":134,"param":["x&nbsp;y",true]})"},
        // Peer text cannot become markup of the page.
        {[&] { page.InsertMessage(L"u", L"t", L"<script>x</script>"); },
         {132},
         R"({"id":132,"param":["u","t","&lt;script&gt;x&lt;\/script&gt;"]})"},
        {[&] { page.ShowReceivedImage(L"img3", L"/tmp/a.png"); }, {131}, R"({"id":131,"param":["img3","\/tmp\/a.png"]})"},
        {[&] { page.OnExpertEnter(); }, {135}, ""},
        {[&] { page.OnOperatorChanged(); }, {146}, ""},
        {[&] { page.ShowShareList(L"600036", L"7", L"1", false); }, {125}, R"({"id":125,"param":["","600036","7","1"]})"},
        {[&] { page.ShowFormula(L"MACD", false); }, {151}, ""},
        {[&] { page.ShowAudienceNumber(L"128"); }, {143}, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        view_.packets.clear();
        cases[i].call();
        EXPECT_EQ(pageIds(), cases[i].ids) << i;
        // The second test keeps back() off an empty list when a call sent nothing. The id check
        // above reports that case without ending the test.
        if (!cases[i].last.empty() && !view_.packets.empty()) { EXPECT_EQ(view_.packets.back(), cases[i].last) << i; }
    }

    // OnOffline: the notice in the page, and the room is no longer entered.
    view_.packets.clear();
    // SetEntered at the start left the flag at 1, so the 0 checked next is a change made by this
    // call.
    room->OnOffline();
    EXPECT_EQ(room->entered, 0);
    EXPECT_EQ(pageIds(), std::vector<int>{132});
}

TEST_F(LiveRoomTest, DelayedShareListsReplayTheLastFiguresOnce) {
    CQvLive* room = openRoom(L"expert2");
    ASSERT_NE(room, nullptr);
    CUIHandler& page = *room->pageOutput;
    view_.packets.clear();
    // With the last argument true, the third value goes out changed until the replay has run: 0 is
    // sent as 2 and 1 as 3. The replay then sends the latest list with 5 in place of its 1.
    page.ShowShareList(L"600000", L"1", L"0", true);
    page.ShowShareList(L"600036", L"7", L"1", true);
    ASSERT_EQ(view_.packets.size(), 2u);
    EXPECT_EQ(view_.packets[0], R"({"id":125,"param":["","600000","1","2"]})");
    EXPECT_EQ(view_.packets[1], R"({"id":125,"param":["","600036","7","3"]})");
    // The replay comes from the event loop, so the test has to pump until it has happened.
    ASSERT_TRUE(imtest::pumpUntil([&] { return page.replayed(); }, std::chrono::seconds(20)));
    // Two lists and one replay make three messages. The list of 600000 was overtaken by 600036 and
    // isn't sent again.
    ASSERT_EQ(view_.packets.size(), 3u);
    EXPECT_EQ(view_.packets[2], R"({"id":125,"param":["","600036","7","5"]})");
    // After the replay every share list goes through as it is.
    page.ShowShareList(L"000001", L"9", L"0", true);
    // The flag is true once more, yet the 0 now goes out as 0, because the replay happens once for
    // a room's page output.
    EXPECT_EQ(view_.packets.back(), R"({"id":125,"param":["","000001","9","0"]})");
}

TEST_F(LiveRoomTest, PageRequestsReachTheRoomsOperations) {
    CQvLive* room = openRoom(L"expert3");
    ASSERT_NE(room, nullptr);
    const plat::Handle window = room->roomWindow->handle();
    struct Case {
        std::string packet;
        std::string call;  // empty: nothing
    };
    const std::string gbkName = plat::text::toGbk(L"张三");
    // Parameters reach the operation as text, also the number 7. Ids 117 and 129 call nothing; 129
    // is a message the client itself sends to the page. The four escapes in the 105 case are the
    // GBK bytes D5 C5 C8 FD, and their backslashes are doubled so that the escapes reach the JSON
    // parser instead of being read as part of the C++ string.
    const std::vector<Case> cases = {
        {R"({"id":100})", "StartLive"},
        {R"({"id":101})", "EndLive"},
        {R"({"id":103,"param":["600036",7]})", "SelectStock 600036 7"},
        {CRoomMessage{}.MessageToText(), ""},
        {R"({"id":105,"param":[")" + std::string("\\u00D5\\u00C5\\u00C8\\u00FD") + R"("]})", "SendPublicMessage 张三"},
        {R"({"id":109,"param":["bad"]})", "DoKick bad"},
        {R"({"id":117})", ""},
        {R"({"id":120,"param":["600","x"]})", "GetStockList 600 x"},
        {R"({"id":123})", "InitializeCompleted"},
        {R"({"id":125,"param":["a","b","c"]})", "SwitchStockFigures a b c"},
        {R"({"id":129,"param":["t","m"]})", ""},
        {R"({"id":148,"param":["a","b","c"]})", "ToGuba a b c"},
        {R"({"id":149,"param":["a","b","c"]})", "ToWeibo a b c"},
        {R"({"id":150,"param":["KDJ"]})", "SwitchFormula KDJ"},
        {R"({"param":["x"]})", ""},
        {"no json", ""},
    };
    for (const Case& c : cases) {
        calls_.clear();
        view_.request(window, c.packet);
        // A request that must do nothing is followed by one that does.
        view_.request(window, R"({"id":121})");
        // Requests arrive through the event loop, so the absence of a call can't be seen by
        // waiting. Request 121 is sent second and records GetAudienceNumber; once that call is
        // there, the request before it has been dealt with.
        std::vector<std::string> expected;
        if (!c.call.empty()) expected.push_back(c.call);
        expected.push_back("GetAudienceNumber");
        // The wait accepts more calls than expected, so that an extra one is reported by the
        // comparison below and not as a timeout.
        ASSERT_TRUE(imtest::pumpUntil([&] { return calls_.size() >= expected.size(); })) << c.packet;
        EXPECT_EQ(calls_, expected) << c.packet;
    }

    // A second report changes nothing.
    RecordingRoomView other;
    ASSERT_TRUE(other.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), plat::ws::Frameless));
    // This is the message by which a view reports its window to the room. The first view to report
    // is kept, and a later one can't take over the link.
    room->roomWindow->dispatch(QV_3WINITFANISH, static_cast<plat::WParam>(other.handle()), 0);
    EXPECT_EQ(room->roomWindow->link().browserWindow(), view_.handle());

    // Before its view reported, a room takes no requests; nor from a sender
    // of another program.
    CQvLive* waiting = CreateQvLive(L"waiting", L"viewer", L"1", L"100", L"");
    ASSERT_NE(waiting, nullptr);
    calls_.clear();
    // This room was created without a view having reported to it, unlike those from openRoom. A
    // request taken all the same would show up as StartLive.
    view_.request(waiting->roomWindow->handle(), R"({"id":100})");
    plat::CopyDataStruct forged{0, 0, nullptr};
    const std::string packet = WrapRoomPacket(R"({"id":100})");
    // The size covers the text without a terminating zero. The structure merely points to the
    // text, so packet has to live until the dispatch has returned.
    forged.cbData = static_cast<std::uint32_t>(packet.size());
    forged.lpData = packet.data();
    // The packet is well formed and the room has its view, so the sender's handle is the sole
    // ground for refusing it.
    room->roomWindow->dispatch(plat::WM_COPYDATA, static_cast<plat::WParam>(plat::makeHandle(1, 5)),
                               reinterpret_cast<plat::LParam>(&forged));
    view_.request(window, R"({"id":121})");
    ASSERT_TRUE(imtest::pumpUntil([&] { return !calls_.empty(); }));
    // Both refused packets asked for StartLive. The single GetAudienceNumber shows that neither
    // got through ahead of it.
    EXPECT_EQ(calls_, std::vector<std::string>{"GetAudienceNumber"});
}

TEST_F(LiveRoomTest, ClosingEndsTheRoom) {
    // Never entered: the room goes at once.
    CQvLive* room = openRoom(L"closing1");
    ASSERT_NE(room, nullptr);
    room->roomWindow->dispatch(plat::WM_CLOSE);
    EXPECT_EQ(CTalvorConversations::FindRoom(L"closing1"), nullptr);
    // The chat was not started, so closing must not ask for its end.
    EXPECT_TRUE(calls_.empty());
    ASSERT_TRUE(imtest::pumpUntil([&] { return view_.closed; }));  // the view is asked to close

    // Entered with the chat started: the chat ends first, then the room.
    view_.closed = false;
    room = openRoom(L"closing2", L"1", L"1");
    ASSERT_NE(room, nullptr);
    room->pageOutput->SetEntered(1, 0);
    room->chatStarted = 1;
    // Escape takes the same way out as WM_CLOSE. The room is both entered and started here, and
    // EndLive has to be called before the room leaves the registry.
    room->roomWindow->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
    EXPECT_EQ(calls_, std::vector<std::string>{"EndLive"});
    EXPECT_EQ(CTalvorConversations::FindRoom(L"closing2"), nullptr);
}

TEST_F(LiveRoomTest, TitleBarButtonsFollowTheWindowSize) {
    CQvLive* room = openRoom(L"buttons");
    ASSERT_NE(room, nullptr);
    CLiveDlg& dlg = *room->roomWindow;
    // The size is given to the window directly, so the button positions below rest on a width of
    // 1000 and not on the size the room opened with.
    dlg.dispatch(plat::WM_SIZE, plat::SIZE_RESTORED, plat::sizeToLParam(1000, 700));
    struct Case {
        CRoomBase::Button button;
        int left, right;
    };
    // The buttons are placed from the right edge. At a width of 1000, close starts 25 pixels from
    // it, maximise 52 and minimise 77. Minimise and maximise overlap by two pixels, from 948 to
    // 950, so the tests aim at points well away from that strip.
    const std::vector<Case> cases = {
        {CRoomBase::kMinimise, 923, 950}, {CRoomBase::kMaximise, 948, 975}, {CRoomBase::kClose, 975, 1000}};
    for (const Case& c : cases) {
        EXPECT_EQ(dlg.buttonRect(c.button).left, c.left);
        EXPECT_EQ(dlg.buttonRect(c.button).right, c.right);
        EXPECT_EQ(dlg.buttonRect(c.button).bottom, CRoomBase::kTitleHeight);
    }
    EXPECT_TRUE(dlg.buttonVisible(CRoomBase::kMaximise));
    // Restore takes the place of maximise, so just one of the two may be visible at a time.
    EXPECT_FALSE(dlg.buttonVisible(CRoomBase::kRestore));
    EXPECT_EQ(dlg.buttonAt(plat::Point{990, 5}), CRoomBase::kClose);
    EXPECT_EQ(dlg.buttonAt(plat::Point{500, 5}), -1);
    EXPECT_EQ(dlg.tooltipAt(plat::Point{930, 5}), L"最小化");
    // The title drags the window; its buttons are pressed.
    auto hitTest = [&dlg](plat::Point p) {
        // WM_NCHITTEST carries screen coordinates, so the client point has to be converted first.
        return dlg.dispatch(plat::WM_NCHITTEST, 0, plat::pointToLParam(dlg.clientToScreen(p)));
    };
    // Over a button the answer must be HTCLIENT. With HTCAPTION the press would start a window
    // drag and the button would not get its click.
    EXPECT_EQ(hitTest({990, 5}), plat::HTCLIENT);
    EXPECT_EQ(hitTest({500, 5}), plat::HTCAPTION);
    EXPECT_EQ(hitTest({500, 300}), plat::HTCLIENT);
    // A click on close (press and release over it) closes the room.
    dlg.dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({990, 5}));
    dlg.dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({990, 5}));
    // The room may go after the release has returned, so its end is waited for. The dialog belongs
    // to that room and isn't used again.
    ASSERT_TRUE(imtest::pumpUntil([] { return CTalvorConversations::FindRoom(L"buttons") == nullptr; }));
}

TEST_F(LiveRoomTest, TitleBarButtonsAreSkinnedTradeButtonsThatClickOnlyWhereReleased) {
    CQvLive* room = openRoom(L"tradebuttons");
    ASSERT_NE(room, nullptr);
    CLiveDlg& dlg = *room->roomWindow;
    dlg.dispatch(plat::WM_SIZE, plat::SIZE_RESTORED, plat::sizeToLParam(1000, 700));
    const struct {
        CRoomBase::Button button;
        const wchar_t *normal, *hover, *down, *tip;
    } looks[] = {
        {CRoomBase::kMinimise, L"MinNormal", L"MinHover", L"MinDown", L"最小化"},
        {CRoomBase::kMaximise, L"MaxNormal", L"MaxHover", L"MaxDown", L"最大化"},
        {CRoomBase::kRestore, L"RestoreNormal", L"RestoreHover", L"RestoreDown", L"还原"},
        {CRoomBase::kClose, L"CloseNormal", L"CloseHover", L"CloseDown", L"关闭"},
    };
    for (const auto& look : looks) {
        const CTradeButton* b = dlg.button(look.button);
        ASSERT_NE(b, nullptr) << look.button;
        // This check gives the next one its worth: if the skin had no such image, two null
        // pointers would compare equal.
        EXPECT_NE(b->normalImage, nullptr) << look.button;
        EXPECT_EQ(b->normalImage, ui::FindSkinImage(look.normal)) << look.button;
        EXPECT_EQ(b->hotImage, ui::FindSkinImage(look.hover)) << look.button;
        EXPECT_EQ(b->pressedImage, ui::FindSkinImage(look.down)) << look.button;
        EXPECT_EQ(b->toolTip, look.tip) << look.button;
        EXPECT_EQ(b->rect, dlg.buttonRect(look.button)) << look.button;
    }
    // The points 930, 960 and 990 used in this test lie inside minimise, maximise and close at a
    // width of 1000.
    EXPECT_EQ(dlg.tooltipAt(plat::Point{960, 5}), L"最大化");
    EXPECT_EQ(dlg.tooltipAt(plat::Point{990, 5}), L"关闭");

    auto at = [](int x) { return plat::pointToLParam({x, 5}); };
    CTradeButton& minimise = *dlg.button(CRoomBase::kMinimise);
    CTradeButton& close = *dlg.button(CRoomBase::kClose);
    // Hover follows the pointer from button to button.
    dlg.dispatch(plat::WM_MOUSEMOVE, 0, at(930));
    EXPECT_EQ(minimise.GetState(), CTradeButton::kHot);
    dlg.dispatch(plat::WM_MOUSEMOVE, 0, at(990));
    EXPECT_EQ(minimise.GetState(), CTradeButton::kNormal);
    EXPECT_EQ(close.GetState(), CTradeButton::kHot);
    // Pressed on close, released away from it: nothing closes.
    dlg.dispatch(plat::WM_LBUTTONDOWN, 0, at(990));
    EXPECT_EQ(close.GetState(), CTradeButton::kPressed);
    dlg.dispatch(plat::WM_MOUSEMOVE, 0, at(500));
    // Leaving the button while it is held takes the pressed look away, and the release at 500 then
    // falls on no button.
    EXPECT_EQ(close.GetState(), CTradeButton::kNormal);
    dlg.dispatch(plat::WM_LBUTTONUP, 0, at(500));
    dlg.dispatch(plat::WM_MOUSELEAVE);
    // Pressed on close and released on minimise (no move between): the
    // release is where the pointer is, so neither button clicks.
    dlg.dispatch(plat::WM_LBUTTONDOWN, 0, at(990));
    dlg.dispatch(plat::WM_LBUTTONUP, 0, at(930));
    // A click on minimise would have minimised the window, and a click on close would have taken
    // the room out of the registry. Both are checked, since either button might wrongly react.
    EXPECT_FALSE(dlg.isMinimized());
    EXPECT_EQ(CTalvorConversations::FindRoom(L"tradebuttons"), room);

    // Maximise puts restore in its place, with its tip; restore goes back.
    dlg.dispatch(plat::WM_LBUTTONDOWN, 0, at(960));
    dlg.dispatch(plat::WM_LBUTTONUP, 0, at(960));
    // The wait asks for the window state and the button together, as the swap of the buttons
    // belongs to the new state.
    ASSERT_TRUE(imtest::pumpUntil([&] { return dlg.isMaximized() && dlg.buttonVisible(CRoomBase::kRestore); }));
    EXPECT_FALSE(dlg.buttonVisible(CRoomBase::kMaximise));
    // The maximised window is no longer 1000 wide, so the position is asked for again instead of
    // reusing 960.
    const plat::Rect restore = dlg.buttonRect(CRoomBase::kRestore);
    EXPECT_EQ(dlg.tooltipAt(plat::Point{restore.left + 5, 5}), L"还原");
    dlg.dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({restore.left + 5, 5}));
    dlg.dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({restore.left + 5, 5}));
    ASSERT_TRUE(imtest::pumpUntil([&] { return !dlg.isMaximized() && dlg.buttonVisible(CRoomBase::kMaximise); }));
    EXPECT_FALSE(dlg.buttonVisible(CRoomBase::kRestore));
    EXPECT_EQ(CTalvorConversations::FindRoom(L"tradebuttons"), room);
}

// ---- Received pictures ------------------------------------------------------------

TEST_F(LiveRoomTest, ReceivedPicturesAreFetchedWithRetries) {
    testkit::HttpServer server;
    testkit::LiveWebRoutes pictures;
    pictures.install(server);
    ASSERT_TRUE(server.start());
    // The download address has to be set before the first DownloadImage, and the server must
    // already be running because its base address goes into it.
    GetAppOptionTable()->entries[L"FileDownloadPath"] =
        plat::text::fromUtf8(server.baseUrl() + testkit::LiveWebRoutes::kPictures);
    imtest::TempFolder temp;
    // The failed picture of the installation.
    const fs::path home = plat::sys::programFolder();
    fs::create_directories(home / "pixmaps" / "Images");
    // TALVOR_TEST_BIN has to name the folder that holds the pixmaps. Overwriting lets the test run
    // again in a program folder that already has the copy.
    fs::copy_file(fs::path(std::getenv("TALVOR_TEST_BIN")) / "pixmaps" / "Images" / "LoadingImageFailed.png",
                  home / "pixmaps" / "Images" / "LoadingImageFailed.png", fs::copy_options::overwrite_existing);

    CQvLive* room = openRoom(L"pictures");
    ASSERT_NE(room, nullptr);
    room->setPictureFolder(temp.path());
    view_.packets.clear();

    // Fails twice, then arrives: its placeholders get the file.
    pictures.addPicture("go/good.gif", "GIF89a-picture", 2);
    // Two placeholders wait for one picture, and a single download serves both. The server keeps
    // it under "go", the first two letters of the lower-case name, as "ba", "la" and "pr" do for
    // the pictures below.
    room->AddPendingImage(L"img1", L"GOOD.gif");
    room->AddPendingImage(L"img2", L"GOOD.gif");
    ASSERT_EQ(room->DownloadImage(0, L"GOOD.gif", temp.path().wstring()), 1);
    ASSERT_TRUE(imtest::pumpUntil([&] { return view_.packets.size() >= 2; }, std::chrono::seconds(30)));
    // Two failures and the success make three requests. A download for each placeholder would have
    // made more.
    EXPECT_EQ(pictures.pictureRequests("go/good.gif"), 3);
    EXPECT_TRUE(room->retryTable().empty());
    EXPECT_TRUE(room->pendingImages().empty());
    // The file is saved under the lower-case name although the message said GOOD.gif. The path is
    // compared in GBK, the code page of the page's texts.
    const std::string file = plat::text::toGbk((temp.path() / L"good.gif").wstring());
    CRoomMessage shown;
    shown.ParseMessage(view_.packets[0]);
    int id = 0;
    EXPECT_TRUE(shown.GetMessageId(id));
    EXPECT_EQ(id, 131);
    EXPECT_EQ(shown.GetParamText(0), "img1");
    EXPECT_EQ(shown.GetParamText(1), file);

    // Names from messages that are no plain names fetch nothing.
    EXPECT_EQ(room->DownloadImage(0, L"../secret.png", temp.path().wstring()), 0);

    // Keeps failing: 42 attempts in all, then the failed picture. The
    // retries are driven here instead of waiting a second for each.
    view_.packets.clear();
    pictures.addPicture("ba/bad.png", "never", -1);
    room->AddPendingImage(L"img9", L"bad.png");
    ASSERT_EQ(room->DownloadImage(5, L"bad.png", temp.path().wstring()), 1);
    int rounds = 0;
    // The first attempt and 41 retries make 42. The limit of 100 rounds ends the loop even if the
    // request count stopped growing short of that.
    while (pictures.pictureRequests("ba/bad.png") < 42 && rounds++ < 100) {
        const int before = pictures.pictureRequests("ba/bad.png");
        // The server counts a request before the room has learned of its failure. Waiting until
        // the retry entry's count has caught up keeps the timer from being driven on the state of
        // the attempt before.
        ASSERT_TRUE(imtest::pumpUntil([&] {
            const auto it = room->retryTable().find(L"bad.png");
            return it != room->retryTable().end() && it->second->count >= before;
        })) << before;
        // Calling the timer's function by hand starts the next attempt at once. The wait below
        // then sees that the request has reached the server.
        CQvLive::OnRetryTimer(room->retryTable().at(L"bad.png"));
        ASSERT_TRUE(imtest::pumpUntil([&] { return pictures.pictureRequests("ba/bad.png") > before; })) << before;
    }
    ASSERT_TRUE(imtest::pumpUntil([&] { return !view_.packets.empty(); }));
    // The count is read again after the failed picture was shown, so an attempt beyond the 42nd
    // that had arrived by then would be noticed.
    EXPECT_EQ(pictures.pictureRequests("ba/bad.png"), 42);
    EXPECT_TRUE(room->retryTable().empty());
    shown.ParseMessage(view_.packets[0]);
    EXPECT_EQ(shown.GetParamText(0), "img9");
    EXPECT_NE(shown.GetParamText(1).find("LoadingImageFailed.png"), std::string::npos);

    // Destroy with a retry pending: no retry reaches the gone room.
    pictures.addPicture("la/later.png", "never", -1);
    ASSERT_EQ(room->DownloadImage(0, L"later.png", temp.path().wstring()), 1);
    // The entry appears after the first attempt has failed. Destroying the room before that would
    // test a running download and not a waiting retry.
    ASSERT_TRUE(imtest::pumpUntil([&] { return room->retryTable().count(L"later.png") == 1; }));
    room->Destroy();
    // The count is taken after Destroy, so it includes what the room had sent by then, and the
    // check at the end looks for growth alone.
    const int later = pictures.pictureRequests("la/later.png");
    // A further request proves the server is past anything the room
    // would have sent.
    CQvLive* next = openRoom(L"pictures2");
    ASSERT_NE(next, nullptr);
    next->setPictureFolder(temp.path());
    pictures.addPicture("pr/proof.png", "GIF89a-proof");
    next->AddPendingImage(L"p", L"proof.png");
    view_.packets.clear();
    // This picture has no failures set and arrives at the first attempt. Its message marks the
    // moment at which the count for later.png is compared.
    ASSERT_EQ(next->DownloadImage(0, L"proof.png", temp.path().wstring()), 1);
    ASSERT_TRUE(imtest::pumpUntil([&] { return !view_.packets.empty(); }));
    EXPECT_EQ(pictures.pictureRequests("la/later.png"), later);
}

}  // namespace
}  // namespace liveroom_test
