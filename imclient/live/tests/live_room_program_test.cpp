// A live room as the terminal opens it: the terminal stand-in (a real
// process) hands the room's page request to the real browser program, whose
// room view reports to the room window; the page's own requests then reach
// the room's operations. The room window's title bar is photographed.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <purple.h>

#include "http_server.h"
#include "live_room_doubles.h"
#include "purple/conversation_services.h"
#include "system/system.h"
#include "testkit/support/processes.h"
#include "ui/live_room_hooks.h"

namespace liveroom_test {
namespace {

namespace fs = std::filesystem;

class LiveRoomProgram : public LiveRoomTest {
protected:
    void SetUp() override {
        LiveRoomTest::SetUp();
        const fs::path home = plat::sys::programFolder();
        fs::create_directories(home / "sys");
        // No debugging port: several browser programs may run at once.
        std::ofstream(home / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n";
        ASSERT_TRUE(server_.start());
        GetAppOptionTable()->entries[L"ChatBoxUrl"] = plat::text::fromUtf8(server_.baseUrl() + "/live/");
        record_ = folder_.path() / "standin.txt";
        ASSERT_TRUE(standIn_.start({(testkit::testBinFolder() / "im-terminal-standin").string(), record_.string(), "-"}));
        ASSERT_TRUE(imtest::pumpUntil([&] { return recorded("standin ").size() == 1; }));
        standInWindow_ = plat::handleFromString(recorded("standin ")[0]);
        ASSERT_NE(standInWindow_, 0u);
        SetLiveRoomTerminal(standInWindow_);
    }
    void TearDown() override {
        CTalvorConversations::DestroyAllRooms();
        if (standIn_.running()) {
            standIn_.terminate();
            if (!standIn_.wait(std::chrono::seconds(20))) standIn_.kill(), standIn_.wait();
        }
        LiveRoomTest::TearDown();
    }
    // The texts after `prefix` of the record's lines that start with it.
    std::vector<std::string> recorded(const std::string& prefix) const {
        return RecordedLines(record_, prefix);
    }
    bool called(const std::string& call) const {
        return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
    }

    imtest::TempFolder folder_;
    testkit::HttpServer server_;
    plat::sys::Process standIn_;
    fs::path record_;
    plat::Handle standInWindow_ = 0;
};

TEST_F(LiveRoomProgram, RoomRequestOpensThePageAndItsRequestsReachTheRoom) {
    GetAppOptionTable()->entries[L"ServiceTelephone"] = L"400-820-6688";
    InstallLiveRooms();
    const RoomRequest request{L"expert 王", L"viewer", L"1", L"100", L"", L"", L"", L"", L""};
    GetLiveRoomHooks().createFromRequest(request);
    CQvLive* room = CTalvorConversations::FindRoom(L"expert 王");
    ASSERT_NE(room, nullptr);
    CLiveDlg& dlg = *room->roomWindow;

    // The terminal got the page request with the room window as context.
    ASSERT_TRUE(imtest::pumpUntil([&] { return recorded("copydata 17 ").size() == 1; }));
    const std::string expected = std::to_string(dlg.handle()) + "#" + server_.baseUrl() +
                                 "/live/ChatBoxes/user.html?name=expert+%E7%8E%8B&username=viewer&permissions=100";
    EXPECT_EQ(recorded("copydata 17 ")[0], expected);

    // The browser program's view reports ready; its page, once loaded,
    // announces itself through the room's operations.
    ASSERT_TRUE(imtest::pumpUntil([&] { return !dlg.firstReady() && dlg.link().browserWindow() != 0; },
                                  std::chrono::seconds(60)))
        << "the room view did not report";
    ASSERT_TRUE(imtest::pumpUntil([&] { return called("InitializeCompleted"); }, std::chrono::seconds(60)))
        << "the room page did not ask to join";

    // What the client tells the page reaches the view.
    EXPECT_EQ(dlg.link().SendToPage(R"({"id":143,"param":["128"]})"), 0);

    dlg.dispatch(plat::WM_SIZE, plat::SIZE_RESTORED, plat::sizeToLParam(dlg.clientRect().width(), dlg.clientRect().height()));
    plat::Image shot = dlg.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.copy(plat::Rect{0, 0, shot.width(), CRoomBase::kTitleHeight})
                    .save(fs::path(IMCLIENT_SHOT_DIR) / "imclient_room_window.png"));

    // Closing the room closes its view; the browser program stays with the
    // terminal.
    const plat::Handle view = dlg.link().browserWindow();
    dlg.dispatch(plat::WM_CLOSE);
    EXPECT_EQ(CTalvorConversations::FindRoom(L"expert 王"), nullptr);
    EXPECT_TRUE(imtest::pumpUntil([&] { return !plat::isWindow(view); }, std::chrono::seconds(20)));
}

}  // namespace
}  // namespace liveroom_test

namespace liveroom_test {
namespace {

// A room and its chat on a real XMPP server: the group chat of the room's
// name is handed to the room, which is then entered; when the chat goes,
// the room goes with it.
class LiveRoomChat : public imtest::PurpleSession {
protected:
    void SetUp() override {
        rooms_.install();
        imtest::PurpleSession::SetUp();
    }
    void TearDown() override {
        rooms_.restore();
        imtest::PurpleSession::TearDown();
    }
    LiveRoomEnvironment rooms_;
    RecordingRoomView view_;
};

TEST_F(LiveRoomChat, TheRoomsGroupChatEntersAndEndsTheRoom) {
    PurpleAccount* account = signOn("bob", "bob-cookie");
    ASSERT_TRUE(imtest::pumpUntil([&] { return connected(account); })) << server_->log();
    InstallLiveRooms();
    CQvLive* room = rooms_.openRoom(view_, L"Alice");
    ASSERT_NE(room, nullptr);
    view_.packets.clear();

    // Another group chat is no room's. Nobody made "other", so bob's join
    // founds it: he may found rooms, or the client leaves a room its join
    // made (the closed-room check) as soon as the loop is idle, and the
    // chat is gone before the test is done with it.
    GetAppOptionTable()->entries[L"bob"] = L"SuperAdmin";
    const auto joined = [&](const char* room) {
        JoinChatRoom(account, room, "conference.localhost", "bob");
        const std::string name = std::string(room) + "@conference.localhost";
        PurpleConversation* chat = nullptr;
        EXPECT_TRUE(imtest::pumpUntil([&] {
            chat = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, name.c_str(), account);
            return chat != nullptr;
        })) << room << "\n" << server_->log();
        return chat;
    };
    ASSERT_NE(joined("other"), nullptr);
    PurpleConversation* chat = joined("alice");
    ASSERT_NE(chat, nullptr);
    const LiveRoomHooks& hooks = GetLiveRoomHooks();
    EXPECT_FALSE(hooks.attachToRoom(
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, "other@conference.localhost", account)));
    ASSERT_TRUE(hooks.attachToRoom(chat));
    EXPECT_EQ(room->conversation, chat);
    EXPECT_EQ(room->entered, 1);
    EXPECT_EQ(PageIdsOf(view_), (std::vector<int>{141, 125}));

    // Closing the entered room leaves its chat, and the room ends with it.
    room->roomWindow->dispatch(plat::WM_CLOSE);
    EXPECT_EQ(CTalvorConversations::FindRoom(L"alice"), nullptr);
    EXPECT_EQ(purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, "alice@conference.localhost", account),
              nullptr);

    // A room whose chat is destroyed from elsewhere ends too.
    room = rooms_.openRoom(view_, L"other");
    ASSERT_NE(room, nullptr);
    PurpleConversation* other =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, "other@conference.localhost", account);
    ASSERT_TRUE(hooks.attachToRoom(other));
    purple_conversation_destroy(other);
    EXPECT_EQ(CTalvorConversations::FindRoom(L"other"), nullptr);
}

}  // namespace
}  // namespace liveroom_test
