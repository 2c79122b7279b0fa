// A live room from end to end: the terminal stand-in hands the room's page
// request to the real browser program; the room page there, read and driven
// through the program's debugging port (testkit::DebuggedPage), talks to
// the room's real operations, which speak to a real Prosody with our
// live-room module and to the rooms' web services of testkit. The room's expert is a second account of
// the same chat core.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <purple.h>

#include "button_ex.h"
#include "core/app_options.h"
#include "http_server.h"
#include "live/live_operations.h"
#include "live/room_list_dlg.h"
#include "live_room_doubles.h"
#include "live_web_routes.h"
#include "purple/account_services.h"
#include "purple/conversation_services.h"
#include "purple/live_messages.h"
#include "room_list_clicks.h"
#include "system/system.h"
#include "testkit/support/debugged_page.h"
#include "testkit/support/processes.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/live_room_hooks.h"
#include "ui/message_box.h"

namespace liveroom_e2e {
namespace {

namespace fs = std::filesystem;
using liveroom_test::LiveRoomEnvironment;
using liveroom_test::RecordingLive;

// The page's functions the client calls, wrapped so that each call is
// remembered in order as "Name" or "Name:mark" when its arguments hold a
// text the test looks for.
const char* const kPageCallRecorder = R"JS(
(function () {
  if (window.roomCalls) return 'kept';
  window.roomCalls = [];
  var marks = ['现在开始聊天！', '600036能买吗', '可以看多', '你还没有进入直播室，不能进行操作', '脱机', 'e2e.gif'];
  ['StartLive', 'EndLive', 'InsertExpertMsg', 'InsertImage', 'UpdateImage', 'InsertPublicMsg', 'InsertQuestion',
   'InsertAnswer', 'ExpertJoinIn', 'ExpertLeft', 'SwitchStockFigures', 'SwitchFormulaCB', 'UpdateAudienceNumber',
   'Active'].forEach(function (name) {
    var f = window[name];
    window[name] = function () {
      var all = Array.prototype.join.call(arguments, '|');
      var mark = '';
      marks.forEach(function (m, i) { if (all.indexOf(m) >= 0) mark = ':' + i; });
      window.roomCalls.push(name + mark);
      if (name === 'UpdateImage') window.lastPicture = String(arguments[1]);
      return f.apply(this, arguments);
    };
  });
  return 'installed';
})()
)JS";

// ---- The room's operations, recorded on their way in ------------------------------

// The real operations of a room, each request recorded first.
class RecordedRealLive : public ILive {
public:
    RecordedRealLive(CQvLive& room, std::vector<std::string>& calls) : record_(calls), real_(room) {}
    void StartLive() override { record_.StartLive(), real_.StartLive(); }
    void EndLive() override { record_.EndLive(), real_.EndLive(); }
    void ShowBlackList() override { record_.ShowBlackList(), real_.ShowBlackList(); }
    void SelectStock(const std::wstring& t, int v) override { record_.SelectStock(t, v), real_.SelectStock(t, v); }
    void SendExpertMessage(const std::wstring& m) override { record_.SendExpertMessage(m), real_.SendExpertMessage(m); }
    void SendPublicMessage(const std::wstring& m) override { record_.SendPublicMessage(m), real_.SendPublicMessage(m); }
    void SendQuestion(const std::wstring& q) override { record_.SendQuestion(q), real_.SendQuestion(q); }
    void SendAnswer(const std::wstring& a) override { record_.SendAnswer(a), real_.SendAnswer(a); }
    // The screen capture is interactive: recorded, not run.
    void DoCaptureScreen() override { record_.DoCaptureScreen(); }
    void DoKick(const std::wstring& u) override { record_.DoKick(u), real_.DoKick(u); }
    void AddBlackList(const std::wstring& u) override { record_.AddBlackList(u), real_.AddBlackList(u); }
    void DoConversation(const std::wstring& u) override { record_.DoConversation(u), real_.DoConversation(u); }
    void DoAddBuddy(const std::wstring& u) override { record_.DoAddBuddy(u), real_.DoAddBuddy(u); }
    void ShowProfile(const std::wstring& u) override { record_.ShowProfile(u), real_.ShowProfile(u); }
    void DoAddAttention() override { record_.DoAddAttention(), real_.DoAddAttention(); }
    void ShowCircles() override { record_.ShowCircles(), real_.ShowCircles(); }
    void EnterBlog() override { record_.EnterBlog(), real_.EnterBlog(); }
    void DoViewStock(const std::wstring& c) override { record_.DoViewStock(c), real_.DoViewStock(c); }
    void DoGoURL(const std::wstring& u) override { record_.DoGoURL(u), real_.DoGoURL(u); }
    void GetStockList(const std::wstring& s, const std::wstring& t) override {
        record_.GetStockList(s, t), real_.GetStockList(s, t);
    }
    void GetAudienceNumber() override { record_.GetAudienceNumber(), real_.GetAudienceNumber(); }
    void InsertEmotion(const std::wstring& t) override { record_.InsertEmotion(t), real_.InsertEmotion(t); }
    void InitializeCompleted() override { record_.InitializeCompleted(), real_.InitializeCompleted(); }
    void SwitchStockFigures(const std::wstring& a, const std::wstring& b, const std::wstring& c) override {
        record_.SwitchStockFigures(a, b, c), real_.SwitchStockFigures(a, b, c);
    }
    void SwitchFormula(const std::wstring& c) override { record_.SwitchFormula(c), real_.SwitchFormula(c); }
    void GetExpertIcon() override { record_.GetExpertIcon(), real_.GetExpertIcon(); }
    void SelectImageFile(const std::wstring& p) override { record_.SelectImageFile(p), real_.SelectImageFile(p); }
    void ShareMessage(const std::wstring& m) override { record_.ShareMessage(m), real_.ShareMessage(m); }
    void ShowMemberList() override { record_.ShowMemberList(), real_.ShowMemberList(); }
    void ToGuba(const std::wstring& a, const std::wstring& b, const std::wstring& c) override {
        record_.ToGuba(a, b, c), real_.ToGuba(a, b, c);
    }
    void ToWeibo(const std::wstring& a, const std::wstring& b, const std::wstring& c) override {
        record_.ToWeibo(a, b, c), real_.ToWeibo(a, b, c);
    }

private:
    RecordingLive record_;
    CLive real_;
};

// Hands the client's own group chats to their rooms, as the main window
// does (the expert's account is another client's).
class EndToEndAttachingWindow : public imtest::RecordingMainWindow {
public:
    void AttachConversationToLiveRoom(PurpleConversation* conversation) override {
        if (purple_conversation_get_account(conversation) != GetCurrentAccount()) return;
        if (GetLiveRoomHooks().attachToRoom) GetLiveRoomHooks().attachToRoom(conversation);
    }
};

class LiveRoomEndToEnd : public imtest::PurpleSession {
protected:
    void SetUp() override {
        if (::geteuid() == 0) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        rooms_.install();
        imtest::PurpleSession::SetUp();
        if (HasFatalFailure()) return;
        SetMainWindowServices(&attaching_);
        InstallLiveRooms();
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldData_ = old;
        ::setenv("XDG_DATA_HOME", (folder_.path() / "data").c_str(), 1);
        InstallLiveOperations();
        SetLiveOperationsFactory([this](CQvLive& room) { return std::make_unique<RecordedRealLive>(room, rooms_.calls); });
        plat::setMessageBoxAnswerer([](const plat::MessageBoxInfo&) { return plat::IDOK; });
        plat::setFileChooserAnswerer([](const plat::FileChooserInfo&) { return std::vector<fs::path>{}; });
        plat::desktop::setUrlOpener([this](const std::wstring& url) {
            opened_.push_back(plat::text::toUtf8(url));
            return true;
        });

        routes_.install(web_);
        ASSERT_TRUE(web_.start());
        for (const wchar_t* option : {L"LiveRoomServer", L"MicroBlogServer", L"UserDataServer"})
            GetAppOptionTable()->entries[option] = plat::text::fromUtf8(web_.baseUrl());
        GetAppOptionTable()->entries[L"ChatBoxUrl"] = plat::text::fromUtf8(web_.baseUrl() + "/live/");
        GetAppOptionTable()->entries[L"FileDownloadPath"] =
            plat::text::fromUtf8(web_.baseUrl() + testkit::LiveWebRoutes::kPictures);

        // The browser program's debugging port, on this machine only.
        const fs::path home = plat::sys::programFolder();
        fs::create_directories(home / "sys");
        debugPort_ = testkit::freeLoopbackPort();
        std::ofstream(home / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=" << debugPort_ << "\n";

        record_ = folder_.path() / "standin.txt";
        ASSERT_TRUE(standIn_.start({(testkit::testBinFolder() / "im-terminal-standin").string(), record_.string(), "-"}));
        ASSERT_TRUE(imtest::pumpUntil([&] { return recorded("standin ").size() == 1; }));
        SetLiveRoomTerminal(plat::handleFromString(recorded("standin ")[0]));
    }
    void TearDown() override {
        CRoomListDlg::CloseInstance();
        CTalvorConversations::DestroyAllRooms();
        if (standIn_.running()) {
            standIn_.terminate();
            if (!standIn_.wait(std::chrono::seconds(20))) standIn_.kill(), standIn_.wait();
        }
        rooms_.restore();
        SetLiveRoomEvents(nullptr);
        SetRoomHtmlConverter({});
        plat::setMessageBoxAnswerer(nullptr);
        plat::setFileChooserAnswerer(nullptr);
        plat::desktop::setUrlOpener(nullptr);
        for (CGeneralMessageBox* box : OpenModelessMessageBoxes()) box->dispatch(plat::WM_CLOSE);
        web_.stop();
        imtest::PurpleSession::TearDown();
        if (oldData_) ::setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
        FreeAppOptionTable(GetAppOptionTable());
    }
    std::vector<std::string> recorded(const std::string& prefix) const {
        return liveroom_test::RecordedLines(record_, prefix);
    }
    bool called(const std::string& call) const {
        return std::find(rooms_.calls.begin(), rooms_.calls.end(), call) != rooms_.calls.end();
    }
    // The page's recorded calls, comma-separated.
    std::string pageCalls() { return page_.evaluate("window.roomCalls ? window.roomCalls.join(',') : 'none'"); }
    // A line of a kind in the room's page as "who|text|time": the last one,
    // or the last whose text is `text`; "none" without one.
    std::string roomLine(const std::string& kind, const std::string& text = "") {
        const std::string encoded = page_.evaluate(
            "(function () { var l = Array.prototype.filter.call(document.querySelectorAll('#messages .msg." +
            kind + "'), function (e) { var t = e.querySelector('.text'); return !" +
            std::to_string(text.size()) + " || (t && t.textContent === decodeURIComponent('" +
            percentEncoded(text) +
            "')); });"
            " l = l[l.length - 1]; if (!l) return 'none';"
            " function part(c) { var e = l.querySelector('.' + c); return e ? e.textContent : ''; }"
            " return encodeURIComponent(part('who') + '|' + part('text') + '|' + part('at')); })()");
        return percentDecoded(encoded);
    }
    static std::string percentEncoded(const std::string& text) {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (const unsigned char c : text) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
    static std::string percentDecoded(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    // A line's time as the client hands it to the page.
    inline static const std::string kShownTime = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";
    bool pageHeard(const std::string& call) {
        return imtest::pumpUntil([&] { return ("," + pageCalls() + ",").find("," + call + ",") != std::string::npos; });
    }

    LiveRoomEnvironment rooms_;
    EndToEndAttachingWindow attaching_;
    testkit::HttpServer web_;
    testkit::LiveWebRoutes routes_;
    plat::sys::Process standIn_;
    fs::path record_;
    int debugPort_ = 0;
    testkit::DebuggedPage page_{imtest::pumpUntil};
    std::vector<std::string> opened_;
    std::optional<std::string> oldData_;
};

TEST_F(LiveRoomEndToEnd, TheAudiencesPageInTheBrowserProgramFollowsTheExpertsRoom) {
    // bob, the client's account, is the audience; alice is the expert, in
    // the room the server made for her, with a share list in its history.
    PurpleAccount* bob = signOn("bob", "bob-cookie");
    ASSERT_TRUE(imtest::pumpUntil([&] { return connected(bob); })) << server_->log();
    PurpleAccount* alice = signOnPartner("alice", "alice-cookie");
    ASSERT_TRUE(imtest::pumpUntil([&] { return connected(alice); })) << server_->log();
    JoinChatRoom(alice, "alice", "conference.localhost", "alice");
    PurpleConversation* expert = nullptr;
    ASSERT_TRUE(imtest::pumpUntil([&] {
        return (expert = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, "alice@conference.localhost", alice));
    })) << server_->log();
    ASSERT_EQ(SendLiveShareList(7, expert, "600036", "1"), 1);

    // The terminal's room request: the room window asks the terminal for
    // its page, the browser program reports its view (45602), the page
    // loads and asks to join; the room is entered on the server.
    GetLiveRoomHooks().createFromRequest(RoomRequest{L"alice", L"bob", L"1", L"100", L"", L"", L"", L"", L""});
    CQvLive* room = CTalvorConversations::FindRoom(L"alice");
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(imtest::pumpUntil([&] { return recorded("copydata 17 ").size() == 1; }));
    ASSERT_TRUE(imtest::pumpUntil([&] { return room->roomWindow->link().browserWindow() != 0; }, std::chrono::seconds(60)))
        << "no 45602 from the browser program";
    ASSERT_TRUE(imtest::pumpUntil([&] { return called("InitializeCompleted"); }, std::chrono::seconds(60)))
        << "the page did not ask to join";
    ASSERT_TRUE(imtest::pumpUntil([&] { return room->entered == 1 && room->conversation != nullptr; })) << server_->log();

    ASSERT_TRUE(page_.open(debugPort_, "ChatBoxes/user.html")) << "no debugging target for the room page";
    ASSERT_EQ(page_.evaluate(kPageCallRecorder), "installed");
    // The share list of the history reached the page.
    EXPECT_TRUE(imtest::pumpUntil([&] {
        return page_.evaluate("document.getElementById('stock').textContent.indexOf('600036') >= 0 ? 'y' : 'n'") == "y";
    }));

    // The expert starts: the page hears the start (100), then the message (129).
    ASSERT_EQ(SendLiveMessage(expert, "现在开始聊天！"), 1);
    ASSERT_TRUE(pageHeard("InsertExpertMsg:0")) << pageCalls();
    const std::string calls = pageCalls();
    const std::size_t started = calls.find("StartLive");
    ASSERT_NE(started, std::string::npos) << calls;
    EXPECT_EQ(calls.find("InsertExpertMsg:0"), started + std::string("StartLive,").size()) << calls;
    EXPECT_EQ(page_.evaluate("document.getElementById('live').textContent === '直播中' ? 'y' : 'n'"), "y");
    // The expert's line shows its text, then its time.
    EXPECT_THAT(roomLine("expert"), ::testing::MatchesRegex("\\|现在开始聊天！\\|" + kShownTime));

    // A question typed on the page comes back to it; the expert's answer follows.
    ASSERT_EQ(page_.evaluate("qvclient.uiapp.SendQuestion('600036能买吗'), 'asked'"), "asked");
    EXPECT_TRUE(pageHeard("InsertQuestion:1")) << pageCalls();
    ASSERT_EQ(SendLiveAnswer(expert, "可以看多"), 1);
    EXPECT_TRUE(pageHeard("InsertAnswer:2")) << pageCalls();

    // A picture of the expert's that fails twice before it arrives: the
    // page gets its file (131).
    routes_.addPicture("e2/e2e.gif", "GIF89a-e2e", 2);
    ASSERT_EQ(SendLiveMessage(expert, "<font><img type=\"1\" id=\"e2e.gif\" src=\"\"/></font>"), 1);
    EXPECT_TRUE(pageHeard("UpdateImage:5")) << pageCalls();
    EXPECT_EQ(routes_.pictureRequests("e2/e2e.gif"), 3);
    const fs::path picture = page_.evaluate("window.lastPicture || ''");
    EXPECT_EQ(picture.filename(), "e2e.gif");
    std::ifstream pictureFile(picture, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pictureFile), {}), "GIF89a-e2e");

    // Every request of the page (100-150) reaches the room's operations.
    const struct {
        const char* script;
        const char* call;
    } requests[] = {
        {"StartLive()", "StartLive"},
        {"EndLive()", "EndLive"},
        {"ShowBlackList()", "ShowBlackList"},
        {"SelectStock('600036', 7)", "SelectStock 600036 7"},
        {"SendExpertMessage('<font>x</font>')", "SendExpertMessage <font>x</font>"},
        {"SendPublicMessage('<font>hi</font>')", "SendPublicMessage <font>hi</font>"},
        {"SendQuestion('q1')", "SendQuestion q1"},
        {"SendAnswer('a1')", "SendAnswer a1"},
        {"DoCaptureScreen()", "DoCaptureScreen"},
        {"DoKick('nobody')", "DoKick nobody"},
        {"AddBlackList('nobody')", "AddBlackList nobody"},
        {"DoConversation('carol')", "DoConversation carol"},
        {"DoAddBuddy('carol')", "DoAddBuddy carol"},
        {"DoViewProfile('carol')", "ShowProfile carol"},
        {"DoAddAttention()", "DoAddAttention"},
        {"ShowCircles()", "ShowCircles"},
        {"EnterBlog()", "EnterBlog"},
        {"DoViewStock('600036')", "DoViewStock 600036"},
        {"DoGoURL('https://example.invalid/a')", "DoGoURL https://example.invalid/a"},
        {"GetStockList('600', 'x')", "GetStockList 600 x"},
        {"GetAudienceNumber()", "GetAudienceNumber"},
        {"InsertEmotion('/wx')", "InsertEmotion /wx"},
        {"InitializeCompleted()", "InitializeCompleted"},
        {"GetExpertIcon()", "GetExpertIcon"},
        {"SwitchStockFigures('600036', '7', '0')", "SwitchStockFigures 600036 7 0"},
        {"SelectImageFile('/etc/passwd')", "SelectImageFile /etc/passwd"},
        {"PostWeibo('<font>s</font>')", "ShareMessage <font>s</font>"},
        {"ShowUserList()", "ShowMemberList"},
        {"ToGuba('a', 'b', 'c')", "ToGuba a b c"},
        {"ToWeibo('a', 'b', 'c')", "ToWeibo a b c"},
        {"SwitchFormula('MACD')", "SwitchFormula MACD"},
    };
    for (const auto& r : requests) {
        rooms_.calls.clear();
        ASSERT_EQ(page_.evaluate(std::string("qvclient.uiapp.") + r.script + ", 'sent'"), "sent") << r.script;
        EXPECT_TRUE(imtest::pumpUntil([&] { return called(r.call); })) << r.script;
    }
    // The line sent comes back to the room: its sender, its text (the
    // markup's, shown as HTML), its time.
    EXPECT_TRUE(imtest::pumpUntil([&] { return roomLine("public", "hi") != "none"; })) << roomLine("public");
    EXPECT_THAT(roomLine("public", "hi"), ::testing::MatchesRegex("bob\\|hi\\|" + kShownTime));
    EXPECT_EQ(page_.evaluate(
                  "Array.prototype.some.call(document.querySelectorAll('#messages .msg.public .text font'),"
                  " function (f) { return f.textContent === 'hi'; }) ? 'y' : 'n'"),
              "y");
    // A peer's HTML is shown, never run: no script, handler or address of
    // script comes into the page; links call the page's own functions.
    ASSERT_EQ(page_.evaluate(
                  "window.ran = 0; window.clicked = '';"
                  "window.OnClickStock = function (c) { window.clicked = c; };"
                  "InsertPublicMsg('carol', '2026-12-18 10:00:00', '<img src=\"nothing.gif\" "
                  "onerror=\"window.ran = 1\">"
                  "<script>window.ran = 2<\\/script><b onmouseover=\"window.ran = 3\">看</b>"
                  "<a href=\"javascript:window.ran = 4\" onclick=\"OnClickStock(\\'600036\\')\">600036</a>"
                  "<iframe src=\"javascript:parent.ran = 5\"></iframe><img src=\"javascript:window.ran = "
                  "6\">'), 'sent'"),
              "sent");
    EXPECT_EQ(roomLine("public"), "carol|看600036|2026-12-18 10:00:00");
    ASSERT_TRUE(page_.click("#messages .msg.public:last-child a"));
    EXPECT_TRUE(imtest::pumpUntil([&] { return page_.evaluate("window.clicked") == "600036"; }));
    EXPECT_EQ(page_.evaluate("String(window.ran)"), "0");
    EXPECT_EQ(
        page_.evaluate("String(document.querySelectorAll('#messages [onerror], #messages [onmouseover], "
                       "#messages [onclick], #messages script, #messages iframe').length)"),
        "0");
    EXPECT_EQ(opened_, std::vector<std::string>{"https://example.invalid/a"});
    EXPECT_TRUE(imtest::pumpUntil([&] { return !recorded("45701 ").empty(); })) << "EnterBlog did not reach the terminal";
    // The forum and blog shares go to the terminal as records from the room's window.
    EXPECT_TRUE(imtest::pumpUntil([&] { return recorded("copydata 12 a#b#c").size() == 1; })) << "ToGuba";
    EXPECT_TRUE(imtest::pumpUntil([&] { return recorded("copydata 13 a#b#c").size() == 1; })) << "ToWeibo";
    // The room page's own share links make the same requests: the forum
    // share opens the terminal's tool box (category 8, item 1) with the
    // room's title and stock, the blog share the host's blog page.
    ASSERT_TRUE(page_.click("#share-guba"));
    EXPECT_TRUE(imtest::pumpUntil([&] { return recorded("copydata 12 8#1#alice").size() == 1; })) << "the forum link";
    ASSERT_TRUE(page_.click("#share-weibo"));
    EXPECT_TRUE(imtest::pumpUntil([&] {
        const auto lines = recorded("copydata 13 alice");
        return lines.size() == 1 && lines[0].size() > 2 && lines[0].substr(lines[0].size() - 2) == "#0";
    })) << "the blog link";

    // The connection goes: the page is told, and a question now only gets
    // the guard's notice.
    purple_account_disconnect(bob);
    EXPECT_TRUE(pageHeard("InsertPublicMsg:4")) << pageCalls();
    ASSERT_EQ(page_.evaluate("qvclient.uiapp.SendQuestion('q2'), 'asked'"), "asked");
    EXPECT_TRUE(pageHeard("InsertPublicMsg:3")) << pageCalls();
}

}  // namespace
}  // namespace liveroom_e2e

namespace liveroom_e2e {
namespace {

TEST_F(LiveRoomEndToEnd, JoiningFromTheRoomListOpensAndEntersTheRoom) {
    PurpleAccount* bob = signOn("bob", "bob-cookie");
    ASSERT_TRUE(imtest::pumpUntil([&] { return connected(bob); })) << server_->log();

    // The expert's room, made by the server, is listed; "加入" opens it.
    CRoomListDlg* dialog = CRoomListDlg::Instance();
    ASSERT_TRUE(dialog->Show());
    int row = -1;
    for (int attempt = 0; attempt < 10 && row < 0; ++attempt) {
        dialog->SetMode(CRoomListDlg::kChatRooms);
        imtest::pumpUntil(
            [&] {
                for (int i = 0; i < dialog->list.itemCount(); ++i)
                    if (dialog->list.itemText(i, 0) == L"alice") row = i;
                return row >= 0;
            },
            std::chrono::seconds(3));
    }
    ASSERT_GE(row, 0) << server_->log();
    SelectRoomListRow(*dialog, row);
    ASSERT_TRUE(dialog->joinButton->IsEnabled());
    dialog->OnJoin();
    CQvLive* room = CTalvorConversations::FindRoom(L"alice");
    ASSERT_NE(room, nullptr);

    // Its page comes up in the browser program and the room is entered.
    ASSERT_TRUE(imtest::pumpUntil([&] { return recorded("copydata 17 ").size() == 1; }));
    EXPECT_NE(recorded("copydata 17 ")[0].find("name=alice&username=bob&permissions=100"), std::string::npos)
        << recorded("copydata 17 ")[0];
    ASSERT_TRUE(imtest::pumpUntil([&] { return room->entered == 1 && room->conversation != nullptr; },
                                  std::chrono::seconds(60)))
        << server_->log();
    EXPECT_TRUE(called("InitializeCompleted"));
}

}  // namespace
}  // namespace liveroom_e2e
