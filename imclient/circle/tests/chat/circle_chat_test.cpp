// The circle chat window on a real XMPP server: alice (the circle's owner)
// and bob (a member) in the circle's chat room, each with the window the
// program would give them. The circle's records come from a stand-in of
// the circle layer so that each case can set members, roles and the quiet
// flag; messages, presence in the room and the conversations are real.
#include "circle/circle_chat.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include <glib.h>
#include <purple.h>

#include "app/qirvo_im_client_app.h"
#include "button_ex.h"
#include "circle/circle_chat_source.h"
#include "circle/circle_chat_windows.h"
#include "core/app_options.h"
#include "core/char_format.h"
#include "core/stored_message.h"
#include "core/xml_escape.h"
#include "http_server.h"
#include "im_web_routes.h"
#include "purple/circle_services.h"
#include "purple/conversation_services.h"
#include "purple_session.h"
#include "raw_xmpp_stream.h"
#include "skin_images.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/chat_compose.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/input.h"
#include "ui/live_room_hooks.h"
#include "ui/message.h"
#include "ui/web_browser.h"
#include "ui_app.h"

namespace imtest {
namespace {

// The circle layer as the windows see it, one circle per conversation.
class StandInCircleSource : public ICircleChatSource {
public:
    // One circle as the source hands it to the windows. The windows get its address as an opaque
    // pointer (circle.node) and pass it back to Members, RequestMembers and Watch, which cast it
    // to Node again, so no other kind of pointer may be put there.
    struct Node {
        CircleChatCircle circle;
        std::vector<CircleChatMember> members;
        std::vector<std::pair<std::weak_ptr<int>, CircleChatWatch>> watches;
        int requests = 0;
    };
    // Nodes are pointed at from circle.node, from each member's node and from the fixture's
    // aliceNode_ and bobNode_. A std::map keeps the addresses of its elements when others are
    // inserted; a container that moves them would leave these pointers dangling. Erasing an entry
    // ends its node.
    std::map<PurpleConversation*, Node> nodes;
    // Each kick asked for, as full member id and circle name. A kick changes no member list here;
    // a test plays the circle's answer with removeMember.
    std::vector<std::pair<std::string, std::wstring>> kicks;

    // Makes the conversation a circle's with three fixed members, of whom `me` is marked as the
    // user himself. The members are appended, so a second call for the same conversation would
    // give six; FindCircle checks for an existing node first.
    Node& add(PurpleConversation* conversation, bool owner, const std::string& me) {
        Node& n = nodes[conversation];
        n.circle.node = &n;
        n.circle.name = L"价值投资";
        n.circle.ownerJidUtf8 = "alice@localhost";
        n.circle.ownedByMe = owner;
        // Listed with the absent member first and the owner last, the reverse of the order the
        // tests expect in the window, so a window that merely copied the list would fail.
        const struct {
            const char* name;
            bool owner, online;
        } people[] = {{"carol@localhost", false, false}, {"bob@localhost", false, true}, {"alice@localhost", true, true}};
        for (const auto& p : people) {
            CircleChatMember m;
            m.nameUtf8 = p.name;
            m.owner = p.owner;
            m.present = p.online;
            m.myself = m.nameUtf8 == me;
            m.node = &n;
            n.members.push_back(m);
        }
        return n;
    }
    // Plays the server's answer to RequestMembers: each watcher that is still alive is told that
    // the list came. Until a test calls this, a window stays in its waiting state. Expired entries
    // are skipped but stay in the vector.
    void listArrived(Node& n) {
        for (auto& [alive, watch] : n.watches)
            if (!alive.expired() && watch.memberListReceived) watch.memberListReceived(1);
    }
    // Takes the member out before telling the watchers, so that one reading Members() from its
    // callback already sees the shorter list. It touches one node: with two windows on the same
    // circle the test calls it for each node.
    void removeMember(Node& n, const std::string& member) {
        n.members.erase(std::remove_if(n.members.begin(), n.members.end(),
                                       [&](const CircleChatMember& m) { return m.nameUtf8 == member; }),
                        n.members.end());
        for (auto& [alive, watch] : n.watches)
            if (!alive.expired() && watch.memberRemoved) watch.memberRemoved(member);
    }

    // The circle tree's circle whose room `joinAs` joins on request.
    PurpleCircle* treeCircle = nullptr;
    // The account that joins on request; null means this source joins nothing, and then joined()
    // is null too.
    PurpleAccount* joinAs = nullptr;
    std::string joinRoom, joinNick;
    // Looks the conversation up afresh on each call, since it does not exist until the join has
    // got through. A null result means not joined yet.
    PurpleConversation* joined() const {
        return joinAs ? purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, (joinRoom + "@conference.localhost").c_str(),
                                                              joinAs)
                      : nullptr;
    }

    // False means the conversation is no circle's. On success the caller gets a copy, so a flag a
    // test changes in the node later, such as quiet, shows at the next lookup.
    bool FindCircle(PurpleConversation* conversation, CircleChatCircle& circle) override {
        // The conversation joined on request is unknown when the test starts, so its node is made
        // here at the first lookup, with bob as a plain member. The null check matters: joined()
        // is null before the join, and a null conversation would otherwise match it and get a
        // node.
        if (conversation && conversation == joined() && !nodes.count(conversation)) add(conversation, false, "bob@localhost");
        auto it = nodes.find(conversation);
        if (it == nodes.end()) return false;
        circle = it->second.circle;
        return true;
    }
    PurpleConversation* TreeNodeChat(PurpleCircle* circle) override {
        return circle == treeCircle ? joined() : nullptr;
    }
    // Starts the join and returns the full room id at once, before the room is joined; the caller
    // has to wait for the conversation to appear. An empty id means that no join was started.
    std::string JoinTreeNodeChat(PurpleCircle* circle) override {
        if (circle != treeCircle || joinAs == nullptr) return {};
        JoinChatRoom(joinAs, joinRoom, "conference.localhost", joinNick);
        return joinRoom + "@conference.localhost";
    }
    std::vector<CircleChatMember> Members(const void* node) override {
        return static_cast<const Node*>(node)->members;
    }
    // Counts the request and leaves it unanswered, which lets a test look at the heading shown
    // while the list is awaited.
    void RequestMembers(const CircleChatCircle& circle) override {
        ++static_cast<Node*>(const_cast<void*>(circle.node))->requests;
    }
    std::shared_ptr<plat::Image> MemberPortrait(const std::string&) override { return nullptr; }
    // The caller keeps the returned token and the node holds it weakly. Dropping the token
    // therefore ends the watch with no call to unregister, and listArrived and removeMember pass
    // over it from then on.
    std::shared_ptr<void> Watch(const void* node, CircleChatWatch watch) override {
        auto token = std::make_shared<int>(0);
        static_cast<Node*>(const_cast<void*>(node))->watches.push_back({token, std::move(watch)});
        return token;
    }
    void Kick(const std::string& member, const std::wstring& circle) override { kicks.push_back({member, circle}); }
    void Create(const std::wstring&, const std::wstring&) override {}
};

// The main window's part: what the core tells it about chats goes to the
// circle windows' hooks, as the program's main window passes it on.
class CircleHookWindow : public RecordingMainWindow {
public:
    // The base records the call first, then the hook acts on it. The hook may be empty, as it is
    // after SetLiveRoomHooks({}), hence the test before the call.
    void PresentCircleChat(PurpleConversation* conversation) override {
        RecordingMainWindow::PresentCircleChat(conversation);
        if (const auto& present = GetLiveRoomHooks().presentCircleChat) present(conversation);
    }
    // One-to-one conversations are recorded by the base but kept from the circle hook, which is
    // handed chats alone.
    void OnConversationWritten(PurpleConversation* conversation) override {
        RecordingMainWindow::OnConversationWritten(conversation);
        if (const auto& written = GetLiveRoomHooks().circleChatWritten;
            written && purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT)
            written(conversation);
    }
    void CloseConversationWindow(PurpleConversation* conversation) override {
        if (const auto& close = GetLiveRoomHooks().closeCircleChat) close(conversation);
    }
};

// The patterns below match over line ends, so they count on the text coming back with a plain \n
// after the header and after the message.
std::wstring circleOutputText(CCircleChatDlg& window) { return ui::GetTextRange(window.Output(), 0, -1); }

// Runs the circle windows against real conversations while circles_ supplies the circle records.
// hooks_ carries the core's events to the windows, and message boxes are answered by the fixture,
// so no case waits for a user.
class CircleChatWindowTest : public PurpleSession {
protected:
    // The base session comes up first; then the windows, their source and the main window's
    // services are put in place, so that they are ready before a case signs anyone on.
    void SetUp() override {
        uiApp();
        PurpleSession::SetUp();
        if (const char* bin = std::getenv("TALVOR_TEST_BIN"))
            ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
        InstallCircleChatWindows();
        SetCircleChatSource(&circles_);
        SetMainWindowServices(&hooks_);
        // Each box is kept as "caption|text" and answered with the value answer_ has at that
        // moment, so a test sets answer_ before the step that asks.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.caption + L"|" + info.text);
            return answer_;
        });
    }
    // The windows go first, while their source and conversations still exist. The base's own
    // window_ takes the events back before the session ends. The source stays until the session is
    // down, since ending conversations can still bring up circle lookups.
    void TearDown() override {
        CloseAllCircleChatWindows();
        plat::setMessageBoxAnswerer(nullptr);
        SetMainWindowServices(&window_);
        PurpleSession::TearDown();
        SetCircleChatSource(nullptr);
        SetLiveRoomHooks({});
        ui::ReleaseSkinImageTable();
    }

    // alice and bob in the circle's chat room, each conversation a circle's;
    // bob only signed on unless `bobJoins`.
    void joinCircle(bool bobJoins = true) {
        GetAppOptionTable()->entries[L"alice"] = L"SuperAdmin";
        GetAppOptionTable()->entries[L"bob"] = L"SuperAdmin";
        alice_ = signOn("alice", "alice-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
        bob_ = signOnPartner("bob", "bob-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
        JoinChatRoom(alice_, room_, "conference.localhost", "alice");
        // The conversation is looked up after the join is confirmed, because the node added below
        // is keyed by its address.
        ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(alice_, roomId()) != 0; })) << server_->log();
        aliceChat_ = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, roomId().c_str(), alice_);
        aliceNode_ = &circles_.add(aliceChat_, true, "alice@localhost");
        // Without bob's join, bobChat_ and bobNode_ stay null; such cases work with aliceChat_, or
        // let the source join him later.
        if (!bobJoins) return;
        JoinChatRoom(bob_, room_, "conference.localhost", "bob");
        ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(bob_, roomId()) != 0; })) << server_->log();
        bobChat_ = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, roomId().c_str(), bob_);
        // Two users, alice and bob, in bob's own list mean that his side has seen both arrive, so
        // the messages that follow start from a settled room.
        ASSERT_TRUE(pumpUntil([&] { return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(bobChat_))) == 2; }));
        bobNode_ = &circles_.add(bobChat_, false, "bob@localhost");
    }
    std::string roomId() const { return room_ + "@conference.localhost"; }
    // Waits for a received message in bob's conversation.
    bool bobReceived(const std::wstring& part) {
        // Looks at the message stored with the conversation and not at a window, so it also works
        // where no window may open. The flags must equal RECV exactly; a message bob sent himself
        // does not count.
        return pumpUntil([&] {
            const ConversationUiData* data = GetConversationUiData(bobChat_);
            return data && data->flags == PURPLE_MESSAGE_RECV && data->storedMessage.find(part) != std::wstring::npos;
        });
    }
    // Reduces a menu to its ids in order, so the comparisons cover which entries are offered and
    // their sequence but not texts or separators.
    static std::vector<int> menuIds(const std::vector<CCircleChatDlg::MenuEntry>& entries) {
        std::vector<int> ids;
        for (const auto& e : entries) ids.push_back(e.id);
        return ids;
    }

    StandInCircleSource circles_;
    CircleHookWindow hooks_;
    // The user part of the room's address; roomId() adds the host. JoinChatRoom takes the two
    // apart, the conversation lookup takes them joined.
    const std::string room_ = "circle|alice|localhost|value";
    PurpleAccount* alice_ = nullptr;
    PurpleAccount* bob_ = nullptr;
    PurpleConversation* aliceChat_ = nullptr;
    PurpleConversation* bobChat_ = nullptr;
    // Point into circles_.nodes and are good until that entry is erased. Tests change a circle's
    // state through them.
    StandInCircleSource::Node* aliceNode_ = nullptr;
    StandInCircleSource::Node* bobNode_ = nullptr;
    std::vector<std::wstring> boxes_;
    int answer_ = plat::IDOK;
};

// Follows one message each way through the server. The receiving window opens by itself, and the
// sender's shows the text once the room has returned it.
TEST_F(CircleChatWindowTest, OwnerAndMemberReadEachOthersMessagesWithSenderAndTime) {
    joinCircle();
    CCircleChatDlg* mine = OpenCircleChatWindow(aliceChat_);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(OpenCircleChatWindow(aliceChat_), mine) << "one window per circle chat";
    EXPECT_EQ(mine->caption(), L"圈子 价值投资");
    // The window has been asked for twice by now; a single request shows that raising an existing
    // window does not fetch the list again.
    EXPECT_EQ(aliceNode_->requests, 1) << "the window asks for the members";
    EXPECT_EQ(mine->MemberHeading(), L"正在获取成员列表...");
    circles_.listArrived(*aliceNode_);
    // The heading counts present members against the whole list: alice and bob are present and
    // carol is not, which gives 2 of 3.
    EXPECT_EQ(mine->MemberHeading(), L"圈子成员[2/3]");
    ASSERT_EQ(mine->MemberRows().size(), 3u);
    EXPECT_EQ(mine->MemberRows()[0].nameUtf8, "alice@localhost");
    EXPECT_EQ(mine->MemberRows()[1].nameUtf8, "bob@localhost");
    EXPECT_EQ(mine->MemberRows()[2].nameUtf8, "carol@localhost");
    EXPECT_EQ(FindCircleChatWindow(bobChat_), nullptr);

    // Ctrl+Enter on an empty input sends nothing; Enter alone is the
    // input's own line break.
    EXPECT_TRUE(mine->OnInputKey(plat::VK_RETURN, true));
    EXPECT_FALSE(mine->OnInputKey(plat::VK_RETURN, false));

    mine->Input().setFocus();
    // The angle brackets and the ampersand would break the XML on its way if any step missed its
    // escaping; the pattern below expects them back unchanged.
    mine->Input().typeText(L"今天聊聊 <银行股> & 红利");
    EXPECT_TRUE(mine->SendButton()->enabled);
    EXPECT_TRUE(mine->OnInputKey(plat::VK_RETURN, true));
    EXPECT_EQ(mine->Input().length(), 0) << "the input is emptied at once";
    EXPECT_FALSE(mine->SendButton()->enabled);

    // bob's window opens for the message, minimised, and writes it.
    ASSERT_TRUE(bobReceived(L"红利")) << server_->log();
    // The test never opens this window. The arriving message reaches CircleHookWindow, whose hooks
    // have the window opened.
    CCircleChatDlg* his = FindCircleChatWindow(bobChat_);
    ASSERT_NE(his, nullptr);
    EXPECT_TRUE(his->isMinimized());
    // The time is that of the run, so only its form is matched, such as "alice (2024-01-31
    // 09:05:00)", followed by the message on a line of its own.
    const std::wregex aliceHeader(L"alice \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)\n今天聊聊 <银行股> & 红利\n");
    EXPECT_TRUE(std::regex_search(circleOutputText(*his), aliceHeader)) << plat::text::toUtf8(circleOutputText(*his));
    // The sender's own window writes the message when the room returns it.
    ASSERT_TRUE(pumpUntil([&] { return std::regex_search(circleOutputText(*mine), aliceHeader); }))
        << plat::text::toUtf8(circleOutputText(*mine));

    his->Input().setFocus();
    his->Input().typeText(L"同意，看好 http://example.invalid/bank");
    his->SendInput();
    // Only the words before the link are looked for, so the test does not depend on how a link is
    // laid out in the output.
    ASSERT_TRUE(pumpUntil([&] { return circleOutputText(*mine).find(L"同意，看好") != std::wstring::npos; }));
    EXPECT_TRUE(std::regex_search(circleOutputText(*mine),
                                  std::wregex(L"bob \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)\n同意")));
    EXPECT_TRUE(boxes_.empty());

    // A fixed size and a shown window give the output a definite layout before its width is read.
    mine->move(plat::Rect::fromSize(0, 0, 600, 460));
    mine->show();
    // The expander gives the members' room to the messages and back.
    const int narrow = mine->Output().windowRect().width();
    mine->ToggleMemberPanel();
    EXPECT_FALSE(mine->MemberPanelShown());
    // Hiding the member panel must widen the output by at least 140; showing it again must give
    // back exactly the first width, so repeated toggling does not shift the layout.
    EXPECT_GE(mine->Output().windowRect().width(), narrow + 140);
    mine->ToggleMemberPanel();
    EXPECT_TRUE(mine->MemberPanelShown());
    EXPECT_EQ(mine->Output().windowRect().width(), narrow);
    mine->grab().save(IMCLIENT_SHOT_DIR "imclient_circle_chat.png");
}

// Circle chats share the writer of the one-to-one windows: a flood of long
// messages keeps the output bounded (its speed is the chat bench's
// BM_WriteFloodIntoABoundedOutput).
TEST_F(CircleChatWindowTest, AFloodOfLongMessagesKeepsTheOutputBounded) {
    // bob need not be in the room: his messages are written straight into alice's conversation
    // below.
    joinCircle(false);
    CCircleChatDlg* mine = OpenCircleChatWindow(aliceChat_);
    ASSERT_NE(mine, nullptr);
    // The start is 37 bytes in UTF-8 and grows by 10 until it reaches 1000, so it ends at 1007.
    // With 600 messages, more than 600,000 bytes go into one window.
    std::string body = "行情 https://example.invalid/flood ";
    while (body.size() < 1000) body += "abcdefghij";
    constexpr int kMessages = 600;
    for (int i = 0; i < kMessages; ++i) {
        const std::string message = std::to_string(i) + "#" + body;
        // Writing to the conversation directly skips the server, and the window takes the message
        // within the call, so the limit can be checked after each message and not just at the end.
        purple_conv_chat_write(PURPLE_CONV_CHAT(aliceChat_), "bob", message.c_str(), PURPLE_MESSAGE_RECV,
                               time(nullptr));
        // The limit may be passed by up to 4096 units, more than one of these messages takes.
        ASSERT_LE(mine->Output().length(), imui::kChatMaxOutputUnits + 4096) << "message " << i;
    }
    const std::wstring shown = circleOutputText(*mine);
    EXPECT_NE(shown.find(std::to_wstring(kMessages - 1) + L"#行情"), std::wstring::npos) << "the last one is shown";
    // The leading line break is needed: without it "0#行情" would also be found in later messages
    // such as "590#行情", which are still shown.
    EXPECT_EQ(shown.find(L"\n0#行情"), std::wstring::npos) << "the first ones are gone";
}

TEST_F(CircleChatWindowTest, AQuietCircleKeepsItsWindowShutWhileMessagesArrive) {
    joinCircle();
    // Set in the node after the join; the lookup made when the message arrives returns a copy with
    // the new value.
    bobNode_->circle.quiet = true;
    ASSERT_TRUE(SendCircleChatMessage(aliceChat_, L"第一条"));
    // The absence of a window means something only after the message is there. Checked earlier, it
    // would hold simply because nothing had arrived yet.
    ASSERT_TRUE(bobReceived(L"第一条")) << server_->log();
    EXPECT_EQ(FindCircleChatWindow(bobChat_), nullptr);
    // A direct request to present the chat is turned down for a quiet circle as well, not just the
    // one that comes with a message.
    EXPECT_EQ(PresentCircleChatWindow(bobChat_), nullptr);

    // Asking for messages again: the next one opens the window, which does
    // not take the keyboard.
    bobNode_->circle.quiet = false;
    ASSERT_TRUE(SendCircleChatMessage(aliceChat_, L"第二条"));
    ASSERT_TRUE(bobReceived(L"第二条"));
    CCircleChatDlg* his = FindCircleChatWindow(bobChat_);
    ASSERT_NE(his, nullptr);
    EXPECT_TRUE(his->isMinimized());
    EXPECT_FALSE(his->Input().hasFocus());
    const std::wstring text = circleOutputText(*his);
    EXPECT_NE(text.find(L"第二条"), std::wstring::npos);
    EXPECT_EQ(text.find(L"第一条"), std::wstring::npos) << "a message kept quiet is shown in no window";
}

TEST_F(CircleChatWindowTest, OnlyTheOwnerMayKickAndNobodyActsOnHisOwnRow) {
    joinCircle();
    CCircleChatDlg* owner = OpenCircleChatWindow(aliceChat_);
    CCircleChatDlg* member = OpenCircleChatWindow(bobChat_);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(member, nullptr);
    using D = CCircleChatDlg;
    // Finds a row by member id, since the window orders its rows itself and a removal shifts them;
    // -1 when the member is not listed. It is called anew for each use.
    const auto rowOf = [](const CCircleChatDlg* w, const std::string& name) {
        const auto& rows = w->MemberRows();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (rows[i].nameUtf8 == name) return i;
        return -1;
    };
    // Neither is a friend of the other here: both may be added.
    EXPECT_EQ(menuIds(owner->MemberMenu(rowOf(owner, "alice@localhost"))), std::vector<int>{D::kViewProfile});
    EXPECT_EQ(menuIds(owner->MemberMenu(rowOf(owner, "bob@localhost"))),
              (std::vector<int>{D::kOpenChat, D::kViewProfile, D::kKickMember, D::kAddFriend}));
    // carol is absent and gets the same entries as bob: being offline does not shorten the menu.
    EXPECT_EQ(menuIds(owner->MemberMenu(rowOf(owner, "carol@localhost"))),
              (std::vector<int>{D::kOpenChat, D::kViewProfile, D::kKickMember, D::kAddFriend}));
    EXPECT_EQ(menuIds(member->MemberMenu(rowOf(member, "bob@localhost"))), std::vector<int>{D::kViewProfile});
    // The menu depends on who is looking: the plain member sees no kick entry, even though he may
    // chat with the owner and add her.
    EXPECT_EQ(menuIds(member->MemberMenu(rowOf(member, "alice@localhost"))),
              (std::vector<int>{D::kOpenChat, D::kViewProfile, D::kAddFriend}));

    // A member asking to kick anyway is not heard.
    member->OnMemberCommand(rowOf(member, "carol@localhost"), D::kKickMember);
    // The command is refused before the question is put, so the owner check does not rest on the
    // menu alone.
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(circles_.kicks.empty());

    answer_ = plat::IDCANCEL;
    // With Cancel as the answer the question is asked and nothing is kicked; the same command with
    // OK then yields the one kick recorded.
    owner->OnMemberCommand(rowOf(owner, "carol@localhost"), D::kKickMember);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"圈子|确认踢掉\"carol\"吗？"});
    EXPECT_TRUE(circles_.kicks.empty());
    answer_ = plat::IDOK;
    owner->OnMemberCommand(rowOf(owner, "carol@localhost"), D::kKickMember);
    ASSERT_EQ(circles_.kicks.size(), 1u);
    // The question shows the short name "carol", but the source is given the full id together with
    // the circle's name.
    EXPECT_EQ(circles_.kicks.front(), std::make_pair(std::string("carol@localhost"), std::wstring(L"价值投资")));

    // The circle reports the member gone: both lists follow.
    circles_.listArrived(*aliceNode_);
    circles_.removeMember(*aliceNode_, "carol@localhost");
    // Each user's window watches its own node, so the removal is reported twice, as it would reach
    // two separate programs.
    circles_.removeMember(*bobNode_, "carol@localhost");
    EXPECT_EQ(owner->MemberRows().size(), 2u);
    // The count drops from 2 of 3 to 2 of 2, as carol was among the members but not among those
    // present. bob's heading is not compared, because listArrived was not called for his node.
    EXPECT_EQ(owner->MemberHeading(), L"圈子成员[2/2]");
    EXPECT_EQ(member->MemberRows().size(), 2u);

    // Signing off closes the circle windows: the other circle windows'
    // closing is kept, the chat windows go with it.
    int others = 0;
    // Works on a copy of the current hooks and replaces one of them, so the other circle hooks
    // stay in force when the set is put back.
    LiveRoomHooks withOthers = GetLiveRoomHooks();
    withOthers.closeCircleWindows = [&] { ++others; };
    SetLiveRoomHooks(withOthers);
    // Installing again must take in the hook that is now set and call it along with its own
    // closing. The count of 1 shows that it is called, and not twice.
    InstallCircleChatWindows();
    GetLiveRoomHooks().closeCircleWindows();
    EXPECT_EQ(others, 1);
    EXPECT_EQ(FindCircleChatWindow(aliceChat_), nullptr);
    EXPECT_EQ(FindCircleChatWindow(bobChat_), nullptr);
}

TEST_F(CircleChatWindowTest, LeavingTheChatClosesTheWindowAndClosingLeavesTheChat) {
    joinCircle();
    CCircleChatDlg* his = OpenCircleChatWindow(bobChat_);
    ASSERT_NE(his, nullptr);
    EXPECT_TRUE(his->isVisible());

    // Closing the window keeps the conversation; the next message opens a
    // new window.
    his->dispatch(plat::WM_CLOSE, 0, 0);
    // The window is gone as soon as the message has been dispatched, so `his` must not be used
    // from here on; the window is looked up again below.
    EXPECT_EQ(FindCircleChatWindow(bobChat_), nullptr);
    ASSERT_TRUE(SendCircleChatMessage(aliceChat_, L"还在吗"));
    ASSERT_TRUE(bobReceived(L"还在吗"));
    ASSERT_NE(FindCircleChatWindow(bobChat_), nullptr);
    EXPECT_NE(circleOutputText(*FindCircleChatWindow(bobChat_)).find(L"还在吗"), std::wstring::npos);

    // Quitting or a dissolved circle ends the circle's chat: the window goes.
    PurpleConversation* ended = bobChat_;
    // No pumping is needed here: destroying the conversation reports the close within the call,
    // through CloseConversationWindow and its hook. The old address is kept just for the lookup
    // that follows.
    purple_conversation_destroy(bobChat_);
    bobChat_ = nullptr;
    EXPECT_EQ(FindCircleChatWindow(ended), nullptr);
}

TEST_F(CircleChatWindowTest, ACircleOpenedBeforeItsRoomIsJoinedOpensOnceJoined) {
    // bob is signed on but outside the room, so the circle has no conversation when it is opened
    // from the tree.
    joinCircle(false);
    PurpleCircle tree;
    tree.name = "value";
    tree.ownerJid = "alice@localhost";
    circles_.treeCircle = &tree;
    circles_.joinAs = bob_;
    circles_.joinRoom = room_;
    circles_.joinNick = "bob";
    // Opening no circle returns null and starts no join.
    EXPECT_EQ(OpenCircleTreeChat(nullptr), nullptr);
    EXPECT_EQ(OpenCircleTreeChat(&tree), nullptr) << "the room is joined first";
    // Opening the tree's circle starts the join through JoinTreeNodeChat. Once the room is joined,
    // joined() finds the conversation, FindCircle makes its node, and the window can open.
    ASSERT_TRUE(pumpUntil([&] { return circles_.joined() && FindCircleChatWindow(circles_.joined()); })) << server_->log();
    CCircleChatDlg* his = FindCircleChatWindow(circles_.joined());
    // The user asked for this window, so it comes up in full view, unlike one opened by an
    // arriving message, which starts minimised.
    EXPECT_TRUE(his->isVisible());
    EXPECT_FALSE(his->isMinimized());
    EXPECT_EQ(his->caption(), L"圈子 价值投资");
    EXPECT_EQ(OpenCircleTreeChat(&tree), his) << "a joined circle's window is raised";
    // The tree's double click reaches the same window through the hook.
    GetLiveRoomHooks().openCircleChat(&tree);
    EXPECT_EQ(FindCircleChatWindow(circles_.joined()), his);
}

TEST_F(CircleChatWindowTest, AChatThatIsNoCirclesHasNoWindow) {
    joinCircle();
    // With the entry erased FindCircle returns false. It is not made again, because joinAs is null
    // in this case and the conversation cannot match joined(). bobNode_ must not be used after
    // this.
    circles_.nodes.erase(bobChat_);
    EXPECT_EQ(PresentCircleChatWindow(bobChat_), nullptr);
    ASSERT_TRUE(SendCircleChatMessage(aliceChat_, L"没有圈子"));
    ASSERT_TRUE(bobReceived(L"没有圈子"));
    EXPECT_EQ(FindCircleChatWindow(bobChat_), nullptr);
    // Opened anyway, the window closes itself at once.
    CCircleChatDlg* stray = OpenCircleChatWindow(bobChat_);
    ASSERT_NE(stray, nullptr);
    // The window is still returned to the caller and closes in a later turn of the loop, so the
    // test pumps and asks by conversation instead of touching `stray`.
    EXPECT_TRUE(pumpUntil([&] { return FindCircleChatWindow(bobChat_) == nullptr; }));
}

// The title band's advertisement: a web page of the deployment's option,
// and nothing for an address that is no web address.
TEST_F(CircleChatWindowTest, TheTitleBandShowsTheAdvertisementOfAWebAddressOnly) {
    // The option table outlives the test, so the entry is removed by a destructor: that also
    // covers the early returns of a failed ASSERT and of GTEST_SKIP.
    struct OptionReset {
        ~OptionReset() { GetAppOptionTable()->entries.erase(L"AdvetiseURL"); }
    } reset;
    joinCircle(false);
    // An empty value and three schemes that are not web addresses: each must leave the window
    // without an advertisement, yet open it as usual.
    for (const wchar_t* refused : {L"", L"file:///etc/passwd", L"javascript:alert(1)", L"ftp://127.0.0.1/a.html"}) {
        GetAppOptionTable()->entries[L"AdvetiseURL"] = refused;
        CCircleChatDlg* window = OpenCircleChatWindow(aliceChat_);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Advertisement(), nullptr) << plat::text::toUtf8(refused);
        // Needed before the next round: a chat has one window, and opening it again would return
        // the one made with the previous address.
        CloseAllCircleChatWindows();
    }

    testkit::ImWebRoutes routes;  // outlives the server that calls it
    testkit::HttpServer web;
    routes.install(web);
    ASSERT_TRUE(web.start());
    GetAppOptionTable()->entries[L"AdvetiseURL"] = plat::text::fromUtf8(web.baseUrl() + testkit::ImWebRoutes::kAdvertise);
    CCircleChatDlg* window = OpenCircleChatWindow(aliceChat_);
    ASSERT_NE(window, nullptr);
    window->move(plat::Rect::fromSize(0, 0, 600, 460));
    window->show();
    ui::CTalvorWebBrowser* advert = window->Advertisement();
    ASSERT_NE(advert, nullptr);
    // 280 x 55, 5 from the band's right edge and 2 below its top.
    const plat::Rect placed = advert->windowRect();
    // The browser's place is known in screen coordinates, while the band's layout is in the
    // window's own, so the corner is converted before comparing.
    const plat::Point corner = window->screenToClient(placed.topLeft());
    EXPECT_EQ(placed.width(), 280);
    EXPECT_EQ(placed.height(), 55);
    // 285 is the width of 280 plus the gap of 5. At y = 28, two below the band's top, the band
    // itself begins at 26.
    EXPECT_EQ(corner.x, window->clientRect().width() - 285);
    EXPECT_EQ(corner.y, 28);
    EXPECT_EQ(window->AdvertisementRect(), plat::Rect::fromSize(corner.x, corner.y, 280, 55));
    // Checked at the server and before the engine's drawing, so that the request is proved even on
    // a machine where the rest is skipped.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& r : routes.requests())
            if (r.path == testkit::ImWebRoutes::kAdvertise) return true;
        return false;
    })) << "the page is asked for";
    // The engine may be unable to draw on this machine: then there is
    // nothing more to look at.
    if (!pumpUntil([&] { return advert->title() == L"广告"; })) GTEST_SKIP() << "the web engine did not load the page";
    circles_.listArrived(*aliceNode_);
    // A frame of the whole page: its red button (#d9412b) is drawn.
    auto pageDrawn = [](const plat::Image& image) {
        // Searches the right half of the picture for one pixel of exactly the button's colour; a
        // blank frame has none.
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)
                if (image.pixelColor(x, y) == plat::rgb(0xd9, 0x41, 0x2b)) return true;
        return false;
    };
    plat::Image page;
    // The page is grabbed again on each turn, since its title can be set before its first full
    // frame is drawn. The last grab stays in `page` for the picture below.
    ASSERT_TRUE(pumpUntil([&] {
        page = advert->grabPage();
        return !page.isNull() && pageDrawn(page);
    }));
    // The window's picture does not reach into the engine's surface: the
    // page is drawn in its place.
    plat::Image shot = window->grab();
    {
        // The inner block ends the canvas before the shot is saved.
        plat::Canvas canvas(shot);
        canvas.drawImage(page, window->AdvertisementRect());
    }
    shot.save(IMCLIENT_SHOT_DIR "imclient_circle_chat_advert.png");
}

// ---- With the circle layer and our server module ----

// A user of the circle speaking raw XMPP while the chat library's loop runs.
class RawCircleChatPeer {
public:
    // Signs in during construction. A failure shows in bound() alone, so the tests check that
    // before sending.
    RawCircleChatPeer(int port, const std::string& user) : stream_(port) {
        bound_ = stream_.signInAndBind("localhost", user, user + "-cookie", "raw");
    }
    bool bound() const { return bound_; }
    void send(const std::string& text) { stream_.send(text); }
    // Pumps until `text` arrived; everything read so far stays readable.
    bool waitFor(const std::string& text) {
        // Reads the stream between turns of the library's loop, so both sides of the exchange move
        // on. The search covers everything received since the start: a text that already came
        // matches at once, so a second wait needs a text not seen before.
        return pumpUntil([&] {
            received_ += stream_.readAvailable();
            return received_.find(text) != std::string::npos;
        });
    }
    const std::string& received() const { return received_; }

private:
    testkit::RawXmppStream stream_;
    std::string received_;
    bool bound_ = false;
};

// The subscribe handler is a plain function and cannot capture the fixture, so it reaches the
// running test's list through this pointer. While it is null, requests are dropped.
std::vector<std::string>* g_circleChatJoinRequests = nullptr;
void recordCircleChatJoinRequest(const std::string& requester, const std::string&, const std::string& name,
                                 const void*, PurpleGroup*) {
    if (g_circleChatJoinRequests) g_circleChatJoinRequests->push_back(requester + " " + name);
}

// alice signed on through the chat library, the owner of circle "trade";
// bob, a member, on a raw stream.
class CircleChatOnTheServer : public PurpleSession {
protected:
    // No chat source is set here, unlike in the fixture above; the windows work with the circle
    // layer itself.
    void SetUp() override {
        uiApp();
        PurpleSession::SetUp();
        if (const char* bin = std::getenv("TALVOR_TEST_BIN"))
            ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
        InstallCircleChatWindows();
        SetMainWindowServices(&hooks_);
        g_circleChatJoinRequests = &requests_;
        SetCircleSubscribeHandler(&recordCircleChatJoinRequest);
        plat::setMessageBoxAnswerer([](const plat::MessageBoxInfo&) { return plat::IDOK; });
    }
    // The handler and the pointer to requests_ are cleared before the session ends, so a late
    // request cannot reach the fixture's list. bob's stream is closed before the base takes the
    // session down.
    void TearDown() override {
        CloseAllCircleChatWindows();
        plat::setMessageBoxAnswerer(nullptr);
        SetCircleSubscribeHandler(nullptr);
        g_circleChatJoinRequests = nullptr;
        SetMainWindowServices(&window_);
        bob_.reset();
        PurpleSession::TearDown();
        SetLiveRoomHooks({});
        ui::ReleaseSkinImageTable();
    }
    // Each step waits for the effect of the one before: the circle must be in alice's list before
    // bob asks to join, his request must have arrived before she agrees, and he must have her
    // answer before the test goes on.
    void makeCircleWithBob() {
        PurpleAccount* alice = signOn("alice", "alice-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(alice); })) << server_->log();
        ASSERT_TRUE(CreateCircle("trade", "长线"));
        // The condition also stores what it finds, so trade_ is set once the wait succeeds.
        ASSERT_TRUE(pumpUntil([&] { return (trade_ = purple_find_circle("trade", "owner", nullptr, nullptr)); }));
        bob_ = std::make_unique<RawCircleChatPeer>(server_->port(), "bob");
        ASSERT_TRUE(bob_->bound());
        bob_->send("<iq type='set' id='j1' to='localhost'><join xmlns='urn:xmpp:talvor:circle' "
                   "owner='alice@localhost' name='trade'/></iq>");
        ASSERT_TRUE(pumpUntil([&] { return !requests_.empty(); })) << server_->log();
        EXPECT_EQ(requests_.front(), "bob@localhost trade");
        AgreeCircleSubscription("bob@localhost", "trade");
        ASSERT_TRUE(bob_->waitFor("kind='agreed'"));
    }
    // bob enters the circle's room.
    void bobEntersTheRoom() {
        // The part after the slash is bob's nick in the room. Status 110 marks a user's own
        // presence, which tells him that his entry is complete.
        bob_->send("<presence to='" + CircleChatRoomId("alice@localhost", "trade") +
                   "/bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
        ASSERT_TRUE(bob_->waitFor("status code='110'")) << bob_->received();
    }
    // Sends what a client would: the text is wrapped in the stored message form with a character
    // format, and that XML is escaped once more to travel as the text of the body.
    void bobSays(const std::wstring& text) {
        const std::wstring stored = BuildMessageXml(text, ui::PackCharFormat(ui::DefaultCharFormat()));
        bob_->send("<message type='groupchat' to='" + CircleChatRoomId("alice@localhost", "trade") + "'><body>" +
                   plat::text::toUtf8(ui::EscapeXml(stored)) + "</body></message>");
    }

    CircleHookWindow hooks_;
    std::vector<std::string> requests_;
    std::unique_ptr<RawCircleChatPeer> bob_;
    PurpleCircle* trade_ = nullptr;
};

TEST_F(CircleChatOnTheServer, TheOwnerChatsWithAMemberKicksHimAndDissolvesTheCircle) {
    makeCircleWithBob();
    // The circle tree's circle: the room is joined, then the window opens.
    GetLiveRoomHooks().openCircleChat(trade_);
    // Two things have to happen in turn: the join makes the conversation, then the window opens
    // for it. The first half of the condition keeps a null conversation out of the second.
    ASSERT_TRUE(pumpUntil([&] { return FindCircleNodeChat(trade_) && FindCircleChatWindow(FindCircleNodeChat(trade_)); }))
        << server_->log();
    PurpleConversation* chat = FindCircleNodeChat(trade_);
    CCircleChatDlg* mine = FindCircleChatWindow(chat);
    EXPECT_EQ(mine->caption(), L"圈子 trade");
    ASSERT_TRUE(pumpUntil([&] { return mine->MembersReceived() && mine->MemberRows().size() == 2; }));
    EXPECT_EQ(mine->MemberRows()[0].nameUtf8, "alice@localhost");
    EXPECT_TRUE(mine->MemberRows()[0].owner);

    // bob is a member already, so the total of 2 stands; his entering the room brings the number
    // present up to 2 as well.
    bobEntersTheRoom();
    ASSERT_TRUE(pumpUntil([&] { return mine->MemberHeading() == L"圈子成员[2/2]"; }))
        << plat::text::toUtf8(mine->MemberHeading());
    bobSays(L"老师好");
    ASSERT_TRUE(pumpUntil([&] { return circleOutputText(*mine).find(L"老师好") != std::wstring::npos; }))
        << server_->log();
    EXPECT_TRUE(std::regex_search(circleOutputText(*mine), std::wregex(L"bob \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\)\n老师好")))
        << plat::text::toUtf8(circleOutputText(*mine));

    mine->Input().setFocus();
    mine->Input().typeText(L"今天看银行");
    mine->SendInput();
    ASSERT_TRUE(bob_->waitFor("今天看银行")) << bob_->received();
    // The text alone would also be found if it had been sent bare; this shows that the wrapping
    // form reached the other side.
    EXPECT_NE(bob_->received().find("msg-content"), std::string::npos) << "the stored form travels";
    ASSERT_TRUE(pumpUntil([&] { return circleOutputText(*mine).find(L"今天看银行") != std::wstring::npos; }));
    EXPECT_NE(circleOutputText(*mine).find(L"alice ("), std::wstring::npos);

    // Kick from the member menu: the member leaves the list.
    int bob = -1;
    // The row is looked up just before the command, since the window decides the order. The
    // fixture answers the question that follows with OK.
    for (int i = 0; i < static_cast<int>(mine->MemberRows().size()); ++i)
        if (mine->MemberRows()[i].nameUtf8 == "bob@localhost") bob = i;
    ASSERT_GE(bob, 0);
    mine->OnMemberCommand(bob, CCircleChatDlg::kKickMember);
    // The row leaves once the server has reported the removal, hence the wait instead of a check
    // straight after the command.
    ASSERT_TRUE(pumpUntil([&] { return mine->MemberRows().size() == 1; })) << server_->log();
    EXPECT_EQ(mine->MemberHeading(), L"圈子成员[1/1]");

    // Dissolving ends the circle's chat, and with it the window.
    DissolveCircle("trade", "alice@localhost");
    // `chat` serves as a key here; the conversation behind it ends with the circle.
    EXPECT_TRUE(pumpUntil([&] { return FindCircleChatWindow(chat) == nullptr; })) << server_->log();
}

// The roles are turned round: the owner is on the raw stream, and the member, whose window is
// under test, uses the library.
TEST_F(CircleChatOnTheServer, AQuietMemberGetsNoWindowAndQuittingClosesIt) {
    // alice (an expert) on a raw stream owns "news"; bob signs on here.
    auto alice = std::make_unique<RawCircleChatPeer>(server_->port(), "alice");
    ASSERT_TRUE(alice->bound());
    alice->send("<iq type='set' id='n1' to='localhost'><create xmlns='urn:xmpp:talvor:circle' name='news'/></iq>");
    ASSERT_TRUE(alice->waitFor("id='n1'"));
    PurpleAccount* bob = signOn("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob); })) << server_->log();
    RequestJoinCircle("alice@localhost", "news");
    ASSERT_TRUE(alice->waitFor("kind='subscribe'"));
    alice->send("<iq type='set' id='n2' to='localhost'><agree xmlns='urn:xmpp:talvor:circle' name='news' "
                "requester='bob@localhost'/></iq>");
    PurpleCircle* news = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (news = purple_find_circle("news", "member", nullptr, nullptr)); }));
    const std::string room = CircleChatRoomId("alice@localhost", "news");
    alice->send("<presence to='" + room + "/alice'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    ASSERT_TRUE(alice->waitFor("status code='110'"));
    // Like bobSays of the fixture, but on alice's stream and to this circle's room.
    const auto aliceSays = [&](const std::wstring& text) {
        const std::wstring stored = BuildMessageXml(text, ui::PackCharFormat(ui::DefaultCharFormat()));
        alice->send("<message type='groupchat' to='" + room + "'><body>" + plat::text::toUtf8(ui::EscapeXml(stored)) +
                    "</body></message>");
    };

    // Opened from the tree and closed again: bob stays in the room.
    OpenCircleTreeChat(news);
    ASSERT_TRUE(pumpUntil([&] { return FindCircleNodeChat(news) && FindCircleChatWindow(FindCircleNodeChat(news)); }));
    PurpleConversation* chat = FindCircleNodeChat(news);
    FindCircleChatWindow(chat)->dispatch(plat::WM_CLOSE, 0, 0);
    // The messages below still arrive without another join, which shows that closing the window
    // did not take bob out of the room.
    EXPECT_EQ(FindCircleChatWindow(chat), nullptr);

    // "接收不提示信息": messages arrive, no window opens.
    purple_clist_node_set_bool(news, "circle_msg_receive_not_flash", true);
    aliceSays(L"收盘点评");
    // With no window to look at, arrival is read from the data stored with the conversation; only
    // then does the missing window prove anything.
    ASSERT_TRUE(pumpUntil([&] {
        const ConversationUiData* data = GetConversationUiData(chat);
        return data && data->storedMessage.find(L"收盘点评") != std::wstring::npos;
    })) << server_->log();
    EXPECT_EQ(FindCircleChatWindow(chat), nullptr);
    purple_clist_node_set_bool(news, "circle_msg_receive_not_flash", false);
    aliceSays(L"明早见");
    ASSERT_TRUE(pumpUntil([&] { return FindCircleChatWindow(chat) != nullptr; }));
    CCircleChatDlg* his = FindCircleChatWindow(chat);
    EXPECT_TRUE(his->isMinimized());
    // Waits for the text apart from the window, so the test does not depend on both being there in
    // the same turn.
    ASSERT_TRUE(pumpUntil([&] { return circleOutputText(*his).find(L"明早见") != std::wstring::npos; }));
    // Clearing the flag does not bring back what came while it was set: the new window starts with
    // the message that opened it.
    EXPECT_EQ(circleOutputText(*his).find(L"收盘点评"), std::wstring::npos);

    // Quitting the circle ends its chat and closes the window.
    QuitCircle("news", "alice@localhost");
    EXPECT_TRUE(pumpUntil([&] { return FindCircleChatWindow(chat) == nullptr; })) << server_->log();
}

}  // namespace
}  // namespace imtest
