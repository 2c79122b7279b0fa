// The room operations and the rooms' chat events: requests of a page reach
// the client's chat, web services and pictures, and what happens in the
// room reaches the pages. On a real XMPP server (our module makes the
// experts' rooms) with the rooms' web services of testkit; the pages are
// recording views.
#include "live/live_operations.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <purple.h>

#include "core/foundation.h"
#include "core/skin_texts.h"
#include "http_server.h"
#include "live/room_html.h"
#include "live_room_doubles.h"
#include "live_web_routes.h"
#include "net/cookie_manager.h"
#include "purple/account_services.h"
#include "purple/conversation_services.h"
#include "purple/live_messages.h"
#include "purple/room_moderation.h"
#include "purple/talvor_account.h"
#include "ui/capture_window.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/live_room_hooks.h"
#include "ui/message_box.h"
#include "ui/profile_dialog.h"
#include "ui/window.h"

namespace liveops_test {
namespace {

using liveroom_test::LiveRoomEnvironment;
using liveroom_test::PageIdsOf;
using liveroom_test::RecordingRoomView;

std::wstring pageText(const std::string& packet, unsigned index) {
    CRoomMessage message;
    message.ParseMessage(packet);
    return plat::text::fromGbk(message.GetParamText(index));
}

int pageId(const std::string& packet) {
    CRoomMessage message;
    message.ParseMessage(packet);
    int id = -1;
    return message.GetMessageId(id) ? id : -1;
}

// The packets of one page id, in order.
std::vector<std::string> packetsOf(const RecordingRoomView& view, int id) {
    std::vector<std::string> out;
    for (const auto& p : view.packets)
        if (pageId(p) == id) out.push_back(p);
    return out;
}

const std::wstring kLiveGuardNotice = L"你还没有进入直播室，不能进行操作";

// The main window of a session that hands the client's group chats to
// their rooms, as the real one does when a conversation is made (the
// partner account is another client's).
class RoomAttachingWindow : public imtest::RecordingMainWindow {
public:
    void AttachConversationToLiveRoom(PurpleConversation* conversation) override {
        if (purple_conversation_get_account(conversation) != GetCurrentAccount()) return;
        if (GetLiveRoomHooks().attachToRoom) GetLiveRoomHooks().attachToRoom(conversation);
    }
};

// Process-wide pieces these tests set: the data folder, the sign-in
// cookie, the dialog answerers, the rooms' operations and conversion.
class LiveOpsEnvironment {
public:
    void install(const std::filesystem::path& data) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldData_ = old;
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes.push_back(plat::text::toUtf8(info.caption + L"|" + info.text));
            return plat::IDOK;
        });
        plat::desktop::setUrlOpener([this](const std::wstring& url) {
            opened.push_back(plat::text::toUtf8(url));
            return true;
        });
        InstallLiveOperations();
        // The skin's texts (the room's message box caption).
        static const bool texts = [] {
            const char* bin = std::getenv("TALVOR_TEST_BIN");
            return bin && ui::LoadSkinTexts(L"texts.xml", std::filesystem::path(bin) / "pixmaps") > 0;
        }();
        (void)texts;
    }
    void restore() {
        SetLiveRoomEvents(nullptr);
        SetRoomHtmlConverter({});
        GetCookieManager().SetCookieLine("");
        plat::setMessageBoxAnswerer(nullptr);
        plat::setFileChooserAnswerer(nullptr);
        plat::desktop::setUrlOpener(nullptr);
        if (oldData_) ::setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    std::vector<std::string> boxes;
    std::vector<std::string> opened;

private:
    std::optional<std::string> oldData_;
};

class LiveOps : public imtest::PurpleSession {
protected:
    void SetUp() override {
        rooms_.install();
        imtest::PurpleSession::SetUp();
        SetMainWindowServices(&attaching_);
        InstallLiveRooms();
        ops_.install(folder_.path() / "data");
        routes_.install(web_);
        userData_.install(web_);
        ASSERT_TRUE(web_.start());
        for (const wchar_t* option : {L"LiveRoomServer", L"MicroBlogServer", L"UserDataServer"})
            GetAppOptionTable()->entries[option] = plat::text::fromUtf8(web_.baseUrl());
    }
    void TearDown() override {
        rooms_.restore();
        ops_.restore();
        web_.stop();
        imtest::PurpleSession::TearDown();
        CTalvorAccount::Instance().SetLoginInfo(L"", L"");
    }

    PurpleAccount* signOnPair(const std::string& first, const std::string& partner, PurpleAccount*& other) {
        PurpleAccount* account = signOn(first, first + "-cookie");
        EXPECT_TRUE(imtest::pumpUntil([&] { return connected(account); })) << server_->log();
        other = signOnPartner(partner, partner + "-cookie");
        EXPECT_TRUE(imtest::pumpUntil([&] { return connected(other); })) << server_->log();
        return account;
    }
    PurpleConversation* join(PurpleAccount* account, const std::string& nick) {
        JoinChatRoom(account, "alice", "conference.localhost", nick);
        PurpleConversation* chat = nullptr;
        imtest::pumpUntil([&] {
            chat = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, kRoom, account);
            return chat != nullptr;
        });
        return chat;
    }
    static unsigned members(PurpleConversation* chat) {
        return g_list_length(purple_conv_chat_get_users(PURPLE_CONV_CHAT(chat)));
    }
    // Waits until a page message `id` arrives whose first text is `text`.
    bool waitForPage(int id, const std::wstring& text, unsigned index = 0) {
        return imtest::pumpUntil([&] {
            for (const auto& p : packetsOf(view_, id))
                if (pageText(p, index) == text) return true;
            return false;
        });
    }

    static constexpr const char* kRoom = "alice@conference.localhost";
    RoomAttachingWindow attaching_;
    LiveRoomEnvironment rooms_;
    LiveOpsEnvironment ops_;
    RecordingRoomView view_;
    testkit::HttpServer web_;
    testkit::LiveWebRoutes routes_;
    testkit::ImWebRoutes userData_;
};

TEST_F(LiveOps, TheExpertsMessagesReachTheAudiencesPage) {
    PurpleAccount* alice = nullptr;
    PurpleAccount* bob = signOnPair("bob", "alice", alice);
    // The expert enters the room the server made for him: his join made
    // nothing, so it is no closed room.
    PurpleConversation* expert = join(alice, "alice");
    ASSERT_NE(expert, nullptr) << server_->log();
    // A share list before the audience comes stays in the room's history;
    // the plain message after it tells that the server has both.
    ASSERT_EQ(SendLiveShareList(7, expert, "600036", "1"), 1);
    ASSERT_EQ(SendChatMessage("history", expert), 1);
    ASSERT_TRUE(imtest::pumpUntil([&] {
        ConversationUiData* data = GetConversationUiData(expert);
        return data && data->storedMessage == L"history";
    }));

    CQvLive* room = rooms_.openRoom(view_, L"alice", L"1", L"100");
    ASSERT_NE(room, nullptr);
    view_.packets.clear();
    // Not entered yet: the guard's notice, nothing sent.
    room->operations->SendQuestion(L"早");
    ASSERT_EQ(packetsOf(view_, 132).size(), 1u);
    EXPECT_EQ(pageText(packetsOf(view_, 132)[0], 2), kLiveGuardNotice);

    // The page has loaded: the client joins the room's chat and the room
    // is entered; the expert is there, and the delayed share list is
    // replayed in its history mode.
    room->operations->InitializeCompleted();
    ASSERT_TRUE(imtest::pumpUntil([&] { return room->entered == 1 && room->conversation != nullptr; }))
        << server_->log();
    ASSERT_TRUE(imtest::pumpUntil([&] { return !packetsOf(view_, 135).empty(); }));
    ASSERT_TRUE(waitForPage(125, L"3", 3));
    EXPECT_EQ(pageText(packetsOf(view_, 125).back(), 1), L"600036");
    EXPECT_FALSE(attaching_.saw("ShowNotice 聊天室不存在"));
    // The history's plain message is not shown again.
    for (const auto& p : packetsOf(view_, 132)) EXPECT_NE(pageText(p, 2), L"history");

    view_.packets.clear();
    ASSERT_EQ(SendLiveMessage(expert, "现在开始聊天！"), 1);
    ASSERT_TRUE(imtest::pumpUntil([&] { return !packetsOf(view_, 129).empty(); }));
    const auto ids = PageIdsOf(view_);
    const auto started = std::find(ids.begin(), ids.end(), 100);
    ASSERT_NE(started, ids.end());
    EXPECT_EQ(*(started + 1), 129);

    // A question from the page comes back to it with the asker; the
    // expert's answer follows, not delayed.
    room->operations->SendQuestion(L"600036 能买吗？");
    ASSERT_TRUE(waitForPage(133, L"bob"));
    EXPECT_EQ(pageText(packetsOf(view_, 133).back(), 1), L"600036&nbsp;能买吗？");
    // A question that names another asker is shown under its sender.
    ASSERT_EQ(SendLiveQuestion(expert, "carol@localhost", "谁问的"), 1);
    ASSERT_TRUE(waitForPage(133, L"谁问的", 1));
    EXPECT_EQ(pageText(packetsOf(view_, 133).back(), 0), L"alice");
    ASSERT_EQ(SendLiveAnswer(expert, "可以 看多"), 1);
    ASSERT_TRUE(waitForPage(134, L"可以&nbsp;看多"));
    EXPECT_NE(packetsOf(view_, 134).back().find("false"), std::string::npos);

    // Only the room's expert may speak as the expert: the server refuses
    // the audience's expert message, so the public message after it is
    // the next thing the page hears.
    ASSERT_EQ(SendLiveMessage(room->conversation, "冒充"), 1);
    room->operations->SendPublicMessage(L"<font>大家好 &lt;b&gt;</font>");
    ASSERT_TRUE(waitForPage(132, L"<font>大家好 &lt;b&gt;</font>", 2));
    for (const auto& p : packetsOf(view_, 129)) EXPECT_EQ(p.find("冒充"), std::string::npos);

    // The expert kicks the audience member: the notice, and the room ends.
    PurpleConnection* connection = purple_account_get_connection(alice);
    const std::string kick =
        "<iq type='set' id='kick1' to='alice@conference.localhost'><query "
        "xmlns='http://jabber.org/protocol/muc#admin'><item nick='bob' role='none'/></query></iq>";
    PURPLE_PLUGIN_PROTOCOL_INFO(purple_connection_get_prpl(connection))
        ->send_raw(connection, kick.c_str(), static_cast<int>(kick.size()));
    ASSERT_TRUE(imtest::pumpUntil([&] { return attaching_.saw("ShowNotice 您已被踢出[alice]的聊天室!"); }));
    EXPECT_TRUE(imtest::pumpUntil([&] { return CTalvorConversations::FindRoom(L"alice") == nullptr; }));
    (void)bob;
}

TEST_F(LiveOps, TheExpertsRequestsReachTheRoomAndItsServices) {
    PurpleAccount* bob = nullptr;
    PurpleAccount* alice = signOnPair("alice", "bob", bob);
    GetCookieManager().SetCookies("state-alice", "snap-alice");
    routes_.setAudience("alice", "37");
    CQvLive* room = rooms_.openRoom(view_, L"alice", L"1", L"1");
    ASSERT_NE(room, nullptr);
    room->operations->InitializeCompleted();
    ASSERT_TRUE(imtest::pumpUntil([&] { return room->entered == 1 && room->conversation != nullptr; }))
        << server_->log();
    PurpleConversation* audience = join(bob, "bob");
    ASSERT_NE(audience, nullptr);
    ASSERT_TRUE(imtest::pumpUntil([&] { return members(room->conversation) == 2; }));
    view_.packets.clear();

    // The broadcast switch: the page hears its own start, and the web
    // service is told, without the sign-in cookie.
    room->operations->StartLive();
    EXPECT_EQ(room->chatStarted, 1);
    ASSERT_TRUE(imtest::pumpUntil([&] { return !packetsOf(view_, 129).empty(); }));
    EXPECT_EQ(PageIdsOf(view_).front(), 100);
    ASSERT_TRUE(imtest::pumpUntil([&] { return !routes_.requests().empty(); }));
    const testkit::ImWebRequest told = routes_.requests().front();
    EXPECT_EQ(told.path, testkit::LiveWebRoutes::kInterface);
    EXPECT_EQ(told.query.at("use"), "1");
    EXPECT_EQ(told.query.at("room"), "alice");
    EXPECT_TRUE(told.cookie.empty());

    // Stock figures and formulas go round the room.
    room->operations->SwitchStockFigures(L"600036", L"7", L"0");
    room->operations->SwitchFormula(L"MACD");
    ASSERT_TRUE(waitForPage(151, L"MACD"));
    ASSERT_TRUE(waitForPage(125, L"600036", 1));
    EXPECT_EQ(pageText(packetsOf(view_, 125).back(), 2), L"7");

    // Black list: the server keeps the outcast; no notice without the
    // window.
    room->operations->AddBlackList(L"carol");
    std::vector<std::string> banned;
    bool listed = false;
    RequestBlackList(kRoom, [&](const std::vector<std::string>& ids) { banned = ids, listed = true; });
    ASSERT_TRUE(imtest::pumpUntil([&] { return listed; }));
    EXPECT_EQ(banned, std::vector<std::string>{"carol@localhost"});
    EXPECT_TRUE(packetsOf(view_, 132).empty());
    EXPECT_EQ(RemoveFromBlackList(kRoom, "carol"), 1);
    listed = false;
    RequestBlackList(kRoom, [&](const std::vector<std::string>& ids) { banned = ids, listed = true; });
    ASSERT_TRUE(imtest::pumpUntil([&] { return listed; }));
    EXPECT_TRUE(banned.empty());

    // Kick: the member is gone from the room.
    room->operations->DoKick(L"bob");
    EXPECT_TRUE(imtest::pumpUntil([&] { return members(room->conversation) == 1; }));

    // The audience count and following the expert, with the cookie.
    room->operations->GetAudienceNumber();
    ASSERT_TRUE(waitForPage(143, L"37"));
    room->operations->DoAddAttention();
    ASSERT_TRUE(imtest::pumpUntil([&] { return !ops_.boxes.empty(); })) << [&] {
        std::string seen;
        for (const auto& r : routes_.requests()) seen += r.path + " " + r.cookie + "\n";
        return seen;
    }();
    EXPECT_EQ(ops_.boxes.back(), "聊天室|添加关注成功。\r\n");
    EXPECT_EQ(routes_.followed("alice"), std::set<std::string>{"alice"});
    room->operations->DoAddAttention();
    ASSERT_TRUE(imtest::pumpUntil([&] { return ops_.boxes.size() == 2; }));
    EXPECT_EQ(ops_.boxes.back(), "聊天室|您已经关注了该用户");

    // Links open only as web addresses.
    for (const wchar_t* url : {L"file:///etc/passwd", L"javascript:alert(1)", L"www.x.cn", L"https://x.cn/a?b=1"})
        room->operations->DoGoURL(url);
    EXPECT_EQ(ops_.opened, std::vector<std::string>{"https://x.cn/a?b=1"});

    room->operations->EndLive();
    EXPECT_EQ(room->chatStarted, 0);
    ASSERT_TRUE(imtest::pumpUntil([&] { return !packetsOf(view_, 101).empty(); }));
    ASSERT_TRUE(imtest::pumpUntil([&] {
        const auto all = routes_.requests();
        return std::count_if(all.begin(), all.end(), [](const testkit::ImWebRequest& r) {
                   return r.path == testkit::LiveWebRoutes::kInterface && r.query.at("use") == "0";
               }) == 1;
    }));

    // The expert's picture: its address from the user data, the file from
    // there, the downloaded file to the page.
    userData_.addFile("lo/logo.png", "png-bytes");
    userData_.addUserData("alice", "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><logourl>" + web_.baseUrl() +
                                       "/im/files/lo/logo.png</logourl></user>");
    room->operations->GetExpertIcon();
    ASSERT_TRUE(imtest::pumpUntil([&] { return !packetsOf(view_, 144).empty(); }));
    const std::filesystem::path logo = pageText(packetsOf(view_, 144).back(), 0);
    EXPECT_EQ(logo.filename(), "logo.png");
    std::ifstream logoFile(logo, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(logoFile), {}), "png-bytes");

    // The connection goes: the page hears it once, and the room is no
    // longer entered.
    view_.packets.clear();
    purple_account_disconnect(alice);
    ASSERT_TRUE(waitForPage(132, L"您的状态已转为脱机,请关闭直播室后尝试重新打开", 2));
    EXPECT_EQ(room->entered, 0);
    EXPECT_EQ(packetsOf(view_, 132).size(), 1u);
}

TEST_F(LiveOps, PicturesToSendAreChosenByTheUserAndLimitedInSize) {
    PurpleAccount* bob = nullptr;
    PurpleAccount* alice = signOnPair("alice", "bob", bob);
    CQvLive* room = rooms_.openRoom(view_, L"alice", L"1", L"1");
    ASSERT_NE(room, nullptr);
    view_.packets.clear();

    plat::Image picture(16, 12);
    picture.fill(plat::rgb(200, 40, 40));
    const auto chosen = folder_.path() / "chosen.PNG";
    ASSERT_TRUE(picture.save(chosen));
    const auto large = folder_.write("large.png", std::string(1048577, 'x'));
    const auto notPicture = folder_.write("notes.png", "not a picture");
    std::filesystem::path answer;
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo&) {
        return std::vector<std::filesystem::path>{answer};
    });

    // The page's path is never read: the user's choice is what is sent.
    answer = chosen;
    room->operations->SelectImageFile(L"/etc/passwd");
    ASSERT_TRUE(imtest::pumpUntil([&] { return !packetsOf(view_, 130).empty(); }));
    const std::string sent = packetsOf(view_, 130).back();
    const std::wstring name = pageText(sent, 0);
    EXPECT_EQ(name, GetFileMd5(chosen) + L".png");
    const std::filesystem::path copy = pageText(sent, 1);
    EXPECT_EQ(copy, GetTempFolder() / name);
    EXPECT_TRUE(std::filesystem::is_regular_file(copy));

    // Too large: the box, nothing for the page; not a picture: ignored.
    auto refusals = [] {
        int count = 0;
        for (CGeneralMessageBox* box : OpenModelessMessageBoxes())
            count += box->Caption() == L"发送失败" && box->Text() == L"发送图片大小不能超过1M, 请重新再试!";
        return count;
    };
    const int before = refusals();
    answer = large;
    room->operations->SelectImageFile(L"");
    ASSERT_TRUE(imtest::pumpUntil([&] { return refusals() == before + 1; }));
    answer = notPicture;
    room->operations->SelectImageFile(L"");
    answer = chosen;
    room->operations->SelectImageFile(L"");
    ASSERT_TRUE(imtest::pumpUntil([&] { return packetsOf(view_, 130).size() == 2; }));
    EXPECT_EQ(refusals(), before + 1);
    for (CGeneralMessageBox* box : OpenModelessMessageBoxes()) box->dispatch(plat::WM_CLOSE);
    (void)alice;
}

// A window that counts its paints (the capture's repaint of the shown
// windows).
class LiveOpsPaintCounter : public plat::Window {
public:
    ~LiveOpsPaintCounter() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT) ++paints;
        return plat::Window::handleMessage(m);
    }
    int paints = 0;
};

TEST_F(LiveOps, TheOwnProfileBelongsToTheRoomAndTheCaptureWaitsForFreshWindows) {
    PurpleAccount* bob = nullptr;
    PurpleAccount* alice = signOnPair("alice", "bob", bob);
    userData_.addUserData("alice", "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><nickname>alice</nickname></user>");
    CQvLive* room = rooms_.openRoom(view_, L"alice", L"1", L"1");
    ASSERT_NE(room, nullptr);
    room->operations->InitializeCompleted();
    ASSERT_TRUE(imtest::pumpUntil([&] { return room->entered == 1 && room->conversation != nullptr; }))
        << server_->log();
    auto* live = dynamic_cast<CLive*>(room->operations.get());
    ASSERT_NE(live, nullptr);

    // The own profile: one window of this room, loaded with the user's
    // information; shown again it is the same window.
    live->ShowProfile(L"alice");
    auto* profile = dynamic_cast<CModifyUserInfoDlg*>(live->profileWindow());
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->isVisible());
    EXPECT_EQ(profile->UserName(), L"alice");
    ASSERT_TRUE(imtest::pumpUntil([&] {
        for (const auto& r : userData_.requests())
            if (r.path == testkit::ImWebRoutes::kUserData && r.query.count("username") && r.query.at("username") == "alice")
                return true;
        return false;
    }));
    const plat::Handle first = profile->handle();
    live->ShowProfile(L"alice");
    EXPECT_EQ(live->profileWindow()->handle(), first);
    // Hidden by the user: the next request makes it anew.
    live->profileWindow()->hide();
    live->ShowProfile(L"alice");
    ASSERT_NE(live->profileWindow(), nullptr);
    const plat::Handle second = live->profileWindow()->handle();
    EXPECT_NE(second, first);
    EXPECT_EQ(plat::Window::fromHandle(first), nullptr);
    EXPECT_TRUE(live->profileWindow()->isVisible());

    // The capture: shown windows paint at once, a minimised one does not,
    // and the capture window opens only after the wait.
    LiveOpsPaintCounter shown, minimised;
    ASSERT_TRUE(shown.create(nullptr, plat::Rect::fromSize(40, 40, 120, 80), plat::ws::Frameless | plat::ws::Visible));
    ASSERT_TRUE(minimised.create(nullptr, plat::Rect::fromSize(60, 60, 120, 80), plat::ws::Frameless | plat::ws::Visible));
    minimised.show(plat::ShowCommand::Minimize);
    ASSERT_TRUE(imtest::pumpUntil([&] { return shown.paints > 0 && minimised.isMinimized(); }));
    const int shownBefore = shown.paints, minimisedBefore = minimised.paints;
    ui::CCatchScreenDlg& capture = ui::GetCatchScreenDlg();
    const auto asked = std::chrono::steady_clock::now();
    live->DoCaptureScreen();
    EXPECT_GT(shown.paints, shownBefore);
    EXPECT_EQ(minimised.paints, minimisedBefore);
    EXPECT_TRUE(live->captureWaiting());
    EXPECT_FALSE(capture.exists() && capture.isVisible());
    ASSERT_TRUE(imtest::pumpUntil([&] { return capture.exists() && capture.isVisible(); }));
    // A timer of the settle time, which never fires early by more than its
    // coarse slack.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(ui::kCaptureSettleMs * 9 / 10));
    EXPECT_FALSE(live->captureWaiting());
    capture.Cancel();

    // The room's end takes its profile window along.
    room->Destroy();
    EXPECT_EQ(plat::Window::fromHandle(second), nullptr);
    (void)alice;
}

TEST_F(LiveOps, GuardedRequestsOfARoomNotEnteredOnlyShowTheNotice) {
    CQvLive* room = rooms_.openRoom(view_, L"expert9", L"1", L"1");
    ASSERT_NE(room, nullptr);
    view_.packets.clear();
    ILive& live = *room->operations;
    const struct {
        const char* name;
        std::function<void()> call;
        bool notice;
    } cases[] = {
        {"StartLive", [&] { live.StartLive(); }, true},
        {"SendExpertMessage", [&] { live.SendExpertMessage(L"<font>x</font>"); }, true},
        {"SendAnswer empty", [&] { live.SendAnswer(L""); }, true},
        {"DoKick", [&] { live.DoKick(L"bob"); }, true},
        {"AddBlackList", [&] { live.AddBlackList(L"bob"); }, true},
        {"DoGoURL", [&] { live.DoGoURL(L"http://x.cn"); }, true},
        {"GetStockList", [&] { live.GetStockList(L"600", L""); }, true},
        {"ToWeibo", [&] { live.ToWeibo(L"a", L"b", L"c"); }, true},
        {"ShowBlackList", [&] { live.ShowBlackList(); }, true},
        // The non-empty checks come before the guard.
        {"SwitchStockFigures no chart", [&] { live.SwitchStockFigures(L"600036", L"7", L""); }, false},
        {"SwitchFormula empty", [&] { live.SwitchFormula(L""); }, false},
        {"SelectStock", [&] { live.SelectStock(L"600036", 1); }, false},
        {"InsertEmotion", [&] { live.InsertEmotion(L"/wx"); }, false},
    };
    for (const auto& c : cases) {
        view_.packets.clear();
        c.call();
        ASSERT_EQ(packetsOf(view_, 132).size(), c.notice ? 1u : 0u) << c.name;
        if (c.notice) {
            EXPECT_EQ(pageText(packetsOf(view_, 132)[0], 2), kLiveGuardNotice) << c.name;
        }
    }
    EXPECT_TRUE(ops_.opened.empty());
    EXPECT_TRUE(routes_.requests().empty());
}

}  // namespace
}  // namespace liveops_test
