// The circle layer against a real Prosody with our circle module: one user
// signed on through the chat library, the others speaking raw XMPP.
#include "purple/circle_services.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <purple.h>

#include "circle_test_users.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "purple_session.h"
#include "text/text.h"

namespace {

using circletest::CircleTreeRecorder;
using circletest::RawCircleUser;
using circletest::circleOp;
using imtest::pumpUntil;

// The subscribe handler is a plain function: it writes here.
std::vector<std::string>* g_circleTestRequests = nullptr;

// Joins the three names with spaces, so a request reads "bob@localhost alice@localhost trade"; the
// group arguments are dropped. With no vector set, the call does nothing.
void recordCircleRequest(const std::string& requester, const std::string& owner, const std::string& name, const void*,
                         PurpleGroup*) {
    if (g_circleTestRequests) g_circleTestRequests->push_back(requester + " " + owner + " " + name);
}

// A completion that hands the reply to a function.
RequestCompletion* circleCompletion(std::function<void(CircleReply&)> f) {
    // The completion and its function both live on the heap until the callback frees them, so the
    // callback must run exactly once. What the function captures by reference must still exist
    // then, which is why the tests pump for the reply before they go on.
    auto* c = new RequestCompletion;
    c->context = new std::function<void(CircleReply&)>(std::move(f));
    // The lambda captures nothing; the function to call travels in the context field.
    c->callback = [](RequestCompletion* self, CircleReply& reply) {
        auto* fn = static_cast<std::function<void(CircleReply&)>*>(self->context);
        (*fn)(reply);
        // Deleted only after the call, since the function's captures are in use while it runs.
        delete fn;
        delete self;
    };
    return c;
}

// A chat library session whose main window is the recorder and whose join requests land in
// requests_. Tests act through the client's functions or a raw user, pump until the effect shows,
// then read the recorder, the circle nodes or the raw replies.
class CircleServices : public imtest::PurpleSession {
protected:
    void SetUp() override {
        PurpleSession::SetUp();
        SetMainWindowServices(&tree_);
        // Set before the handler goes in, so that a request finds its vector from the first call
        // on.
        g_circleTestRequests = &requests_;
        SetCircleSubscribeHandler(&recordCircleRequest);
    }
    void TearDown() override {
        // The handler goes before the vector pointer is cleared, and both before the session ends.
        // tree_ is not unhooked here; as a fixture member it outlives the base TearDown that
        // follows.
        SetCircleSubscribeHandler(nullptr);
        g_circleTestRequests = nullptr;
        PurpleSession::TearDown();
    }
    // Signs `user` on through the chat library and waits for its circles.
    void signOnClient(const std::string& user) {
        PurpleAccount* account = signOn(user, user + "-cookie");
        // The condition is only that the account is connected. A test that needs circles from the
        // server pumps for them itself, as the one after the restart does with CountOwnedCircles.
        // A failed assertion leaves this helper, not the calling test.
        ASSERT_TRUE(pumpUntil([&] { return connected(account); })) << server_->log();
    }
    bool noticed(const std::string& text) const { return tree_.saw("ShowNotice " + text); }

    CircleTreeRecorder tree_;
    std::vector<std::string> requests_;
};

TEST_F(CircleServices, AnExpertCreatesUpToThreeCirclesWithUniqueNames) {
    signOnClient("alice");
    for (const char* name : {"alpha", "Beta", "股票"}) ASSERT_TRUE(CreateCircle(name, std::string("about ") + name));
    // CreateCircle returning true means the request went out; the circle counts only once the
    // server's answer is handled, hence the pump.
    ASSERT_TRUE(pumpUntil([] { return CountOwnedCircles() == 3; }));
    EXPECT_TRUE(tree_.saw("InsertCircleNode alpha owned"));
    EXPECT_TRUE(tree_.saw("InsertCircleNode beta owned")) << "names go lower case";
    PurpleCircle* beta = purple_find_circle("beta", "owner", "alice@localhost", nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->description, "about Beta");

    // A name the user owns already is refused before anything is sent.
    EXPECT_FALSE(CreateCircle("ALPHA", ""));
    // The notice names "alpha" although "ALPHA" was asked for: the name is lowered before the
    // check for a duplicate. It is read without pumping because no answer from the server is
    // involved.
    EXPECT_TRUE(noticed("圈子\"alpha\"已经存在！"));
    // The fourth is refused by the server.
    ASSERT_TRUE(CreateCircle("delta", ""));
    // The client does not apply the limit of three itself: the call for "delta" returned true, and
    // the refusal comes later as a notice.
    ASSERT_TRUE(pumpUntil([&] { return noticed("创建圈子\"delta\"失败！"); }));
    EXPECT_EQ(CountOwnedCircles(), 3);

    // Signing on again brings the same circles back from the server, with
    // the node settings kept in the user folder.
    purple_clist_node_set_bool(beta, "circle_msg_receive_not_flash", true);
    ShutdownLibpurple();
    // The empty list proves that the three circles counted below came with the new sign-on and are
    // not left from before.
    EXPECT_TRUE(purple_clist_get_circles().empty());
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    signOnClient("alice");
    ASSERT_TRUE(pumpUntil([] { return CountOwnedCircles() == 3; }));
    // Looked up afresh, because the node behind the old beta pointer went with the shutdown.
    EXPECT_TRUE(purple_clist_node_get_bool(purple_find_circle("beta", nullptr, nullptr, nullptr),
                                           "circle_msg_receive_not_flash"));
    EXPECT_FALSE(purple_clist_node_get_bool(purple_find_circle("alpha", nullptr, nullptr, nullptr),
                                            "circle_msg_receive_not_flash"));
}

// A plain TEST without the fixture: the name check needs neither server nor account.
TEST(CircleNames, TheClientChecksNamesAsTheServerDoes) {
    // Each row pairs a name with the exact text expected. The capital letter rule reaches beyond
    // ASCII, as U+00C4 shows, and the zero width space U+200B and the ideographic space U+3000 are
    // refused with the same text as the plain space in "a b".
    const struct {
        const wchar_t* name;
        const wchar_t* problem;
    } cases[] = {
        {L"", L"请输入圈子名称"},
        {L"Trade", L"名字不能带大写字母"},
        {L"a b", L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"},
        {L"a|b", L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"},
        {L"a@b", L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"},
        {L"x$y", L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"},
        {L"why?", L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"},
        {L"\u00C4rger", L"名字不能带大写字母"},
        {L"a\u200Bb", L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"},
        {L"a\u3000b", L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符"},
        {L"股票圈", L""},
        {L"trade-1", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckCircleName(c.name), c.problem) << plat::text::toUtf8(c.name);
}

// Raw streams go past the client's own checks, so each refusal here is the server's. alice may
// create circles and bob may not; her "club" must exist first, because the rows on ownership and
// on duplicates refer to it.
TEST_F(CircleServices, TheServerRechecksEveryRequest) {
    RawCircleUser alice(server_->port(), "alice");
    RawCircleUser bob(server_->port(), "bob");
    ASSERT_TRUE(alice.bound() && bob.bound());
    ASSERT_NE(alice.iq("set", circleOp("create", "name='club' description='d'")).find("type='result'"),
              std::string::npos);
    // Every row must fail and leave the server as it was, so the rows do not depend on one another
    // and alice still owns just "club" after the last.
    const struct {
        RawCircleUser* who;
        const char* type;
        std::string child;
        const char* condition;
    } cases[] = {
        {&bob, "set", circleOp("create", "name='mine'"), "not-allowed"},
        {&alice, "set", circleOp("create", "name='Upper'"), "bad-request"},
        {&alice, "set", circleOp("create", "name='a b'"), "bad-request"},
        {&alice, "set", circleOp("create", "name='a|b'"), "bad-request"},
        {&alice, "set", circleOp("create", "name=''"), "bad-request"},
        {&alice, "set", circleOp("create", "name='club'"), "conflict"},
        {&bob, "set", circleOp("modify", "owner='alice@localhost' name='club' description='x'"), "forbidden"},
        {&bob, "set", circleOp("dissolve", "owner='alice@localhost' name='club'"), "forbidden"},
        {&bob, "set", circleOp("kick", "owner='alice@localhost' name='club' member='alice@localhost'"), "forbidden"},
        {&bob, "set", circleOp("agree", "owner='alice@localhost' name='club' requester='bob@localhost'"), "forbidden"},
        {&bob, "get", circleOp("members", "owner='alice@localhost' name='club'"), "forbidden"},
        {&alice, "set", circleOp("join", "owner='alice@localhost' name='club'"), "conflict"},
        {&alice, "set", circleOp("agree", "name='club' requester='bob@localhost'"), "item-not-found"},
        {&bob, "get", circleOp("info", "owner='alice@localhost' name='none'"), "item-not-found"},
    };
    for (const auto& c : cases) {
        const std::string reply = c.who->iq(c.type, c.child);
        EXPECT_NE(reply.find("type='error'"), std::string::npos) << c.child << "\n" << reply;
        EXPECT_NE(reply.find(c.condition), std::string::npos) << c.child << "\n" << reply;
    }
    // With "club" these make three, which brings alice to the limit: 1 + 2 = 3, and "four" is the
    // first one over it.
    for (const char* name : {"two", "three"})
        ASSERT_NE(alice.iq("set", circleOp("create", std::string("name='") + name + "'")).find("type='result'"),
                  std::string::npos);
    EXPECT_NE(alice.iq("set", circleOp("create", "name='four'")).find("policy-violation"), std::string::npos);
    // Nothing refused was made.
    const std::string list = bob.iq("get", circleOp("list", ""));
    // One trace for each kind of refusal: a create without the right, one over the limit, a bad
    // name, and bob's attempt to change the description of "club".
    for (const char* absent : {"'mine'", "'four'", "'a b'", "description='x'"})
        EXPECT_EQ(list.find(absent), std::string::npos) << absent << "\n" << list;
}

// alice runs the client as owner, while bob and carol are raw users who see what the server sends
// out. The steps build on each other: bob has to be a member before the list, room, presence and
// kick checks, and carol stays refused throughout.
TEST_F(CircleServices, TheOwnerAgreesKicksChangesAndDissolves) {
    signOnClient("alice");
    ASSERT_TRUE(CreateCircle("trade", "first words"));
    ASSERT_TRUE(pumpUntil([] { return purple_find_circle("trade", "owner", "alice@localhost", nullptr) != nullptr; }));
    PurpleCircle* trade = purple_find_circle("trade", "owner", "alice@localhost", nullptr);

    // All four signals write to one vector in order of arrival, so seen.back() is the latest event
    // whatever its kind. The trailing int is kept only for presence, where it is the online state.
    struct Listener : ui::has_slots {
        std::vector<std::string> seen;
        void list(const std::vector<std::string>& names, int) {
            std::string all = "list";
            for (const auto& n : names) all += " " + n;
            seen.push_back(all);
        }
        void presence(const std::string& name, int online) { seen.push_back("presence " + name + " " + std::to_string(online)); }
        void removed(const std::string& name, int) { seen.push_back("removed " + name); }
        void icon(const std::string& name, int) { seen.push_back("icon " + name); }
    } listener;
    // Connected before the first request for members, so that its list is not missed.
    trade->ui_data->SigMemberListReceived.connect(&listener, &Listener::list);
    trade->ui_data->SigMemberPresence.connect(&listener, &Listener::presence);
    trade->ui_data->SigMemberRemoved.connect(&listener, &Listener::removed);
    trade->ui_data->SigMemberIconChanged.connect(&listener, &Listener::icon);

    // Held by pointer so that the test can sign bob off midway by destroying him; carol's stream
    // is needed up to the last line.
    auto bob = std::make_unique<RawCircleUser>(server_->port(), "bob");
    RawCircleUser carol(server_->port(), "carol");
    ASSERT_TRUE(bob->bound() && carol.bound());
    const std::string list = bob->iq("get", circleOp("list", ""));
    EXPECT_NE(list.find("name='trade'"), std::string::npos) << list;
    EXPECT_NE(list.find("description='first words'"), std::string::npos) << list;

    // Join requests reach the owner's confirmation.
    bob->iq("set", circleOp("join", "owner='alice@localhost' name='trade'"));
    carol.iq("set", circleOp("join", "owner='alice@localhost' name='trade'"));
    ASSERT_TRUE(pumpUntil([&] { return requests_.size() == 2; }));
    // The order is fixed because iq waits for the server's reply: bob's request is answered before
    // carol's is sent.
    EXPECT_EQ(requests_, (std::vector<std::string>{"bob@localhost alice@localhost trade",
                                                   "carol@localhost alice@localhost trade"}));
    AgreeCircleSubscription("bob@localhost", "trade");
    // waitFor returns a "(nothing: ...)" text when it gives up, so the search in its result is
    // what decides.
    EXPECT_NE(bob->waitFor("kind='agreed'").find("kind='agreed'"), std::string::npos);
    DenyCircleSubscription("carol@localhost", "trade");
    EXPECT_NE(carol.waitFor("kind='denied'").find("kind='denied'"), std::string::npos);

    // Members with presence.
    RequestCircleMembers("alice@localhost", "trade", trade);
    ASSERT_TRUE(pumpUntil([&] { return !listener.seen.empty(); }));
    // carol is absent because she was denied.
    EXPECT_EQ(listener.seen.back(), "list alice@localhost bob@localhost");
    std::vector<std::string> walked;
    for (PurpleClistNode* n = purple_clist_node_get_first_child(trade); n; n = purple_clist_node_get_sibling_next(n)) {
        auto* m = static_cast<PurpleMember*>(n);
        // Builds one line per member, such as "alice@localhost on me owner", so a single
        // comparison covers order, presence and both roles.
        walked.push_back(std::string(purple_member_get_name(m)) + (m->online ? " on" : " off") +
                         (IsMemberMyself(m) ? " me" : "") + (IsMemberCircleOwner(m) ? " owner" : ""));
        EXPECT_EQ(purple_member_get_circle(m), trade);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"alice@localhost on me owner", "bob@localhost on"}));
    SetMemberIcon("bob@localhost", "/pictures/bob.png");
    EXPECT_EQ(LoadMemberPortrait("bob@localhost"), "/pictures/bob.png");
    EXPECT_EQ(LoadMemberPortrait("alice@localhost"), "");
    // No pump: SetMemberIcon signals the circle holding that member before it returns.
    EXPECT_EQ(listener.seen.back(), "icon bob@localhost");

    // The member may enter the circle's chat room; a refused user may not.
    const std::string room = CircleChatRoomId("alice@localhost", "trade");
    // The owner's address is split at the @ and its parts joined with bars: alice@localhost and
    // trade give circle|alice|localhost|trade in front of the conference host.
    EXPECT_EQ(room, "circle|alice|localhost|trade@conference.localhost");
    bob->send("<presence to='" + room + "/bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    // In the multi-user chat protocol, status 110 marks a user's own presence, which tells that
    // bob is in the room.
    EXPECT_NE(bob->waitFor("status code='110'").find("110"), std::string::npos);
    carol.send("<presence to='" + room + "/carol'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    EXPECT_NE(carol.waitFor("registration-required").find("registration-required"), std::string::npos);

    // A description change reaches the members.
    ModifyCircle("alice@localhost", "trade", "new words");
    EXPECT_NE(bob->waitFor("kind='changed'").find("description='new words'"), std::string::npos);
    // The owner's own node is updated too, but on the client's side, so it needs its own wait
    // after bob's event.
    ASSERT_TRUE(pumpUntil([&] { return trade->description == "new words"; }));

    // Presence: the member signs off.
    bob.reset();
    ASSERT_TRUE(pumpUntil([&] { return listener.seen.back() == "presence bob@localhost 0"; }));
    // Kick: the member goes from the nodes.
    KickCircleMember("bob", "trade");
    // The kick was given the bare "bob", yet the event carries the full address, and it works on a
    // member who is offline.
    ASSERT_TRUE(pumpUntil([&] { return listener.seen.back() == "removed bob@localhost"; }));
    // The first child has no sibling, so the owner is the only member left.
    EXPECT_EQ(purple_clist_node_get_sibling_next(purple_clist_node_get_first_child(trade)), nullptr);

    // Name first, then owner, the reverse of ModifyCircle and RequestCircleMembers. The trade
    // pointer is not used from here on.
    DissolveCircle("trade", "alice@localhost");
    ASSERT_TRUE(pumpUntil([&] { return tree_.saw("RemoveCircleNode trade"); }));
    EXPECT_EQ(CountOwnedCircles(), 0);
    EXPECT_EQ(carol.iq("get", circleOp("list", "")).find("trade"), std::string::npos);
}

// The roles are turned round: the client is the member carol, and alice, the owner, speaks raw
// XMPP.
TEST_F(CircleServices, AMemberListsAsksJoinsChatsAndIsKicked) {
    RawCircleUser alice(server_->port(), "alice");
    ASSERT_TRUE(alice.bound());
    ASSERT_NE(alice.iq("set", circleOp("create", "name='news' description='market news'")).find("type='result'"),
              std::string::npos);
    signOnClient("carol");

    std::vector<std::string> rows;
    RequestCircleList(circleCompletion([&](CircleReply& reply) {
        for (auto& r : reply.circles) rows.push_back(r->name + " " + r->ownerJid + " " + r->description);
        rows.push_back("end");
    }));
    // The callback adds the rows and "end" in one call, so a vector that is no longer empty is
    // already complete.
    ASSERT_TRUE(pumpUntil([&] { return !rows.empty(); }));
    EXPECT_EQ(rows, (std::vector<std::string>{"news alice@localhost market news", "end"}));
    // Starts at -2 because -1 is the count given for an error; any other value means that an
    // answer came.
    int count = -2;
    RequestCircleMemberCount("alice@localhost", "news", circleCompletion([&](CircleReply& r) { count = r.count; }));
    RequestCircleMemberCount("alice@localhost", "none", circleCompletion([&](CircleReply& r) { rows.push_back(std::to_string(r.count)); }));
    // Three rows: the circle, "end" and the count for the unknown circle.
    ASSERT_TRUE(pumpUntil([&] { return count != -2 && rows.size() == 3; }));
    // The owner counts as a member; carol has not joined yet.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rows.back(), "-1") << "an unknown circle counts as an error";
    std::vector<std::string> info;
    RequestCircleInfo("alice@localhost", "news", circleCompletion([&](CircleReply& r) { info = r.items; }));
    ASSERT_TRUE(pumpUntil([&] { return !info.empty(); }));
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(info[3], "market news");

    RequestJoinCircle("alice@localhost", "news");
    EXPECT_TRUE(noticed("发送加入圈子\"news\"请求成功，等待圈主认证！"));
    // waitFor runs the chat library's loop while it reads, which lets carol's client go on working
    // as alice waits.
    const std::string asked = alice.waitFor("kind='subscribe'");
    EXPECT_NE(asked.find("requester='carol@localhost'"), std::string::npos) << asked;
    alice.iq("set", circleOp("agree", "name='news' requester='carol@localhost'"));
    ASSERT_TRUE(pumpUntil([] { return purple_find_circle("news", "member", "alice@localhost", nullptr) != nullptr; }));
    EXPECT_TRUE(tree_.saw("InsertCircleNode news joined"));
    // A circle joined as a member does not add to the owned count.
    EXPECT_EQ(CountOwnedCircles(), 0);
    RequestJoinCircle("alice@localhost", "news");
    // The second request is answered by the client from its own nodes, so the notice is there at
    // once.
    EXPECT_TRUE(noticed("您已经是圈子\"news\"成员！"));

    // The circle's chat: a room the member enters, found again by its name.
    PurpleCircle* news = purple_find_circle("news", nullptr, nullptr, nullptr);
    OpenCircleChatConversation(news);
    ASSERT_TRUE(pumpUntil([&] { return FindCircleNodeChat(news) != nullptr; }));
    // The lookup works both ways: from the node to its chat, and from the chat back to the same
    // node's data.
    EXPECT_EQ(FindCircleOfChat(FindCircleNodeChat(news)), news->ui_data);

    // A message of the circle namespace from anyone but the server is
    // refused; the owner's kick is taken.
    RawCircleUser bob(server_->port(), "bob");
    ASSERT_TRUE(bob.bound());
    // Has the form of a real event but comes from bob's address. It says "dissolved" while alice's
    // later event is a kick, so the two notices tell which one the client acted on.
    bob.send("<message to='carol@localhost/talvor' type='headline'><event xmlns='urn:xmpp:talvor:circle' "
             "kind='dissolved' owner='alice@localhost' name='news'/></message>");
    alice.iq("set", circleOp("kick", "name='news' member='carol@localhost'"));
    // The wait for the kick notice also gives bob's earlier message time to arrive before its
    // absence is checked.
    ASSERT_TRUE(pumpUntil([&] { return noticed("您已被移出圈子\"news\"！"); }));
    EXPECT_FALSE(noticed("圈子\"news\"已解散！")) << "a forged event was taken";
    EXPECT_TRUE(tree_.saw("RemoveCircleNode news"));
    EXPECT_TRUE(purple_clist_get_circles().empty());
}

}  // namespace
