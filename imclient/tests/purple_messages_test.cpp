// Two clients on the local XMPP server: friend requests and authorisation,
// presence, one-to-one messages in the stored form, their xmllog files,
// and a chat room.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <glib.h>
#include <purple.h>
#include <tinyxml.h>

#include "core/app_options.h"
#include "core/char_format.h"
#include "core/stored_message.h"
#include "purple/buddy_services.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "purple/room_list.h"
#include "purple/room_moderation.h"
#include "purple/room_services.h"
#include "purple/xml_logger.h"
#include "purple_session.h"
#include "text/text.h"
#include "text/xml_text.h"

namespace imtest {
namespace {

namespace fs = std::filesystem;

// Both accounts live in this one process and share one chat core, so window_ records what happens
// on alice's side and on bob's side alike. A check that concerns one side has to tell them apart
// by the account, the conversation name or the user in the recorded call.
class Messages : public PurpleSession {
protected:
    // alice (this client's account) and bob (the partner), both signed on
    // and each on the other's list with presence.
    void befriend() {
        alice_ = signOn("alice", "alice-cookie");
        // Each sign-on is pumped to the end before the next step, because nothing arrives from the
        // server unless the main loop runs. The server's log is printed on failure since the
        // reason for a refused sign-on lies there.
        ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
        bob_ = signOnPartner("bob", "bob-cookie");
        ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();

        AddBuddyToGroup("好友", "bob@localhost", "", "我是alice");
        ASSERT_TRUE(pumpUntil([&] { return !window_.requests.empty(); }));
        // This is a copy, so it stays valid even if accepting the request changes
        // window_.requests. The request was raised on bob's side: its account is bob_ and its user
        // is alice, who asked.
        const FriendRequest request = window_.requests.front();
        EXPECT_EQ(request.userUtf8, "alice@localhost");
        EXPECT_EQ(request.account, bob_);
        request.accept();

        // bob adds alice back: alice has bob on her list, so the core
        // accepts by itself and tells her.
        PurpleBuddy* back = purple_buddy_new(bob_, "alice@localhost", nullptr);
        // This only puts alice on bob's local list, with no contact, group or position given. The
        // call after it is the one that tells the server, and without it alice would never be
        // asked in return.
        purple_blist_add_buddy(back, nullptr, nullptr, nullptr);
        purple_account_add_buddy(bob_, back);
        ASSERT_TRUE(pumpUntil([&] { return window_.saw("ShowNotice [bob]接受了您的添加请求"); }));
        // The notice and bob's presence are waited for separately, since the acceptance alone does
        // not show that his online state has reached alice. Tests that call befriend can rely on
        // state 1 from their first line.
        ASSERT_TRUE(pumpUntil([&] { return GetUserOnlineState("bob@localhost") == 1; }));
    }

    PurpleAccount* alice_ = nullptr;
    PurpleAccount* bob_ = nullptr;
};

TEST_F(Messages, FriendsSeeEachOthersPresence) {
    befriend();
    EXPECT_TRUE(IsInBuddyList("bob@localhost"));
    EXPECT_TRUE(IsUserChatAllowed("bob@localhost"));
    EXPECT_FALSE(IsInBuddyList("carol@localhost"));
    // The three answers differ: -1 for someone who is not on the list, 0 for a friend who is
    // offline and 1 for one who is online. Carol was never added, so she must not look like an
    // offline friend.
    EXPECT_EQ(GetUserOnlineState("carol@localhost"), -1);
    EXPECT_TRUE(window_.saw("InsertBlistNode bob@localhost"));
    std::vector<std::wstring> groups;
    CollectGroupNames(groups);
    EXPECT_NE(std::find(groups.begin(), groups.end(), L"好友"), groups.end());
    EXPECT_EQ(GetBuddyStatusName(FindBuddy("bob@localhost")), L"Available");

    // The status is set on bob's account but read from alice's entry for him, so it has to travel
    // through the server and needs pumping. The closing nullptr ends the variable argument list of
    // status attributes.
    purple_account_set_status(bob_, "away", TRUE, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return GetBuddyStatusName(FindBuddy("bob@localhost")) == L"Away"; }));
    // A friend both ways stays one while offline.
    purple_account_disconnect(bob_);
    EXPECT_TRUE(pumpUntil([&] { return GetUserOnlineState("bob@localhost") == 0; }));
    // Permission to chat follows from the friendship and not from the online state, which has just
    // dropped to 0.
    EXPECT_TRUE(IsUserChatAllowed("bob@localhost"));
}

TEST_F(Messages, AskingAgainForAuthorisationReachesThePartner) {
    alice_ = signOn("alice", "alice-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
    bob_ = signOnPartner("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
    AddBuddyToGroup("好友", "bob@localhost", "", "");
    ASSERT_TRUE(pumpUntil([&] { return window_.requests.size() == 1; }));
    window_.requests.front().deny();
    // A message from bob after his denial: once it reached alice, the
    // server has handled the denial too (one stream keeps its order).
    PurpleConversation* fromBob = purple_conversation_new(PURPLE_CONV_TYPE_IM, bob_, "alice@localhost/talvor");
    // Sending also writes to bob's own conversation, so a non-empty list would prove nothing. The
    // list is cleared first, and the wait then looks for a conversation that belongs to alice's
    // account.
    window_.written.clear();
    ASSERT_TRUE(SendInstantMessage(fromBob, L"after the denial"));
    ASSERT_TRUE(pumpUntil([&] {
        for (PurpleConversation* c : window_.written)
            if (purple_conversation_get_account(c) == alice_) return true;
        return false;
    }));
    QueryBuddyForMenu(FindBuddy("bob@localhost"));
    // Denied requests stay in window_.requests, so the repeated one makes the count 2 and is found
    // at the back.
    EXPECT_TRUE(pumpUntil([&] { return window_.requests.size() == 2; }));
    EXPECT_EQ(window_.requests.back().userUtf8, "alice@localhost");
    // A buddy without a picture and a user nobody knows give the same answer, an empty path.
    EXPECT_TRUE(GetBuddyIconFile("bob@localhost").empty());
    EXPECT_TRUE(GetBuddyIconFile("nobody@localhost").empty());
    QueryBuddyForMenu(nullptr);
}

// A chat window that counts what the core asks of it.
struct CountingChatWindow : IConversationWindow {
    // The counters are compared with minimums, because one change of presence may cause more than
    // one update.
    int portraits = 0, tips = 0, titles = 0;
    void UpdatePortrait() override { ++portraits; }
    void UpdateStatusTip() override { ++tips; }
    void UpdateTitle() override { ++titles; }
};

TEST_F(Messages, ThePartnersPresenceAndAliasReachTheChatWindow) {
    befriend();
    PurpleConversation* chat = OpenImWithUser("bob@localhost", alice_);
    CountingChatWindow window;
    // The conversation's data keeps a plain pointer to an object on this test's stack. It has to
    // be set back to null before the test returns, or a later update would call into a window that
    // no longer exists.
    GetConversationUiData(chat)->chatWindow = &window;
    purple_account_set_status(bob_, "away", TRUE, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return window.tips >= 1; }));
    EXPECT_GE(window.portraits, 1);
    RenameBlistNode(reinterpret_cast<PurpleBlistNode*>(FindBuddy("bob@localhost")), "老王");
    // There is no pumping between the rename and this check: the new alias has to reach the window
    // within the call itself.
    EXPECT_GE(window.titles, 1);
    // The count so far is kept because the away status has already raised it. Only an increase
    // beyond it shows that going offline was reported too.
    const int tips = window.tips;
    purple_account_disconnect(bob_);
    EXPECT_TRUE(pumpUntil([&] { return window.tips > tips; }));
    GetConversationUiData(chat)->chatWindow = nullptr;
}

TEST_F(Messages, GroupsAreMadeOnceAndNamesCutAtTheDollar) {
    alice_ = signOn("alice", "alice-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
    EXPECT_EQ(AddGroup(""), 0);
    // AddGroup answers 0 for an empty name, 1 for a group that is on no account and 2 for one that
    // is. Adding carol to the group is what turns the answer from 1 into 2 here.
    EXPECT_EQ(AddGroup("同事$1"), 1);
    EXPECT_EQ(AddGroup("同事$1"), 1);  // a group without buddies is on no account yet
    AddBuddyToGroup("同事$1", "carol@localhost", "", "");
    EXPECT_EQ(AddGroup("同事$1"), 2);
    // The group is still found by its full name; only the name for display ends before the dollar
    // sign, so "同事$1" shows as "同事".
    EXPECT_EQ(GetGroupDisplayName(purple_find_group("同事$1")), L"同事");
}

TEST_F(Messages, StoredFormAndFormatCrossIntactAndAreLogged) {
    befriend();
    // Effect, colour and face are set explicitly, so the comparisons on the receiving side and in
    // the log cover more than the values a default format would supply by itself.
    ui::CharFormat format = ui::DefaultCharFormat();
    format.effects |= ui::CFE_BOLD;
    format.textColor = 0x0000FF;
    format.faceName = L"微软雅黑";
    // The cases cover markup, escaped characters with both kinds of quotes, a vertical tab with
    // double spaces, and an embedded object with attributes. Each one passes through sending,
    // receiving and logging, and their number is also the number of lines expected in each log.
    const struct {
        const wchar_t* markup;
    } cases[] = {
        {L"你好 <b>bob</b>"},
        {L"a &lt; b &amp;&amp; c &gt; d, \"quoted\" 'single'"},
        {L"two\vlines and  double  spaces"},
        {L"<OBJECT TYPE=\"IMG\" ID=\"pic.png\">[图片]</OBJECT> /微笑"},
    };
    PurpleConversation* own = OpenImWithUser("bob@localhost", alice_);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(window_.saw("PresentConversation bob@localhost"));
    for (const auto& c : cases) {
        const std::wstring stored = BuildMessageXml(c.markup, ui::PackCharFormat(format));
        // Clearing the list in each round makes the wait below count only the message sent in this
        // round.
        window_.written.clear();
        ASSERT_TRUE(SendInstantMessage(own, stored));
        // The chat library writes the sent message back at once.
        ConversationUiData* sent = GetConversationUiData(own);
        EXPECT_EQ(sent->storedMessage, stored);
        EXPECT_EQ(sent->flags, PURPLE_MESSAGE_SEND);
        EXPECT_EQ(sent->senderUtf8, "alice");  // no nickname: the user part, no server or resource
        EXPECT_EQ(sent->timeText.size(), 19u);

        PurpleConversation* received = nullptr;
        // The receiving conversation may be named with alice's resource or without it, so both
        // names are tried. Finding it is not enough: from the second case on it already exists,
        // and it still holds the previous message until it appears in window_.written again.
        ASSERT_TRUE(pumpUntil([&] {
            received = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "alice@localhost/talvor", bob_);
            if (received == nullptr)
                received = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "alice@localhost", bob_);
            return received && std::count(window_.written.begin(), window_.written.end(), received) > 0;
        }));
        ConversationUiData* data = GetConversationUiData(received);
        EXPECT_EQ(data->flags, PURPLE_MESSAGE_RECV);
        // The writer as the user knows them: no server, no resource.
        EXPECT_EQ(data->senderUtf8, "alice");
        std::wstring markup;
        ui::CharFormat got;
        ASSERT_TRUE(ParseMessageXml(data->storedMessage, markup, got))
            << data->senderUtf8 << " " << data->flags << " [" << plat::text::toUtf8(data->storedMessage) << "]";
        // A vertical tab arrives as a carriage return and line feed, so "two\vlines" becomes
        // "two\r\nlines", while everything else must come back unchanged, double spaces included.
        // The expected text is written out for that one case; another case with a vertical tab
        // would need its own.
        EXPECT_EQ(markup, std::wstring(c.markup).find(L'\v') == std::wstring::npos
                              ? std::wstring(c.markup)
                              : std::wstring(L"two\r\nlines and  double  spaces"));
        EXPECT_EQ(got, format);
    }
    EXPECT_TRUE(window_.saw("PresentConversation alice@localhost"));

    // Both sides logged every message, one element a line, mode 0600.
    for (const auto& [account, partner] : {std::pair{"alice@localhost", "bob@localhost"},
                                           std::pair{"bob@localhost", "alice@localhost"}}) {
        const fs::path folder = folder_.path() / "purple" / "logs" / "jabber" / account / partner;
        std::vector<fs::path> files;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        // All the messages of the loop belong to one conversation on each side, so they must share
        // one file instead of starting a new one each time.
        ASSERT_EQ(files.size(), 1u) << folder;
        EXPECT_EQ(files[0].extension(), ".xml");
        struct stat info {};
        ASSERT_EQ(::stat(files[0].c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::ifstream in(files[0]);
        std::string line;
        int lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            // A log line is escaped as a whole, so it is unescaped before it can be parsed as an
            // element. The library returns a newly allocated string, which the caller has to
            // release with g_free.
            char* unescaped = purple_unescape_html(line.c_str());
            TiXmlDocument element;
            plat::xml::parse(element, unescaped, "test");
            g_free(unescaped);
            ASSERT_NE(element.RootElement(), nullptr) << line;
            EXPECT_NE(element.RootElement()->Attribute("buddy"), nullptr);
            EXPECT_EQ(std::string(element.RootElement()->Attribute("date")).size(), 19u);
            // The stored message is the element's text, not a child element, and GetText returns
            // null if the first child is anything but text. That text is then parsed a second time
            // to get markup and format back.
            const char* text = element.RootElement()->GetText();
            ASSERT_NE(text, nullptr) << line;
            std::wstring markup;
            ui::CharFormat got;
            EXPECT_TRUE(ParseMessageXml(plat::text::fromUtf8(text), markup, got)) << text;
            EXPECT_EQ(got, format);
        }
        // Four cases must give four lines in each file. The case with a line break checks this
        // most closely: a raw newline in the log would split it into two lines, and neither would
        // parse.
        EXPECT_EQ(lines, static_cast<int>(std::size(cases))) << files[0];
    }
}

TEST_F(Messages, HistoryListsTheLogOfAPartnerUnderItsTitle) {
    befriend();
    PurpleConversation* own = OpenImWithUser("bob@localhost", alice_);
    // One message is sent first so that there is a log to list.
    ASSERT_TRUE(SendInstantMessage(own, BuildMessageXml(L"hi", ui::PackCharFormat(ui::DefaultCharFormat()))));
    OpenHistoryWindow(alice_, 0, "bob@localhost");
    // The title joins a word for the relation with the user part of the address: 好友 for a buddy
    // and 陌生人 for someone not on the list. Type 1 is a room, whose name is used as given after 圈子.
    EXPECT_EQ(window_.calls.back(), "ShowHistory 好友bob");
    ASSERT_EQ(window_.historyPaths.size(), 1u);
    EXPECT_EQ(fs::path(window_.historyPaths[0]).extension(), ".xml");
    OpenHistoryWindow(alice_, 0, "carol@localhost");
    EXPECT_EQ(window_.calls.back(), "ShowHistory 陌生人carol");
    // A partner without a log still gets a history window, with an empty list of files that
    // replaces bob's.
    EXPECT_TRUE(window_.historyPaths.empty());
    OpenHistoryWindow(alice_, 1, "投资圈");
    EXPECT_EQ(window_.calls.back(), "ShowHistory 圈子投资圈");
    const auto before = window_.calls.size();
    // Without an account or a partner no window opens, which shows as an unchanged number of
    // calls.
    OpenHistoryWindow(nullptr, 0, "bob@localhost");
    OpenHistoryWindow(alice_, 0, "");
    EXPECT_EQ(window_.calls.size(), before);
}

TEST_F(Messages, BuddyListChangesReachTheList) {
    befriend();
    PurpleBuddy* bob = FindBuddy("bob@localhost");
    // Renaming answers 0 when it was done and 1 when another group already has the name.
    EXPECT_EQ(RenameBlistNode(reinterpret_cast<PurpleBlistNode*>(bob), "老王"), 0);
    EXPECT_EQ(GetBuddyLocalAlias(bob), L"老王");
    MoveBuddyToGroup(bob, "同事");
    EXPECT_EQ(GetGroupDisplayName(purple_buddy_get_group(bob)), L"同事");
    // The list node is the first part of a group's structure, which is what makes this cast valid.
    // The same pointer serves both renames, as a refused rename leaves the group as it was.
    auto* colleagues = reinterpret_cast<PurpleBlistNode*>(purple_find_group("同事"));
    EXPECT_EQ(RenameBlistNode(colleagues, "好友"), 1);  // that name is taken
    EXPECT_EQ(RenameBlistNode(colleagues, "伙伴"), 0);
    EXPECT_EQ(GetGroupDisplayName(purple_buddy_get_group(bob)), L"伙伴");
    // The calls recorded so far are dropped so that the removal found below can only come from
    // RemoveBuddy. After that bob is checked by name and no longer through the pointer.
    window_.calls.clear();
    RemoveBuddy(bob);
    EXPECT_FALSE(IsInBuddyList("bob@localhost"));
    EXPECT_TRUE(window_.saw("RemoveBlistNode"));
    RemoveGroup(purple_find_group("伙伴"));
    EXPECT_EQ(purple_find_group("伙伴"), nullptr);
}

// Records the rooms of a room list.
struct RoomCollector : IRoomListReceiver {
    std::vector<std::string> rooms;
    int loaded = 0;
    // A room may have no name, and building a string from a null pointer is undefined, so it is
    // recorded as empty.
    void AddRoom(PurpleRoomlistRoom* room) override { rooms.push_back(room->name ? room->name : ""); }
    void OnRoomListLoaded() override { ++loaded; }
};

TEST_F(Messages, RoomListShowsTheOpenRooms) {
    // This entry is what lets alice found a room. Bob has none, and a room he founds is left again
    // at once, as a later test shows.
    GetAppOptionTable()->entries[L"alice"] = L"SuperAdmin";
    alice_ = signOn("alice", "alice-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
    bob_ = signOnPartner("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
    JoinChatRoom(alice_, "trading", "conference.localhost", "alice");
    // The room has to exist before bob asks for the list, or the list could rightly come back
    // without it.
    ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(alice_, "trading@conference.localhost") != 0; }));

    RoomCollector first, second;
    PurpleRoomlist* slot = nullptr;
    // The slot holds the request in progress and is filled before the call returns. Handing the
    // same slot to the next request is how that one finds the request it replaces.
    FetchRoomList(bob_, &first, &slot);
    ASSERT_NE(slot, nullptr);
    // A new request replaces the first, which hears nothing more.
    FetchRoomList(bob_, &second, &slot);
    ASSERT_TRUE(pumpUntil([&] { return second.loaded == 1; })) << server_->log();
    EXPECT_NE(std::find(second.rooms.begin(), second.rooms.end(), "trading"), second.rooms.end());
    EXPECT_TRUE(first.rooms.empty());
    ReleaseRoomList(&slot);
    EXPECT_EQ(slot, nullptr);

    purple_account_disconnect(bob_);
    FetchRoomList(bob_, &first, &slot);
    // Without a connection no request is started, so the slot released above stays null.
    EXPECT_EQ(slot, nullptr);
}

TEST_F(Messages, NoMessageIsSentWithoutAConnection) {
    alice_ = signOn("alice", "alice-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
    PurpleConversation* conversation = OpenImWithUser("bob@localhost", alice_);
    // The conversation outlives the connection, so sending has to check the connection itself and
    // report failure.
    purple_account_disconnect(alice_);
    EXPECT_FALSE(SendInstantMessage(conversation, L"<message/>"));
    EXPECT_EQ(OpenImWithUser("", alice_), nullptr);
    EXPECT_EQ(OpenImWithUser("bob@localhost", nullptr), nullptr);
}

TEST_F(Messages, ARoomOnlyAnAdministratorMayFoundIsLeftWithANotice) {
    bob_ = signOnPartner("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
    // Joining a room that does not exist founds it on the server. Bob has no administrator entry,
    // so the client shows the notice and leaves the room.
    JoinChatRoom(bob_, "closed", "conference.localhost", "bob");
    ASSERT_TRUE(pumpUntil([&] { return window_.saw("ShowNotice 聊天室不存在，可能已经关闭！"); })) << server_->log();
    EXPECT_TRUE(pumpUntil([&] { return IsRoomJoined(bob_, "closed@conference.localhost") == 0; }));
}

// The room is left after the callback that saw it founded; a core that
// ends first takes that leaving with it: it must not run on the ended
// core's freed conversations.
TEST_F(Messages, AFoundedRoomThatIsStillToBeLeftDiesWithItsCore) {
    bob_ = signOnPartner("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
    JoinChatRoom(bob_, "closed", "conference.localhost", "bob");
    ASSERT_TRUE(pumpUntil([&] { return window_.saw("ShowNotice 聊天室不存在，可能已经关闭！"); })) << server_->log();
    // The core ends directly after the notice was seen, so that the leaving can still be pending
    // at this point.
    ShutdownLibpurple();
    // These turns do not block; they give a leftover callback the chance to run while no core
    // exists. The turns after the new start do the same against a fresh core. There is no value to
    // compare: the test passes if nothing touches freed memory.
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(InitLibpurple(folder_.path() / "purple"));
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST_F(Messages, ChatRoomMembersHearEachOther) {
    // alice may found rooms.
    GetAppOptionTable()->entries[L"alice"] = L"SuperAdmin";
    alice_ = signOn("alice", "alice-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
    bob_ = signOnPartner("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
    EXPECT_EQ(GetConferenceServer(), L"conference.localhost");
    const std::string room = "trading@conference.localhost";
    // Alice has to join first, because the first to join founds the room and bob may not.
    JoinChatRoom(alice_, "trading", "conference.localhost", "alice");
    ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(alice_, room) != 0; })) << server_->log();
    JoinChatRoom(bob_, "trading", "conference.localhost", "bob");
    ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(bob_, room) != 0; })) << server_->log();
    // Both conversations carry the same room name in the same core, and only the account tells
    // alice's view from bob's.
    PurpleConversation* aliceRoom = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, room.c_str(), alice_);
    PurpleConversation* bobRoom = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, room.c_str(), bob_);
    // IsRoomJoined speaks only of bob's own joining. His member list has to show alice as well
    // before her roles can be asked of his conversation.
    ASSERT_TRUE(pumpUntil([&] { return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(bobRoom))) == 2; }));

    EXPECT_EQ(SendChatMessage("大家好 & <welcome>", aliceRoom), 1);
    // The data is tested for null before its flags are read, since the wait may look before
    // anything was written to bob's room.
    ASSERT_TRUE(pumpUntil([&] {
        ConversationUiData* data = GetConversationUiData(bobRoom);
        return data && data->flags == PURPLE_MESSAGE_RECV;
    }));
    EXPECT_EQ(GetConversationUiData(bobRoom)->senderUtf8, "alice");
    // A room message travels as plain text: the ampersand and the angle brackets arrive as typed
    // and are not taken for markup.
    EXPECT_EQ(GetConversationUiData(bobRoom)->storedMessage, L"大家好 & <welcome>");
    EXPECT_TRUE(IsChatRoomFounder(bobRoom, "alice"));
    EXPECT_TRUE(IsChatRoomOperator(bobRoom, "alice"));
    EXPECT_FALSE(IsChatRoomFounder(bobRoom, "bob"));
    EXPECT_FALSE(IsChatRoomOperator(bobRoom, "bob"));
    EXPECT_FALSE(IsChatRoomOperator(nullptr, "bob"));
    EXPECT_EQ(SendChatMessage("x", nullptr), 0);
    EXPECT_EQ(IsRoomJoined(alice_, "elsewhere@conference.localhost"), 0);

    // Leaving takes the conversation down; the others see the member go.
    LeaveChatRoom(aliceRoom);
    // For alice the leaving takes effect within the call, while bob learns of it from the server
    // and has to be pumped for.
    EXPECT_EQ(IsRoomJoined(alice_, room), 0);
    EXPECT_TRUE(pumpUntil([&] { return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(bobRoom))) == 1; }));
}

TEST_F(Messages, AFilesBytesBecomeTheBuddysPicture) {
    befriend();
    // The length 8 counts the signature's bytes: one for \x89, three for PNG, and one each for \r,
    // \n, \x1a and \n. What follows is no real image, so the test also shows that the bytes are
    // kept without being decoded.
    const fs::path picture = folder_.write("logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "picture bytes");
    SendFileDataToUser(folder_.path() / "missing.png", "bob@localhost");
    EXPECT_TRUE(GetBuddyIconFile("bob@localhost").empty());
    SendFileDataToUser(picture, "bob@localhost");
    // The picture is there without any pumping, so it is stored locally within the call.
    const fs::path icon = GetBuddyIconFile("bob@localhost");
    ASSERT_FALSE(icon.empty());
    std::ifstream in(icon, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, std::string("\x89PNG\r\n\x1a\n", 8) + "picture bytes");
}

TEST_F(Messages, TheFounderKicksAndBansMembers) {
    GetAppOptionTable()->entries[L"alice"] = L"SuperAdmin";
    alice_ = signOn("alice", "alice-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(alice_); })) << server_->log();
    bob_ = signOnPartner("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob_); })) << server_->log();
    const std::string room = "desk@conference.localhost";
    JoinChatRoom(alice_, "desk", "conference.localhost", "alice");
    ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(alice_, room) != 0; })) << server_->log();
    JoinChatRoom(bob_, "desk", "conference.localhost", "bob");
    ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(bob_, room) != 0; })) << server_->log();
    PurpleConversation* aliceRoom = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, room.c_str(), alice_);
    ASSERT_TRUE(pumpUntil([&] { return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(aliceRoom))) == 2; }));

    std::vector<std::string> members;
    bool membersCame = false;
    // The callback writes to local variables by reference, so the test has to wait for it before
    // they go out of scope.
    RequestRoomMembers(room, [&](const std::vector<std::string>& ids) { members = ids, membersCame = true; });
    ASSERT_TRUE(pumpUntil([&] { return membersCame; }));
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{room + "/alice", room + "/bob"}));

    EXPECT_EQ(AddToBlackList("", "carol"), 0);
    EXPECT_EQ(AddToBlackList(room, ""), 0);
    EXPECT_EQ(RemoveFromBlackList("", "carol"), 0);
    // Only the user part is given and the list returns carol@localhost, so the domain is added on
    // the way. Carol is not in the room, which does not prevent a ban.
    EXPECT_EQ(AddToBlackList(room, "carol"), 1);
    // Replies come in order: once this list came, the ban above was done.
    std::vector<std::string> banned{"stale"};
    bool listed = false;
    RequestBlackList(room, [&](const std::vector<std::string>& ids) { banned = ids, listed = true; });
    ASSERT_TRUE(pumpUntil([&] { return listed; })) << server_->log();
    EXPECT_EQ(banned, std::vector<std::string>{"carol@localhost"});
    EXPECT_EQ(RemoveFromBlackList(room, "carol"), 1);
    // The flag is reset before each new request; left true, it would end the wait before the
    // answer came.
    listed = false;
    RequestBlackList(room, [&](const std::vector<std::string>& ids) { banned = ids, listed = true; });
    ASSERT_TRUE(pumpUntil([&] { return listed; })) << server_->log();
    EXPECT_TRUE(banned.empty());

    KickFromRoom(room, "bob@localhost");
    EXPECT_TRUE(pumpUntil([&] { return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(aliceRoom))) == 1; }));
    // A banned member cannot come back.
    EXPECT_EQ(AddToBlackList(room, "bob"), 1);
    listed = false;
    RequestBlackList(room, [&](const std::vector<std::string>& ids) { banned = ids, listed = true; });
    ASSERT_TRUE(pumpUntil([&] { return listed; }));
    EXPECT_EQ(banned, std::vector<std::string>{"bob@localhost"});

    // No room of the account, or no connection: nothing is sent, so no
    // completion can ever come.
    bool answered = false;
    RequestRoomMembers("elsewhere@conference.localhost", [&](const std::vector<std::string>&) { answered = true; });
    purple_account_disconnect(bob_);
    purple_account_disconnect(alice_);
    RequestBlackList(room, [&](const std::vector<std::string>&) { answered = true; });
    RequestRoomMembers(room, [&](const std::vector<std::string>&) { answered = true; });
    // The answer 1 tells only that room and user were given. It is the same here without a
    // connection, so it does not prove that a ban took place.
    EXPECT_EQ(AddToBlackList(room, "carol"), 1);
    KickFromRoom(room, "bob");
    pumpUntil([] { return true; });
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace imtest
