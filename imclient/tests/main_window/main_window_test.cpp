// The main window against a real XMPP server: sign-on fills the contact
// tree, a double click opens the chat, connection errors count down to a
// reconnect, the buttons follow the state table, the terminal hears of
// the start and of a sign-in elsewhere, and the menus list what the state
// allows.
#include "ui/main_window.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include <purple.h>

#include "app/qirvo_im_client_app.h"
#include "button_ex.h"
#include "combo_box.h"
#include "core/app_options.h"
#include "core/copy_data.h"
#include "core/markup.h"
#include "edit.h"
#include "menu/menu.h"
#include "purple/account_registration.h"
#include "purple/buddy_services.h"
#include "purple/circle_services.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "purple_session.h"
#include "push_buttons.h"
#include "raw_xmpp_stream.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/account_dialog.h"
#include "ui/application.h"
#include "ui/capture_window.h"
#include "ui/chat_compose.h"
#include "ui/circle_tree.h"
#include "ui/contact_dialogs.h"
#include "ui/controls/combo_box.h"
#include "ui/conversation_window.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/key_filter.h"
#include "ui/live_room_hooks.h"
#include "ui/message.h"
#include "ui/settings_dialogs.h"
#include "ui/small_dialogs.h"
#include "ui_app.h"

namespace imtest {
namespace {

void ensureApp() { uiApp(); }

// The main terminal's view: records the IM messages it is posted.
class TerminalProbe : public plat::Window {
public:
    TerminalProbe() { create(nullptr, plat::Rect::fromSize(0, 0, 40, 30), plat::ws::Frameless); }
    ~TerminalProbe() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        // Keeps the messages whose ids lie from UM_IMREADY to UM_KICKEDOUT, together with their
        // first parameter, and still passes everything on to the base window.
        if (m.id >= UM_IMREADY && m.id <= UM_KICKEDOUT) received.push_back({m.id, m.wparam});
        return Window::handleMessage(m);
    }
    // Looks at everything received since the list was last emptied. A test that waits for a second
    // message of the same kind has to clear the list first.
    bool got(std::uint32_t id) const {
        return std::any_of(received.begin(), received.end(), [id](const auto& r) { return r.first == id; });
    }
    std::vector<std::pair<std::uint32_t, plat::WParam>> received;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        answerNotices();
        terminal_ = std::make_unique<TerminalProbe>();
        server_ = std::make_unique<testkit::ProsodyServer>();
        // Only alice is added with the extra flag, and the tests later see her as an expert (高手)
        // and bob not.
        server_->addUser("alice", "alice-cookie", true);
        server_->addUser("bob", "bob-cookie");
        server_->addUser("carol", "carol-cookie");
        // Read here, before the server starts, so a fixture that wants registrations sets the flag
        // in its constructor; a test body would be too late.
        server_->setRegistrationAllowed(allowRegistration_);
        ASSERT_TRUE(server_->start()) << server_->log();
        CAppOptionTable* options = GetAppOptionTable();
        ClearAppOptions(options);
        options->entries[L"AccountDomain"] = L"localhost";
        options->entries[L"AccountResource"] = L"talvor";
        // The running server tells its port, so this option comes after start(). The window must
        // be created after it to connect to the right place.
        options->entries[L"Port"] = std::to_wstring(server_->port());
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        ASSERT_NE(bin, nullptr);
        ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
        // The emotions as installed, for the chat windows.
        const std::filesystem::path pixmaps = plat::sys::programFolder() / "pixmaps";
        std::error_code ec;
        // Copied once: later tests find the folder and skip the copy. Errors go into ec and do not
        // throw, and files that already exist are left alone.
        if (!std::filesystem::exists(pixmaps / "Emotions", ec))
            std::filesystem::copy(std::filesystem::path(bin) / "pixmaps", pixmaps,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
        // The debug lines are dropped unless the environment variable asks for them.
        SetDebugLineSink([](const std::string& line) {
            if (std::getenv("IMCLIENT_TEST_DEBUG")) std::fputs(line.c_str(), stderr);
        });
    }
    // Both accounts of a test live in this process, so the partner's side can
    // raise a notice (a friend accepted) at any moment of the exchange: such
    // a box is answered rather than left waiting for a click.
    static void answerNotices() {
        plat::setMessageBoxAnswerer([](const plat::MessageBoxInfo&) { return plat::IDOK; });
    }
    void TearDown() override {
        // Comes first because a test may have left an answerer that refers to its own locals,
        // which no longer exist, and closing the window can still raise a box.
        answerNotices();
        // googletest runs TearDown even when SetUp stopped early, so there may be no window.
        if (window_) window_->destroy();
        window_.reset();
        SetMainWindowServices(nullptr);
        SetDebugLineSink(nullptr);
        CTalvorAccount::Instance().SetLoginInfo(L"", L"");
        FreeAppOptionTable(GetAppOptionTable());
        ui::ReleaseSkinImageTable();
        // The server and the terminal go after the window, which talks to both of them while it
        // exists.
        server_.reset();
        terminal_.reset();
    }

    // Opens the main window as the terminal starts it, signed on as `user`.
    void open(const std::wstring& user, const std::wstring& password, bool standalone = false) {
        // Must come before Create(), which starts the sign-on with this login. With an empty user
        // and no token file the window stays offline.
        CTalvorAccount::Instance().SetLoginInfo(user, password);
        // The first argument is the terminal's window handle written as a number; the window sends
        // its messages there.
        window_ = std::make_unique<CQirvoIMClientDlg>(
            std::vector<std::string>{std::to_string(terminal_->handle()), "0", "0"}, standalone);
        // Set between construction and Create(), so the window starts with them: the chat data
        // goes to the test's own folder, and the short tick keeps the reconnect tests quick.
        window_->coreFolder = folder_.path() / "purple";
        window_->reconnectSeconds = 3;
        window_->countdownTickMs = 100;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(window_->Create());
        window_->move(plat::Rect::fromSize(100, 100, 260, 560));
    }
    // Runs the main loop until the sign-on is through and gives false when the waiting time ends
    // first. Network events arrive only while the loop runs, so the state cannot change between
    // two waits.
    bool signedOn() {
        return pumpUntil([&] { return window_->State() == CQirvoIMClientDlg::kSignedOn; });
    }
    // Flattens the two levels of the tree into one list: groups as they are, contacts with two
    // blanks in front. Two groups with one contact each give four lines, and this is what tests
    // count while they wait.
    std::vector<std::wstring> treeLines() {
        std::vector<std::wstring> out;
        plat::TreeView& tree = window_->ContactTree();
        for (plat::TreeItem g = tree.childItem(plat::kTreeRoot); g; g = tree.nextSibling(g)) {
            out.push_back(tree.text(g));
            for (plat::TreeItem b = tree.childItem(g); b; b = tree.nextSibling(b)) out.push_back(L"  " + tree.text(b));
        }
        return out;
    }
    // Separators become "-", so a menu can be compared as one list, its grouping included.
    static std::vector<std::wstring> menuTexts(::menu::CTalvorMenu& menu) {
        std::vector<std::wstring> out;
        for (const auto& item : menu.RootPanel()->items) out.push_back(item->separator ? L"-" : item->text);
        return out;
    }

    // Shared by the windows a test opens one after the other, so the chat data of the first is
    // there for the second; the next test gets a new folder.
    TempFolder folder_;
    // Set before SetUp by fixtures whose tests register new accounts.
    bool allowRegistration_ = false;
    std::unique_ptr<testkit::ProsodyServer> server_;
    std::unique_ptr<TerminalProbe> terminal_;
    std::unique_ptr<CQirvoIMClientDlg> window_;
};

TEST_F(MainWindowTest, SignOnFillsTheContactTreeAndADoubleClickOpensTheChat) {
    open(L"alice", L"alice-cookie");
    EXPECT_TRUE(pumpUntil([&] { return terminal_->got(UM_IMREADY); }));
    // The ready message comes before anything else and carries the main window's handle, which is
    // how the terminal learns where to send its requests.
    EXPECT_EQ(terminal_->received.front().second, static_cast<plat::WParam>(window_->handle()));
    EXPECT_FALSE(window_->isVisible()) << "embedded use starts hidden";
    ASSERT_TRUE(signedOn()) << plat::text::toUtf8(window_->StatusLine()) << "\n" << server_->log();
    // The expert flag is answered after sign-on.
    EXPECT_TRUE(pumpUntil([&] { return window_->AccountText() == L"alice(高手)"; }));
    EXPECT_TRUE(window_->TabButton(0)->GetCheck());
    EXPECT_TRUE(window_->ContactTree().isVisible() || !window_->isVisible());

    AddBuddyToGroup("我的好友", "bob@localhost", "", "");
    AddBuddyToGroup("同事", "carol@localhost", "", "");
    ASSERT_TRUE(pumpUntil([&] { return treeLines().size() == 4; }));
    // The brackets hold the contacts online and the total. Neither contact has accepted yet, so
    // both are marked as not confirmed.
    const std::vector<std::wstring> expected = {L"我的好友 [0/1]", L"  bob(未认证)", L"同事 [0/1]", L"  carol(未认证)"};
    EXPECT_EQ(treeLines(), expected);

    PurpleBuddy* bob = FindBuddy("bob@localhost");
    ASSERT_NE(bob, nullptr);
    // A PurpleBuddy begins with its PurpleBlistNode, so the same address serves as the key of the
    // tree item.
    const plat::TreeItem item = window_->ItemOf(reinterpret_cast<PurpleBlistNode*>(bob));
    ASSERT_NE(item, 0u);
    window_->ContactTree().choose(item);
    // Sent as the notification a tree gives its parent. It names just the control and the event,
    // so the item has to be chosen beforehand.
    plat::NotifyHeader dbl{window_->ContactTree().handle(), CQirvoIMClientDlg::IDC_CONTACT_TREE, plat::NM_DBLCLK};
    window_->dispatch(plat::WM_NOTIFY, CQirvoIMClientDlg::IDC_CONTACT_TREE, reinterpret_cast<plat::LParam>(&dbl));
    ASSERT_TRUE(pumpUntil([&] {
        return purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost",
                                                     purple_buddy_get_account(bob)) != nullptr;
    }));

    // Removing the buddy takes its line away and recounts the group.
    RemoveBuddy(bob);
    // The contact's line goes but its group stays, now empty: four lines become three and the
    // count falls to [0/0].
    ASSERT_TRUE(pumpUntil([&] { return treeLines().size() == 3; }));
    EXPECT_EQ(treeLines()[0], L"我的好友 [0/0]");

    window_->show();
    window_->SelectTab(0);
    const plat::Image shot = window_->grab();
    shot.save(IMCLIENT_SHOT_DIR "imclient_main_window.png");
}

// Contacts the server keeps with a two-way subscription are confirmed
// friends while offline; one-way or pending ones are not.
TEST_F(MainWindowTest, ARosterFriendBothWaysIsConfirmedWhileOffline) {
    // Put on the server before the sign-on, so the contacts arrive with the first roster. They
    // differ in the subscription alone: "both" against "from".
    ASSERT_TRUE(server_->setRoster("alice", {{"bob@localhost", "演示伙伴", "好友", "both"},
                                             {"carol@localhost", "卡萝", "好友", "from"}}));
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn()) << server_->log();
    // Finds a contact by the start of its line. The two blanks keep groups out, and the bracket
    // after the alias keeps out longer aliases with the same beginning. Gives an empty text when
    // there is no such line.
    const auto lineOf = [&](const std::wstring& alias) {
        for (const std::wstring& line : treeLines())
            if (line.rfind(L"  " + alias + L"(", 0) == 0) return line;
        return std::wstring();
    };
    ASSERT_TRUE(pumpUntil([&] { return !lineOf(L"演示伙伴").empty() && !lineOf(L"卡萝").empty(); }));
    // Waits a second time because a line can appear before its mark is settled; the check on the
    // other contact comes after this, when the marks are up to date.
    EXPECT_TRUE(pumpUntil([&] { return lineOf(L"演示伙伴").find(L"未认证") == std::wstring::npos; }))
        << plat::text::toUtf8(lineOf(L"演示伙伴"));
    EXPECT_EQ(lineOf(L"卡萝"), L"  卡萝(未认证)");
    PurpleBuddy* bob = FindBuddy("bob@localhost");
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(IsBuddyChatAllowed(bob));
    // The same distinction decides about chatting: the one-way contact stays barred.
    EXPECT_FALSE(IsBuddyChatAllowed(FindBuddy("carol@localhost")));
}

TEST_F(MainWindowTest, ContactMenusFollowTheItemKind) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    AddBuddyToGroup("我的好友", "bob@localhost", "", "");
    ASSERT_TRUE(pumpUntil([&] { return treeLines().size() == 2; }));
    plat::TreeView& tree = window_->ContactTree();
    const plat::TreeItem group = tree.childItem(plat::kTreeRoot);
    const plat::TreeItem buddy = tree.childItem(group);
    struct Row {
        plat::TreeItem item;
        std::vector<std::wstring> texts;
    };
    // Item 0 means no entry, as for a click on empty space, and offers what can be added. With a
    // single group the contact's menu has no entry for moving it.
    const Row rows[] = {
        {0, {L"添加好友", L"添加分组"}},
        {group, {}},  // "我的好友" has an empty menu
        {buddy, {L"发送即时消息", L"-", L"查看资料", L"查看聊天记录", L"-", L"重新验证", L"-", L"删除好友", L"修改别名", L"-",
                 L"发送文件(测试)"}},
    };
    for (const Row& r : rows) {
        ::menu::CTalvorMenu menu;
        menu.Create(window_.get());
        window_->BuildContactMenu(r.item, menu);
        EXPECT_EQ(menuTexts(menu), r.texts) << r.item;
    }
    // With a second group the buddy can move there; its own group is not offered.
    AddGroup("同事");
    ::menu::CTalvorMenu menu;
    menu.Create(window_.get());
    window_->BuildContactMenu(buddy, menu);
    const auto& items = menu.RootPanel()->items;
    auto move = std::find_if(items.begin(), items.end(), [](const auto& i) { return i->text == L"移动联系人至"; });
    ASSERT_NE(move, items.end());
    ASSERT_TRUE((*move)->subMenu);
    // Two groups exist by now, and only the one the contact is not in is listed.
    ASSERT_EQ((*move)->subMenu->items.size(), 1u);
    EXPECT_EQ((*move)->subMenu->items[0]->text, L"同事");
    // The command is read from the menu just built, so the test does not depend on how the groups'
    // commands are numbered.
    window_->OnContactCommand(buddy, (*move)->subMenu->items[0]->command);
    // Looks the contact up again at each try and does not rely on a pointer from before the move.
    ASSERT_TRUE(pumpUntil([&] {
        PurpleBuddy* b = FindBuddy("bob@localhost");
        return b && GetGroupDisplayName(purple_buddy_get_group(b)) == L"同事";
    }));

    // Deleting asks first; Cancel keeps the buddy.
    plat::setMessageBoxAnswerer([](const plat::MessageBoxInfo&) { return plat::IDCANCEL; });
    PurpleBuddy* b = FindBuddy("bob@localhost");
    // 2000 is the delete command. The item is looked up again because the contact has moved to
    // another group since the first menu was built.
    window_->OnContactCommand(window_->ItemOf(reinterpret_cast<PurpleBlistNode*>(b)), 2000);
    EXPECT_NE(FindBuddy("bob@localhost"), nullptr);
    std::wstring asked;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        asked = box.text;
        return plat::IDOK;
    });
    // The same command with the other answer. The contact is gone as soon as the call returns,
    // without waiting for the server.
    window_->OnContactCommand(window_->ItemOf(reinterpret_cast<PurpleBlistNode*>(b)), 2000);
    EXPECT_EQ(asked, L"您确认要删除以下联系人吗? \n\n[bob]");
    EXPECT_EQ(FindBuddy("bob@localhost"), nullptr);
    // Puts the plain answerer back, because the one above writes to a local of this test.
    answerNotices();
}

TEST_F(MainWindowTest, ConnectionErrorsFollowTheStateTable) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    struct Row {
        int reason;
        std::wstring status;
        bool countdown;
        bool kickedOut;
    };
    // Only the network error starts a countdown. A refused password and an account taken over
    // elsewhere wait for the user, and only the takeover is reported to the terminal. All three
    // leave the reconnect button on show in place of the connect button.
    const Row rows[] = {
        {PURPLE_CONNECTION_ERROR_NETWORK_ERROR, L"连接失败:Read error", true, false},
        {PURPLE_CONNECTION_ERROR_AUTHENTICATION_FAILED, L"连接失败:Not authorized", false, false},
        {PURPLE_CONNECTION_ERROR_NAME_IN_USE, L"相同账号已在其他客户端登录", false, true},
    };
    const char* texts[] = {"Read error", "Not authorized", "Resource conflict"};
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        // Ends the countdown and drops the messages of the row before, or they would be taken for
        // effects of this one.
        window_->OnCancelReconnect();
        terminal_->received.clear();
        // The handler is called directly while the real connection is still up, so the rows test
        // the reaction alone, without a network failure.
        window_->OnConnectionError(texts[i], r.reason);
        EXPECT_EQ(window_->StatusLine(), r.status) << i;
        EXPECT_EQ(window_->Countdown() > 0, r.countdown) << i;
        EXPECT_EQ(window_->CancelReconnectButton()->GetVisible() != 0, r.countdown) << i;
        EXPECT_TRUE(window_->ReconnectButton()->GetVisible()) << i;
        EXPECT_FALSE(window_->ConnectButton()->GetVisible()) << i;
        // The message reaches the terminal through its queue, so the expected case has to run the
        // main loop before it can be seen.
        if (r.kickedOut) EXPECT_TRUE(pumpUntil([&] { return terminal_->got(UM_KICKEDOUT); })) << i;
        else EXPECT_FALSE(terminal_->got(UM_KICKEDOUT)) << i;
    }
    // "取消重连" ends a countdown: offline look with an empty status line.
    window_->OnConnectionError("Read error", PURPLE_CONNECTION_ERROR_NETWORK_ERROR);
    window_->OnCancelReconnect();
    // -1 means that no countdown runs.
    EXPECT_EQ(window_->Countdown(), -1);
    EXPECT_EQ(window_->StatusLine(), L"");
    EXPECT_FALSE(window_->CancelReconnectButton()->GetVisible());
    EXPECT_TRUE(window_->ReconnectButton()->GetVisible());
}

TEST_F(MainWindowTest, LosingTheServerCountsDownAndReconnects) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    server_->stop();
    // Takes either sign of the loss, as the failure text can already have given way to the
    // countdown text by the time it is looked at.
    ASSERT_TRUE(pumpUntil([&] { return window_->StatusLine().rfind(L"连接失败:", 0) == 0 || window_->Countdown() > 0; }))
        << plat::text::toUtf8(window_->StatusLine());
    EXPECT_TRUE(pumpUntil([&] { return window_->State() == CQirvoIMClientDlg::kOffline; }));
    EXPECT_TRUE(pumpUntil([&] { return window_->StatusLine().find(L"秒后自动重连") != std::wstring::npos; }));
    // The options still hold the port read in SetUp, so the server has to come back on the same
    // one for the automatic attempt to find it.
    ASSERT_TRUE(server_->start()) << server_->log();
    // Nobody presses a button here: the sign-on follows from the countdown alone.
    ASSERT_TRUE(signedOn()) << plat::text::toUtf8(window_->StatusLine());
    EXPECT_FALSE(window_->ConnectButton()->GetVisible());
}

// One button with two roles: it cancels while connecting and connects while offline, with its
// caption following, and does nothing once signed on.
TEST_F(MainWindowTest, TheConnectButtonCancelsAndStartsASignOn) {
    open(L"alice", L"alice-cookie");
    // Still connecting: the button cancels.
    ASSERT_EQ(window_->State(), CQirvoIMClientDlg::kConnecting);
    EXPECT_EQ(window_->ConnectButton()->GetText(), L"取消连接");
    window_->OnConnectButton();
    EXPECT_EQ(window_->State(), CQirvoIMClientDlg::kOffline);
    EXPECT_EQ(window_->ConnectButton()->GetText(), L"立即连接");
    EXPECT_TRUE(window_->MainMenuButton()->GetEnabled());
    // A cancelled attempt must leave nothing behind that stops the next one, which is why this
    // goes on to a full sign-on.
    window_->OnConnectButton();
    EXPECT_EQ(window_->State(), CQirvoIMClientDlg::kConnecting);
    ASSERT_TRUE(signedOn());
    window_->OnConnectButton();  // signed on: nothing
    EXPECT_EQ(window_->State(), CQirvoIMClientDlg::kSignedOn);
}

// Closing the program's window ends the chat core with it; nothing of the
// ended core is touched afterwards (glib would complain of it).
TEST_F(MainWindowTest, ClosingASignedOnWindowEndsTheCoreWithoutComplaint) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    std::vector<std::string> complaints;
    // Collects the warnings and critical messages of GLib's own log domain, which GLib raises
    // when, for instance, a source that no longer exists is removed. The message can be null, so
    // it is checked first.
    const guint handler = g_log_set_handler(
        "GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer out) {
            static_cast<std::vector<std::string>*>(out)->push_back(message ? message : "");
        },
        &complaints);
    window_->destroy();
    // Removed before the list it writes to goes out of scope.
    g_log_remove_handler("GLib", handler);
    EXPECT_FALSE(IsLibpurpleStarted());
    // The text after << is evaluated only when the check fails, that is, when the list has a first
    // entry.
    EXPECT_TRUE(complaints.empty()) << complaints.front();
}

TEST_F(MainWindowTest, SigningInElsewhereTellsTheTerminal) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    // The last answer of the sign-on, so the conflict is the next thing the client reads.
    ASSERT_TRUE(pumpUntil([&] { return window_->AccountText() == L"alice(高手)"; }));
    // A second client written on the bare protocol. It binds the resource "talvor", the one in the
    // options, and two sessions with the same full address conflict, so the server ends the older
    // one.
    testkit::RawXmppStream other(server_->port());
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.signInAndBind("localhost", "alice", "alice-cookie", "talvor"));
    ASSERT_TRUE(pumpUntil([&] { return terminal_->got(UM_KICKEDOUT); })) << plat::text::toUtf8(window_->StatusLine());
    EXPECT_EQ(window_->StatusLine(), L"相同账号已在其他客户端登录");
    // No countdown: reconnecting by itself would throw out the other client in turn.
    EXPECT_EQ(window_->Countdown(), -1);
}

TEST_F(MainWindowTest, MainMenuListsWhatTheStateAllows) {
    GetAppOptionTable()->entries[L"DebugWindow"] = L"1";
    GetAppOptionTable()->entries[L"Standalone"] = L"1";  // the account remembers its password
    // Standalone mode with no login given, so no sign-on starts and the menu can be seen in its
    // offline form.
    open(L"", L"", true);  // standalone, no login information: offline
    EXPECT_TRUE(window_->isVisible()) << "standalone shows the window at once";
    struct Row {
        bool signOn;
        std::vector<std::wstring> texts;
    };
    {
        ::menu::CTalvorMenu menu;
        menu.Create(window_.get());
        window_->BuildMainMenu(menu);
        const std::vector<std::wstring> offline = {L"登录", L"创建账号", L"-", L"系统设置", L"关于", L"-", L"debug window", L"-", L"退出"};
        EXPECT_EQ(menuTexts(menu), offline);
        EXPECT_FALSE(menu.RootPanel()->items[0]->enabled) << "no saved account";
    }
    CTalvorAccount::Instance().SetLoginInfo(L"alice", L"alice-cookie");
    window_->SignOn();
    ASSERT_TRUE(signedOn());
    ::menu::CTalvorMenu menu;
    menu.Create(window_.get());
    window_->BuildMainMenu(menu);
    // Signed on, the menu offers groups, sharing and the profile, and signing out takes the place
    // of signing on and creating an account.
    const std::vector<std::wstring> online = {L"添加分组", L"-", L"自选股分享", L"个人资料", L"系统设置", L"关于",
                                              L"-", L"debug window", L"-", L"注销", L"退出"};
    EXPECT_EQ(menuTexts(menu), online);

    // Signing out leaves the window offline; "登录" then lists the account.
    window_->OnMenuCommand(4003);
    ASSERT_TRUE(pumpUntil([&] { return window_->State() == CQirvoIMClientDlg::kOffline; }));
    ::menu::CTalvorMenu again;
    again.Create(window_.get());
    window_->BuildMainMenu(again);
    // The entry that was disabled for lack of an account now has a submenu with one line for each
    // saved account, here just alice.
    ASSERT_TRUE(again.RootPanel()->items[0]->subMenu);
    EXPECT_EQ(again.RootPanel()->items[0]->subMenu->items.size(), 1u);
    EXPECT_EQ(again.RootPanel()->items[0]->subMenu->items[0]->text, L"alice");
    // 4020 is the command of the account just listed. It signs on without new login information
    // because the account kept its password.
    window_->OnMenuCommand(4020);
    EXPECT_TRUE(signedOn());
}

TEST_F(MainWindowTest, TokenFileSignsOnAndClosingOnlyHides) {
    // The window reads this file from the program folder, which is outside the test's own folder,
    // so the test has to remove it itself.
    const std::filesystem::path token = plat::sys::programFolder() / "token.dat";
    struct Row {
        std::string xml;
        bool signsOn;
    };
    // bob's password is the default one when the cookie is missing.
    server_->addUser("bob", "vorbe");
    // The name is what counts: without one, or with a file that is no XML, the window starts
    // offline. A missing cookie falls back to the default password.
    const Row rows[] = {
        {"<root><username>alice</username><autologincookie>alice-cookie</autologincookie></root>", true},
        {"<root><username>bob</username></root>", true},
        {"<root><autologincookie>alice-cookie</autologincookie></root>", false},
        {"not xml", false},
    };
    for (const Row& r : rows) {
        std::ofstream(token) << r.xml;
        // Cleared for each row, or the login left by the row before could sign on in place of the
        // file.
        CTalvorAccount::Instance().SetLoginInfo(L"", L"");
        window_ = std::make_unique<CQirvoIMClientDlg>(
            std::vector<std::string>{std::to_string(terminal_->handle()), "0", "0"}, false);
        window_->coreFolder = folder_.path() / "purple";
        ASSERT_TRUE(window_->Create());
        // The terminal hears that the window is ready whether or not a sign-on follows.
        EXPECT_TRUE(pumpUntil([&] { return terminal_->got(UM_IMREADY); })) << r.xml;
        if (r.signsOn) EXPECT_TRUE(signedOn()) << r.xml << plat::text::toUtf8(window_->StatusLine());
        else EXPECT_EQ(window_->State(), CQirvoIMClientDlg::kOffline) << r.xml;
        // The next row makes a window of its own, so this one is taken down completely, and the
        // terminal's list is emptied so that an old ready message cannot satisfy the next wait.
        window_->destroy();
        window_.reset();
        terminal_->received.clear();
    }
    // Taken away before the second half and before other tests, where it could sign on a window
    // meant to start without a login.
    std::filesystem::remove(token);

    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    plat::send(window_->handle(), UM_IMSHOW);
    EXPECT_TRUE(window_->isVisible());
    // Closing an embedded window hides it and keeps the connection, so the terminal can bring it
    // back at once.
    plat::send(window_->handle(), plat::WM_CLOSE);
    EXPECT_TRUE(window_->exists()) << "embedded use only hides";
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->State(), CQirvoIMClientDlg::kSignedOn);
}

// Started by the terminal, the main window stays hidden until the user asks
// for it: it never takes the keyboard from the window the user types in.
TEST_F(MainWindowTest, StartedByTheTerminalItTakesNoKeyboardFromTheUsersWindow) {
    // Stands for the window the user is working in; it must have the keyboard before the main
    // window is created, or keeping it would prove nothing.
    plat::Window typing;
    ASSERT_TRUE(typing.create(nullptr, plat::Rect::fromSize(400, 300, 320, 120), plat::ws::Visible));
    plat::Edit field;
    ASSERT_TRUE(field.create(typing, 1, plat::Rect::fromSize(10, 10, 200, 22)));
    // The desktop gives the keyboard to the window shown.
    field.setFocus();
    ASSERT_TRUE(pumpUntil([&] { return field.hasFocus(); })) << "the user's window never had the keyboard";

    // Counts the moments the window is shown: WM_SHOWWINDOW has a non-zero first parameter for
    // showing and zero for hiding. A window shown for an instant and hidden again is counted too,
    // which a look at isVisible() afterwards would miss.
    struct Watched : CQirvoIMClientDlg {
        using CQirvoIMClientDlg::CQirvoIMClientDlg;
        int shown = 0;
        plat::LResult handleMessage(plat::Message& m) override {
            if (m.id == plat::WM_SHOWWINDOW && m.wparam) ++shown;
            return CQirvoIMClientDlg::handleMessage(m);
        }
    };
    CTalvorAccount::Instance().SetLoginInfo(L"alice", L"alice-cookie");
    // window_ takes ownership in the next line; the plain pointer remains for reading the counter,
    // which the base type does not have.
    auto* watched = new Watched(std::vector<std::string>{std::to_string(terminal_->handle()), "0", "0"}, false);
    window_.reset(watched);
    window_->coreFolder = folder_.path() / "purple";
    ASSERT_TRUE(window_->Create());
    ASSERT_TRUE(signedOn());
    EXPECT_EQ(watched->shown, 0) << "the main window showed";
    EXPECT_TRUE(field.hasFocus()) << "the user's window lost the keyboard";
    // Asked for, it shows.
    plat::send(window_->handle(), UM_IMSHOW);
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWindowTest, CopyDataOpensChatsOnlyFromTheTerminal) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    // Another window of the same kind, so the two requests below differ in nothing but the sender.
    TerminalProbe stranger;
    const std::string request = EncodeCopyData(6, L"{name:room1,username:carol,type:100}");
    // Looks up both the account and the conversation, so it is false as well while the account
    // does not exist. It captures nothing and can serve directly as the wait condition.
    auto chatWithCarol = [] {
        PurpleAccount* account = purple_accounts_find("alice@localhost/talvor", "prpl-jabber");
        return account && purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "carol@localhost", account);
    };
    // The record holds only a pointer and a size, so the request text has to live until the
    // dispatch returns.
    plat::CopyDataStruct record{0, static_cast<std::uint32_t>(request.size()), request.data()};
    // The first parameter of WM_COPYDATA is the sender's handle, and the main window compares it
    // with the terminal it was started by.
    window_->dispatch(plat::WM_COPYDATA, static_cast<plat::WParam>(stranger.handle()), reinterpret_cast<plat::LParam>(&record));
    EXPECT_FALSE(chatWithCarol()) << "another window's request is dropped";
    window_->dispatch(plat::WM_COPYDATA, static_cast<plat::WParam>(terminal_->handle()), reinterpret_cast<plat::LParam>(&record));
    EXPECT_TRUE(pumpUntil(chatWithCarol));
}

// A page of the terminal hands the client a request (UM_SENDTOIM): the
// terminal sends it as type 6 on the page's behalf, spelt "type=chat".
TEST_F(MainWindowTest, APageRequestHandedOnByTheTerminalOpensTheChat) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    // The name is empty, which is fine for type 100, a chat with one person. In the next test,
    // type 1 with an empty name makes no room.
    const std::string record = "type=chat;my=im;context={name:,username:bob,type:100};reverse=;";
    ASSERT_TRUE(plat::copyData(window_->handle(), terminal_->handle(), 0, record));
    EXPECT_TRUE(pumpUntil([] {
        PurpleAccount* account = purple_accounts_find("alice@localhost/talvor", "prpl-jabber");
        return account && purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", account);
    }));
}

TEST_F(MainWindowTest, RoomRequestsAndStockSharingReachTheRoomWindows) {
    std::vector<RoomRequest> created;
    int shares = 0;
    LiveRoomHooks hooks;
    // The hooks are global and write to locals of this test, so they are replaced by an empty set
    // before the test ends.
    hooks.createFromRequest = [&created](const RoomRequest& r) { created.push_back(r); };
    hooks.showStockShare = [&shares] { ++shares; };
    SetLiveRoomHooks(hooks);
    // A room needs the braces, a name and the type inside the context, and message type 6 around
    // it. Missing permissions default to 100. The rows that lack one of these must create nothing.
    struct Row {
        int type;
        const wchar_t* context;
        const wchar_t* permissions;  // null: no room is made
    } rows[] = {
        {6, L"{name:room1,username:carol,type:1}", L"100"},
        {6, L"{name:room1,username:carol,type:1,permissions:5}", L"5"},
        {6, L"{name:,username:carol,type:1}", nullptr},
        {6, L"{name:room1,username:carol}", nullptr},
        {6, L"name:room1,username:carol,type:1", nullptr},
        {7, L"{name:room1,username:carol,type:1}", nullptr},
    };
    // Dispatching is synchronous, so the local request text outlives its use and the result can be
    // checked right after the call.
    auto send = [this](int type, const std::wstring& context) {
        const std::string request = EncodeCopyData(type, context);
        plat::CopyDataStruct record{0, static_cast<std::uint32_t>(request.size()), request.data()};
        window_->dispatch(plat::WM_COPYDATA, static_cast<plat::WParam>(terminal_->handle()),
                          reinterpret_cast<plat::LParam>(&record));
    };
    open(L"alice", L"alice-cookie");
    // The first row is valid and makes a room later on, so it is dropped here for its timing
    // alone.
    send(6, rows[0].context);
    EXPECT_TRUE(created.empty()) << "requests before the sign-on are dropped";
    ASSERT_TRUE(signedOn());
    for (const Row& row : rows) {
        // Emptied for each row, so the size tells what this request did.
        created.clear();
        send(row.type, row.context);
        if (!row.permissions) {
            EXPECT_TRUE(created.empty()) << plat::text::toUtf8(row.context);
            continue;
        }
        ASSERT_EQ(created.size(), 1u) << plat::text::toUtf8(row.context);
        EXPECT_EQ(created[0].name, L"room1");
        EXPECT_EQ(created[0].username, L"carol");
        EXPECT_EQ(created[0].permissions, row.permissions);
    }
    window_->dispatch(UM_IMSHARESTOCKS);
    EXPECT_EQ(shares, 1);

    // Group chats, circle chats and opened circles go to the rooms' windows.
    std::vector<std::string> handed;
    hooks.attachToRoom = [&](PurpleConversation* c) {
        handed.push_back("room " + std::to_string(reinterpret_cast<std::uintptr_t>(c) & 0xF));
        return true;
    };
    hooks.presentCircleChat = [&](PurpleConversation* c) {
        handed.push_back("circle chat " + std::to_string(reinterpret_cast<std::uintptr_t>(c) & 0xF));
    };
    hooks.openCircleChat = [&](PurpleCircle* n) {
        handed.push_back("circle " + std::to_string(reinterpret_cast<std::uintptr_t>(n) & 0xF));
    };
    SetLiveRoomHooks(hooks);
    // Aligned to 16 bytes, so the lowest four bits of an address inside give its offset: opaque +
    // 1 is reported as 1. This shows that the very pointer was passed on, without making real
    // conversations.
    alignas(16) char opaque[32];  // the main window never looks inside these
    window_->AttachConversationToLiveRoom(reinterpret_cast<PurpleConversation*>(opaque + 1));
    window_->PresentCircleChat(reinterpret_cast<PurpleConversation*>(opaque + 2));
    window_->dispatch(UM_OPENCIRCLECHAT, reinterpret_cast<plat::WParam>(opaque + 3));
    // A null circle, like the null conversation in the next line, is dropped before it reaches a
    // hook, so three entries are expected from five calls.
    window_->dispatch(UM_OPENCIRCLECHAT, 0);
    window_->PresentCircleChat(nullptr);
    EXPECT_EQ(handed, (std::vector<std::string>{"room 1", "circle chat 2", "circle 3"}));
    SetLiveRoomHooks({});
    window_->dispatch(UM_IMSHARESTOCKS);  // nothing installed: nothing happens
    window_->AttachConversationToLiveRoom(reinterpret_cast<PurpleConversation*>(opaque + 1));
    window_->dispatch(UM_OPENCIRCLECHAT, reinterpret_cast<plat::WParam>(opaque + 3));
    // Still three: with an empty set of hooks the calls above do nothing and do not fail.
    EXPECT_EQ(handed.size(), 3u);
}

TEST_F(MainWindowTest, AltShiftXOpensTheCaptureUnlessALiveRoomIsInFront) {
    plat::Window room;
    ASSERT_TRUE(room.create(nullptr, plat::Rect::fromSize(0, 0, 50, 40), plat::ws::Frameless));
    LiveRoomHooks hooks;
    // The client asks this hook whether the window that gets the key is a live room, and here one
    // plain window plays that part.
    hooks.isRoomWindow = [&room](plat::Handle h) { return h == room.handle(); };
    SetLiveRoomHooks(hooks);
    // The test needs the window but no connection, so the login may be one the server does not
    // know.
    open(L"nobody", L"");
    // One capture window serves the whole process, so it is hidden first in case an earlier test
    // left it open.
    ui::CCatchScreenDlg& capture = ui::GetCatchScreenDlg();
    capture.hide();
    // Plays the keys as fingers would: the modifiers go down before X and come up after it. Both
    // have to be down when X arrives, or it is only a letter.
    auto altShiftX = [](plat::Window& target) {
        plat::playKey(target, plat::VK_MENU, true);
        plat::playKey(target, plat::VK_SHIFT, true);
        plat::playKey(target, 'X', true);
        plat::playKey(target, 'X', false);
        plat::playKey(target, plat::VK_SHIFT, false);
        plat::playKey(target, plat::VK_MENU, false);
    };
    altShiftX(room);
    EXPECT_FALSE(capture.exists() && capture.isVisible()) << "a live room keeps its keys";
    plat::playKey(*window_, 'X', true);
    plat::playKey(*window_, 'X', false);
    EXPECT_FALSE(capture.exists() && capture.isVisible()) << "X alone is only a letter";
    altShiftX(*window_);
    EXPECT_TRUE(capture.exists() && capture.isVisible());
    capture.Cancel();
    EXPECT_FALSE(capture.isVisible());
    SetLiveRoomHooks({});
}

TEST_F(MainWindowTest, CircleHeadingsCountTheirCirclesAndFollowTheExpertFlag) {
    // Lists the headings and, with two blanks in front, their circles, so one comparison covers
    // the counts, the order and the texts.
    auto topLevel = [this] {
        std::vector<std::wstring> out;
        plat::TreeView& tree = window_->CircleTree();
        for (plat::TreeItem h = tree.childItem(plat::kTreeRoot); h; h = tree.nextSibling(h)) {
            out.push_back(tree.text(h));
            for (plat::TreeItem c = tree.childItem(h); c; c = tree.nextSibling(c)) out.push_back(L"  " + tree.text(c));
        }
        return out;
    };
    // Builds the menu for no particular circle and marks disabled entries with "(off)", as bob
    // still sees the entry for creating but cannot use it.
    auto circleMenu = [this] {
        ::menu::CTalvorMenu menu;
        menu.Create(window_.get());
        window_->BuildCircleMenu(0, menu);
        std::vector<std::wstring> out;
        for (const auto& item : menu.RootPanel()->items) out.push_back(item->text + (item->enabled ? L"" : L"(off)"));
        return out;
    };
    // bob is no expert: no heading for created circles, no creating.
    open(L"bob", L"bob-cookie");
    ASSERT_TRUE(signedOn());
    EXPECT_EQ(topLevel(), std::vector<std::wstring>{L"我加入的圈子 [0]"});
    EXPECT_EQ(circleMenu(), (std::vector<std::wstring>{L"创建圈子(off)", L"加入圈子"}));
    // The second half needs another user, so the first window and its chat core are ended before
    // the next open().
    window_->destroy();
    window_.reset();

    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    // The expert flag arrives by itself after the sign-on, and the second heading appears only
    // then, hence two waits.
    ASSERT_TRUE(pumpUntil([] { return CTalvorAccount::Instance().IsMasterhand(); }));
    ASSERT_TRUE(pumpUntil([&] { return topLevel().size() == 2; }));
    EXPECT_EQ(topLevel(), (std::vector<std::wstring>{L"我创建的圈子 [0]", L"我加入的圈子 [0]"}));
    EXPECT_EQ(circleMenu(), (std::vector<std::wstring>{L"创建圈子", L"加入圈子"}));
    // The addresses of three local variables serve as keys for circles: the tree needs a distinct
    // pointer for each one and no circle behind it.
    int a = 0, b = 0, c = 0;
    window_->InsertCircleNode(&a, L"圈甲", true);
    window_->InsertCircleNode(&b, L"圈乙", false);
    window_->InsertCircleNode(&c, L"圈丙", true);
    window_->InsertCircleNode(&a, L"圈甲", true);  // known already: nothing
    window_->UpdateCircleNodeText(&b, L"圈乙二");
    EXPECT_EQ(topLevel(), (std::vector<std::wstring>{L"我创建的圈子 [2]", L"  圈甲", L"  圈丙", L"我加入的圈子 [1]",
                                                     L"  圈乙二"}));
    // The two lookups are each other's reverse: from the circle to its item and back.
    EXPECT_EQ(window_->CircleItems().NodeOf(window_->CircleItems().ItemOf(&c)), &c);
    // Two created circles are taken away, which brings the count from 2 to 0. The repeated removal
    // finds no item and must not count down again.
    window_->RemoveCircleNode(&a);
    window_->RemoveCircleNode(&c);
    window_->RemoveCircleNode(&c);  // gone already: nothing
    EXPECT_EQ(topLevel(), (std::vector<std::wstring>{L"我创建的圈子 [0]", L"我加入的圈子 [1]", L"  圈乙二"}))
        << "the last created circle leaves the heading at 0";
    // A count already at 0 stays there.
    window_->InsertCircleNode(&a, L"圈甲", true);
    // Lowers the count by hand from 1 to 0 while the circle is still in the tree. Removing the
    // circle would then give -1, and the count has to stop at 0.
    window_->CircleItems().AddToCount(CCircleTreeItems::kCreated, -1, false);
    window_->RemoveCircleNode(&a);
    EXPECT_EQ(window_->CircleItems().Count(CCircleTreeItems::kCreated), 0);
    // The hidden tree of circle groups has its own headings.
    EXPECT_NE(window_->CircleGroupItems().HeadingItem(CCircleTreeItems::kCreated), 0u);
    EXPECT_NE(window_->CircleGroupItems().HeadingItem(CCircleTreeItems::kJoined), 0u);
}

TEST_F(MainWindowTest, CircleCommandsCheckTheExpertFlagAndTheLimit) {
    // One list takes the texts of the message boxes and the other the hooks called, so a refused
    // command shows in the first and an accepted one in the second.
    std::vector<std::string> boxes, hooked;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(plat::text::toUtf8(box.text));
        return plat::IDOK;
    });
    LiveRoomHooks hooks;
    hooks.showCreateCircle = [&] { hooked.push_back("create"); };
    hooks.showCircleList = [&] { hooked.push_back("list"); };
    // Adds one entry with the circle's name, which shows later that the menu was asked for the
    // right circle.
    hooks.buildCircleMenu = [&](PurpleCircle* circle, ::menu::CTalvorMenu& menu) {
        menu.AppendItem(nullptr, 4009, plat::text::fromUtf8(circle->name));
    };
    SetLiveRoomHooks(hooks);
    open(L"bob", L"bob-cookie");
    ASSERT_TRUE(signedOn());
    // 4004 creates a circle and 4005 shows the list. For bob the first ends in a box and the
    // second goes through, as the list needs no expert.
    window_->OnMenuCommand(4004);
    window_->OnMenuCommand(4005);
    EXPECT_EQ(boxes, std::vector<std::string>{"只有高手才可以创建圈子！"});
    EXPECT_EQ(hooked, std::vector<std::string>{"list"});
    window_->destroy();
    window_.reset();

    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    ASSERT_TRUE(pumpUntil([] { return CTalvorAccount::Instance().IsMasterhand(); }));
    window_->OnMenuCommand(4004);
    EXPECT_EQ(hooked.back(), "create");
    // The circles the server makes reach the tree through the circle list.
    for (const char* name : {"one", "two", "three"}) ASSERT_TRUE(CreateCircle(name, ""));
    // The server answers each creation by itself. The limit is checked against the owned circles
    // known so far, so the test waits until all three count.
    ASSERT_TRUE(pumpUntil([] { return CountOwnedCircles() == 3; }));
    plat::TreeView& tree = window_->CircleTree();
    const plat::TreeItem created = window_->CircleItems().HeadingItem(CCircleTreeItems::kCreated);
    EXPECT_EQ(tree.text(created), L"我创建的圈子 [3]");
    window_->OnMenuCommand(4004);
    EXPECT_EQ(boxes.back(), "您最多只能创建3个圈子！");
    // alice's first try, made when she had no circle, remains the only one that reached the hook;
    // the one at the limit did not.
    EXPECT_EQ(std::count(hooked.begin(), hooked.end(), "create"), 1);
    // A circle's menu comes from the circles' windows.
    ::menu::CTalvorMenu menu;
    menu.Create(window_.get());
    // The first child of the heading is the circle created first, "one".
    window_->BuildCircleMenu(tree.childItem(created), menu);
    ASSERT_EQ(menu.RootPanel()->items.size(), 1u);
    EXPECT_EQ(menu.RootPanel()->items[0]->text, L"one");
    // The hooks refer to the lists above and must not outlive them.
    SetLiveRoomHooks({});
}

TEST_F(MainWindowTest, AddGroupAndAddFriendDialogs) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    // A group of the account: one that holds a contact.
    AddBuddyToGroup("我的好友", "bob@localhost", "", "");
    ASSERT_TRUE(pumpUntil([&] { return FindBuddy("bob@localhost") != nullptr; }));
    // 4002 opens the dialog for a new group. It stays open after a refusal, so one window serves
    // all the rows.
    window_->OnMenuCommand(4002);
    CAddGroupDlg* dialog = window_->AddGroupWindow();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->exists());
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box.caption + L"|" + box.text);
        return plat::IDOK;
    });
    struct Row {
        std::wstring name, box;
    };
    // Blanks alone count as no name. "&", "$" and "|" are refused anywhere in the name, and an
    // existing group is not made twice. Each row must raise one box, so the checks stop at the
    // first failure.
    const Row rows[] = {
        {L"   ", L"提示|请输入要添加好友分组名称。"},
        {L"A&B", L"错误|组名中不能包含如下字符:\n &, $, |"},
        {L"价$值", L"错误|组名中不能包含如下字符:\n &, $, |"},
        {L"x|y", L"错误|组名中不能包含如下字符:\n &, $, |"},
        {L"我的好友", L"错误|好友分组已经存在, 请重新添加!"},
    };
    for (const Row& r : rows) {
        boxes.clear();
        dialog->name->SetText(r.name);
        dialog->OnAddGroup();
        ASSERT_EQ(boxes.size(), 1u) << plat::text::toUtf8(r.name);
        EXPECT_EQ(boxes[0], r.box) << plat::text::toUtf8(r.name);
        EXPECT_TRUE(dialog->exists()) << "the dialog stays";
    }
    boxes.clear();
    // The blanks around the name are cut before the group is made: the lookup below finds it
    // without them.
    dialog->name->SetText(L"  同事  ");
    dialog->OnAddGroup();
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(purple_find_group("同事"), nullptr) << "made without the blanks";

    // The add-friend dialog picks "我的好友" and sends the request with the message.
    window_->ShowAddContact(L"carol@localhost");
    CAddBuddyDlg* add = window_->AddBuddyWindow();
    ASSERT_NE(add, nullptr);
    // The dialog shows the part of the address before the "@".
    EXPECT_EQ(add->accountName->text, L"carol");
    EXPECT_EQ(add->groups->windowText(), L"我的好友");
    EXPECT_FALSE(add->AlreadyFriend());
    EXPECT_EQ(add->addButton->GetText(), L"添加");
    add->message->SetText(L"我是alice");
    add->OnAdd();
    // The contact enters the list once the request has been handled, so the group can be read only
    // after this wait.
    ASSERT_TRUE(pumpUntil([&] { return FindBuddy("carol@localhost") != nullptr; }));
    EXPECT_EQ(GetGroupDisplayName(purple_buddy_get_group(FindBuddy("carol@localhost"))), L"我的好友");
    EXPECT_FALSE(add->isVisible());
    // The answerer refers to the local list of boxes, so the plain one is put back.
    answerNotices();
}

// bob, signed on in the same core, so the two chat windows can be watched.
PurpleAccount* partner(int port) {
    // A resource of its own, so this session does not conflict with another one of the same user.
    PurpleAccount* account = purple_account_new("bob@localhost/partner", "prpl-jabber");
    purple_account_set_password(account, "bob-cookie");
    purple_account_set_string(account, "connect_server", "localhost");
    // Uses encryption when the server offers it, and the next line lets the password go over an
    // unencrypted stream without asking; both are for the local test server.
    purple_account_set_string(account, "connection_security", "opportunistic_tls");
    purple_account_set_bool(account, "auth_plain_in_clear", TRUE);
    purple_account_set_int(account, "port", port);
    purple_accounts_add(account);
    // libpurple keeps the enabled state for each user interface, and "talvor" is the name this
    // client goes by.
    purple_account_set_enabled(account, "talvor", TRUE);
    purple_account_set_status(account, "available", TRUE, nullptr);
    purple_account_connect(account);
    return account;
}

TEST_F(MainWindowTest, ChatWindowsSendAndReceive) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    PurpleAccount* bob = partner(server_->port());
    ASSERT_TRUE(pumpUntil([&] { return purple_account_is_connected(bob); }));
    // Both accounts live in one core, so conversations have to be looked up together with their
    // account, or bob's side could be taken for alice's.
    PurpleAccount* alice = purple_accounts_find("alice@localhost/talvor", "prpl-jabber");
    ASSERT_NE(alice, nullptr);

    window_->OpenChatWindow(alice, "bob@localhost");
    PurpleConversation* aliceChat = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", alice);
    ASSERT_NE(aliceChat, nullptr);
    CConversationDlg* mine = window_->ChatWindowOf(aliceChat);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isVisible());
    EXPECT_EQ(mine->PartnerName(), L"bob");
    EXPECT_EQ(mine->HintText(), L"您正在与陌生人会话");
    EXPECT_FALSE(mine->SendButton()->GetEnabled()) << "nothing to send yet";

    // Enter alone is a line break; Ctrl+Enter sends text and emotions.
    mine->Input().setFocus();
    mine->Input().typeText(L"你好 https://example.invalid/hq ");
    EXPECT_TRUE(mine->SendButton()->GetEnabled());
    // False means the key was not used up, so the input field inserts its own line break; with
    // Ctrl the call sends and gives true.
    EXPECT_FALSE(mine->OnInputKey(plat::VK_RETURN, false));
    const auto& faces = window_->Emotions().GetSystemEmotions();
    // Eleven faces are needed further down to go one over the limit, so the test stops here when
    // fewer are installed.
    ASSERT_GE(faces.size(), 11u);
    ASSERT_TRUE(mine->Input().InsertEmotion(faces[0]));
    ASSERT_TRUE(mine->OnInputKey(plat::VK_RETURN, true));
    EXPECT_EQ(mine->Input().length(), 0) << "a sent input is emptied";
    EXPECT_NE(mine->Output().text().find(L"你好 https://example.invalid/hq"), std::wstring::npos)
        << plat::text::toUtf8(mine->Output().text());
    EXPECT_EQ(mine->Output().objectCount(), 1) << "the emotion is shown as its picture";
    EXPECT_EQ(mine->Output().text().rfind(L"alice (", 0), 0u) << "the sender heads its own message, without an address";

    // bob's window opens minimised and flashes, with the message in it.
    PurpleConversation* bobChat = nullptr;
    // The partner may be listed with or without the resource, so both names are tried. The window
    // is made in a further step, hence the condition waits for that too.
    ASSERT_TRUE(pumpUntil([&] {
        bobChat = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "alice@localhost/talvor", bob);
        if (!bobChat) bobChat = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "alice@localhost", bob);
        return bobChat && window_->ChatWindowOf(bobChat);
    }));
    CConversationDlg* theirs = window_->ChatWindowOf(bobChat);
    // A chat opened by an incoming message asks for attention by flashing but does not come to the
    // front, unlike alice's, which she opened herself.
    EXPECT_TRUE(theirs->isMinimized());
    EXPECT_TRUE(theirs->isFlashing());
    const std::wstring shown = theirs->Output().text();
    EXPECT_NE(shown.find(L"你好 https://example.invalid/hq"), std::wstring::npos);
    EXPECT_EQ(theirs->Output().objectCount(), 1);
    // Positions are searched for in the text, as the header in front of the message contains a
    // time and has no fixed length.
    const int content = static_cast<int>(shown.find(L"你好"));
    EXPECT_EQ(theirs->Output().paragraphFormatAt(content).leftIndent, 20) << "content indented under its header";
    EXPECT_EQ(theirs->Output().formatAt(0).color, plat::rgb(0, 0, 255)) << "the header line is blue";
    EXPECT_EQ(shown.rfind(L"alice (", 0), 0u) << "the writer heads the message, without an address";
    const int link = static_cast<int>(shown.find(L"https://"));
    EXPECT_EQ(theirs->Output().formatAt(link).link, L"https://example.invalid/hq");

    // More than 10 emotions is refused with the box, and the input keeps them.
    std::wstring box;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& info) {
        box = info.caption + L"|" + info.text;
        return plat::IDOK;
    });
    // Eleven is one more than the limit of 10. The message is refused as a whole: nothing is sent
    // and no face is taken out.
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(mine->Input().InsertEmotion(faces[i]));
    mine->SendInput();
    EXPECT_EQ(box, L"提示|单次发送表情上限是10个, \n发送图片上限是3个.");
    EXPECT_EQ(mine->Input().CountObjects(ui::kObjectEmotion), 11);
    answerNotices();

    mine->move(plat::Rect::fromSize(0, 0, 480, 420));
    mine->Input().ClearAll();
    mine->Input().typeText(L"明天见");
    // The emotion picker opens above its button; a choice lands in the input.
    mine->OnEmotionClicked(0);
    ui::CSelectEmotionPopupDlg* picker = mine->Picker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->exists());
    EXPECT_EQ(picker->windowRect().height(), 232);
    // The picker's rectangle is in screen coordinates and the button's in those of the chat
    // window, so the first is converted before the two are compared.
    const plat::Rect placed = mine->screenToClient(picker->windowRect());
    EXPECT_EQ(placed.left, mine->EmotionButton()->rect.left);
    EXPECT_EQ(placed.bottom, mine->EmotionButton()->rect.top) << "the picker stands on its button";
    EXPECT_TRUE(picker->isVisible());
    {
        // The picker is a window of its own: the picture shows it where it stands.
        plat::Image shot = mine->grab();
        plat::Canvas canvas(shot);
        canvas.drawImage(picker->grab(), placed.left, placed.top);
        shot.save(IMCLIENT_SHOT_DIR "imclient_conversation.png");
    }
    ui::CTalvorEmotionPictureBox* cell = picker->grid->cells[1];
    // The middle of the second cell, so the click surely lies inside it. The choice counts when
    // the button is released in the cell it was pressed in.
    ui::CTalvorMouseArgs click(0, 1, (cell->rect.left + cell->rect.right) / 2, (cell->rect.top + cell->rect.bottom) / 2);
    cell->OnLButtonDown(click);
    cell->OnLButtonUp(click);
    EXPECT_EQ(mine->Input().CountObjects(ui::kObjectEmotion), 1);
    // The picker is not destroyed inside its own click handler but a little later, so the loop has
    // to run first.
    EXPECT_TRUE(pumpUntil([&] { return !picker->exists(); })) << "the picker closes after a choice";
    // The stock picker, opened again, closes when it loses the focus.
    mine->OnEmotionClicked(1);
    picker = mine->Picker();
    ASSERT_TRUE(picker->exists());
    EXPECT_EQ(picker->title->caption, L"股票表情");
    // Losing the focus is how a click elsewhere reaches the picker. Here too the window closes
    // after the handler returns.
    picker->dispatch(plat::WM_KILLFOCUS);
    EXPECT_TRUE(pumpUntil([&] { return !picker->exists(); }));
}

// A partner's flood of long messages: the output is emptied past its bound,
// so its memory stays bounded and the newest message shows. (How fast each
// is written, without reading the output back, is measured by
// imclient_message_write_bench.)
TEST_F(MainWindowTest, AFloodOfLongMessagesKeepsTheChatWindowQuickAndBounded) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    PurpleAccount* alice = purple_accounts_find("alice@localhost/talvor", "prpl-jabber");
    ASSERT_NE(alice, nullptr);
    window_->OpenChatWindow(alice, "bob@localhost");
    PurpleConversation* chat = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", alice);
    ASSERT_NE(chat, nullptr);
    CConversationDlg* mine = window_->ChatWindowOf(chat);
    ASSERT_NE(mine, nullptr);

    // Padded to at least 1000 bytes and starting with a link, so each message also takes the path
    // that marks links.
    std::string body = "行情 https://example.invalid/flood ";
    while (body.size() < 1000) body += "abcdefghij";
    // Enough for the output to be emptied several times over.
    constexpr int kMessages = 500;
    for (int i = 0; i < kMessages; ++i) {
        const std::string message = std::to_string(i) + "#" + body;
        // Written straight into the conversation as if received, so 500 messages arrive without
        // any network traffic.
        purple_conv_im_write(PURPLE_CONV_IM(chat), "bob@localhost", message.c_str(), PURPLE_MESSAGE_RECV, time(nullptr));
        // The bound is checked after each write. The extra 4096 units leave room for the message
        // just added, a little over 1000 characters, with its header.
        EXPECT_LE(mine->Output().length(), imui::kChatMaxOutputUnits + 4096) << "message " << i;
    }
    const std::wstring shown = mine->Output().textRange(0, -1);
    EXPECT_NE(shown.find(std::to_wstring(kMessages - 1) + L"#行情"), std::wstring::npos) << "the last message is shown";
    // The line break in front is needed: without it "0#行情" would also be found in message 490.
    EXPECT_EQ(shown.find(L"\n0#行情"), std::wstring::npos) << "the first ones are gone";
}

// A peer's rich text (XHTML-IM) nested deeper than the chat markup ever
// goes loses its rich text as its stanza is read: the message shows its
// plain body, and neither the chat library's writing, its log nor the
// window walks the thousands of levels (each message used to cost the UI
// thread hundreds of milliseconds, and showed nothing within the length a
// window shows). Rich text within the bound still shows.
TEST_F(MainWindowTest, RichTextNestedTooDeepShowsThePlainBody) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    PurpleAccount* alice = purple_accounts_find("alice@localhost/talvor", "prpl-jabber");
    ASSERT_NE(alice, nullptr);
    // Built on the bare protocol because the chat library would not send such a stanza by itself.
    testkit::RawXmppStream bob(server_->port());
    ASSERT_TRUE(bob.signInAndBind("localhost", "bob", "bob-cookie", "raw"));

    // The <html> and <body> elements count two levels of the nesting.
    const int spansAtTheBound = static_cast<int>(ui::kMaxMarkupDepth) - 2;
    struct Case {
        int spans;
        bool richShown;
    };
    // One case at the limit and one just past it pin down the boundary. The deepest comes twice,
    // so the second shows that messages are still handled after the first.
    const Case cases[] = {{3, true}, {spansAtTheBound, true}, {spansAtTheBound + 1, false}, {19000, false}, {19000, false}};
    auto message = [](const std::string& id, const std::string& body, const std::string& rich) {
        return "<message to='alice@localhost/talvor' type='chat' id='" + id + "'><body>" + body + "</body>" + rich +
               "</message>";
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string opening, closing;
        for (int level = 0; level < cases[i].spans; ++level) opening += "<span>", closing += "</span>";
        const std::string n = std::to_string(i);
        ASSERT_TRUE(bob.send(message("deep" + n, "plain " + n,
                                     "<html xmlns='http://jabber.org/protocol/xhtml-im'>"
                                     "<body xmlns='http://www.w3.org/1999/xhtml'>" +
                                         opening + "rich " + n + closing + "</body></html>")));
    }
    // The message after them shows once they were handled, in order.
    ASSERT_TRUE(bob.send(message("after", "after them", "")));
    CConversationDlg* chat = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        PurpleConversation* conversation =
            purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost/raw", alice);
        if (!conversation) conversation = purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, "bob@localhost", alice);
        chat = conversation ? window_->ChatWindowOf(conversation) : nullptr;
        return chat && chat->Output().text().find(L"after them") != std::wstring::npos;
    }));
    const std::wstring shown = chat->Output().text();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].spans) + " levels of <span>");
        const std::wstring n = std::to_wstring(i);
        // The two checks are opposites, so each message must show exactly one of its versions: the
        // rich text within the bound, the plain body past it.
        EXPECT_EQ(shown.find(L"rich " + n) != std::wstring::npos, cases[i].richShown);
        EXPECT_EQ(shown.find(L"plain " + n) != std::wstring::npos, !cases[i].richShown);
    }
    EXPECT_EQ(shown.find(L"<span"), std::wstring::npos) << "no tag is shown as text";
}

TEST_F(MainWindowTest, FriendRequestsAreAcceptedIntoAGroupOrDenied) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    PurpleAccount* bob = partner(server_->port());
    ASSERT_TRUE(pumpUntil([&] { return purple_account_is_connected(bob); }));
    // Puts alice on bob's list first and then sends the request with its message. The null
    // arguments take the defaults of the chat library, so no group has to exist.
    auto ask = [&] {
        PurpleBuddy* buddy = purple_buddy_new(bob, "alice@localhost", nullptr);
        purple_blist_add_buddy(buddy, nullptr, nullptr, nullptr);
        purple_account_add_buddy_with_invite(bob, buddy, "我是bob");
    };
    ask();
    ASSERT_TRUE(pumpUntil([&] { return window_->ValidationWindows().size() == 1; }));
    CValidateMsgDlg* first = window_->ValidationWindows()[0];
    EXPECT_EQ(first->Question(), L"bob想要将您(alice)添加为好友, 是否同意?");
    EXPECT_TRUE(first->isMinimized());
    EXPECT_TRUE(first->isFlashing());
    // Closing the window denies.
    plat::send(first->handle(), plat::WM_CLOSE);
    // The window leaves the list once it is destroyed, which takes a turn of the main loop.
    EXPECT_TRUE(pumpUntil([&] { return window_->ValidationWindows().empty(); }));

    // bob asks again. The server drops a request while the one before it is
    // still pending, and alice's refusal travels on her own connection: it
    // may reach the server after bob's new request. bob asks until one
    // arrives, as a user would.
    auto askAgain = [&] {
        // The contact of the earlier request is still on bob's list and is removed first, so
        // repeated attempts do not pile up entries.
        if (PurpleBuddy* old = purple_find_buddy(bob, "alice@localhost")) purple_blist_remove_buddy(old);
        ask();
    };
    askAgain();
    // Up to six rounds of five seconds each; the loop ends as soon as a request is seen. When a
    // round passes without one, bob asks again.
    for (int attempt = 0; attempt < 6 && window_->ValidationWindows().empty(); ++attempt)
        if (!pumpUntil([&] { return !window_->ValidationWindows().empty(); }, std::chrono::seconds(5))) askAgain();
    ASSERT_EQ(window_->ValidationWindows().size(), 1u);
    CValidateMsgDlg* second = window_->ValidationWindows()[0];
    std::wstring box;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& info) {
        box = info.caption + L"|" + info.text;
        return plat::IDOK;
    });
    // An empty group is refused before anything is accepted: the window stays, and the same
    // request can be accepted a few lines later.
    second->groups->setWindowText(L"");
    second->OnAccept();
    EXPECT_EQ(box, L"错误|请选择好友分组!");
    answerNotices();
    // This group does not exist yet, so the acceptance has to make it.
    second->groups->setWindowText(L"同学");
    second->OnAccept();
    ASSERT_TRUE(pumpUntil([&] {
        PurpleBuddy* b = FindBuddy("bob@localhost");
        return b && GetGroupDisplayName(purple_buddy_get_group(b)) == L"同学";
    })) << "a typed group is made";
    EXPECT_TRUE(pumpUntil([&] { return window_->ValidationWindows().empty(); }));
}

TEST_F(MainWindowTest, SettingsKeepTheLoggingPreferencesWithOrWithoutAnAccount) {
    open(L"", L"");  // no account
    window_->OnMenuCommand(4000);
    CSystemSettingDlg* settings = window_->SettingsWindow();
    ASSERT_NE(settings, nullptr);
    // Both are switched on behind the open window, so the settings have to be loaded again before
    // the boxes show them.
    purple_prefs_set_bool("/purple/logging/log_ims", TRUE);
    purple_prefs_set_bool("/purple/logging/log_system", TRUE);
    settings->LoadSettings();
    // Whether strangers may write is stored with an account, so the box is disabled when there is
    // none. The logging preferences belong to the whole program and can be changed either way.
    EXPECT_FALSE(settings->strangerBox->GetEnabled());
    EXPECT_TRUE(settings->historyBox->GetCheck());
    settings->ApplySettings();
    EXPECT_TRUE(purple_prefs_get_bool("/purple/logging/log_ims")) << "\"确定\" keeps what it showed";
    EXPECT_TRUE(purple_prefs_get_bool("/purple/logging/log_system"));

    CTalvorAccount::Instance().SetLoginInfo(L"alice", L"alice-cookie");
    window_->SignOn();
    ASSERT_TRUE(signedOn());
    window_->OnMenuCommand(4000);
    settings = window_->SettingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->strangerBox->GetEnabled());
    PurpleAccount* alice = purple_accounts_find("alice@localhost/talvor", "prpl-jabber");
    // Compared with the stored value and not with a fixed one; the default TRUE matches what an
    // account without the setting allows.
    EXPECT_EQ(settings->strangerBox->GetCheck() != 0, purple_account_get_bool(alice, "allow_stranger_message", TRUE) != 0);
    settings->strangerBox->SetCheck(true);
    settings->historyBox->SetCheck(false);
    settings->ApplySettings();
    // Read with the opposite default, so the check passes only when the value was really stored.
    EXPECT_TRUE(purple_account_get_bool(alice, "allow_stranger_message", FALSE));
    EXPECT_FALSE(purple_prefs_get_bool("/purple/logging/log_ims"));
    // Turns the logging on again after the change made through the dialog.
    purple_prefs_set_bool("/purple/logging/log_ims", TRUE);
}

TEST_F(MainWindowTest, RenameChecksAndTheDebugWindowFollowsTheLines) {
    open(L"alice", L"alice-cookie");
    ASSERT_TRUE(signedOn());
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box.caption + L"|" + box.text);
        return plat::IDOK;
    });
    struct Row {
        bool group;
        std::wstring typed;
        bool passes;
        std::wstring name, box;
    };
    // Blanks alone are refused for a group but accepted for a contact, where an empty name takes
    // the alias away. The forbidden characters apply to both, and blanks around the name are cut.
    const Row rows[] = {
        {true, L"   ", false, L"", L"提示|重命名不能为空, 请重新输入!"},
        {false, L"   ", true, L"", L""},
        {true, L"a|b", false, L"", L"错误|组名中不能包含如下字符:\n &, $, |"},
        {false, L"a|b", false, L"", L"错误|组名中不能包含如下字符:\n &, $, |"},
        {true, L"  同事 ", true, L"同事", L""},
    };
    for (const Row& r : rows) {
        boxes.clear();
        CRenameDlg dialog(L"旧名", r.group, nullptr);
        ASSERT_TRUE(dialog.Create());
        dialog.edit->SetText(r.typed);
        EXPECT_EQ(dialog.CheckName(), r.passes) << plat::text::toUtf8(r.typed);
        if (r.passes) { EXPECT_EQ(dialog.Name(), r.name); }
        // A passing row expects an empty text here, which stands for no box at all.
        EXPECT_EQ(boxes.empty() ? std::wstring() : boxes[0], r.box) << plat::text::toUtf8(r.typed);
        EXPECT_EQ(dialog.edit->textLimit, 64);
    }
    answerNotices();

    GetAppOptionTable()->entries[L"DebugWindow"] = L"1";
    window_->OnMenuCommand(4010);
    CDebugDlg* debug = window_->DebugWindow();
    ASSERT_NE(debug, nullptr);
    // The open debug window is remembered as a preference, which is what reopens it at the next
    // start until it is closed.
    EXPECT_TRUE(purple_prefs_get_bool("/talvor/debug/enabled"));
    purple_debug_info("test", "第一行\n");
    EXPECT_NE(debug->Log().text().find(L"第一行"), std::wstring::npos);
    // A reader looking at older lines keeps the view.
    debug->Log().setSel(0, 2);
    purple_debug_info("test", "第二行\n");
    EXPECT_EQ(debug->Log().getSel(), std::make_pair(0, 2));
    EXPECT_NE(debug->Log().text().find(L"第二行"), std::wstring::npos);
    // Closing takes effect within the call: the window is gone from the main window and the
    // preference is off right after it.
    plat::send(debug->handle(), plat::WM_CLOSE);
    EXPECT_EQ(window_->DebugWindow(), nullptr);
    EXPECT_FALSE(purple_prefs_get_bool("/talvor/debug/enabled")) << "not reopened at the next start";
}

// Differs from its base by one flag, set in the constructor because SetUp hands it to the server
// before the test body runs.
class MainWindowRegistrationTest : public MainWindowTest {
protected:
    MainWindowRegistrationTest() { allowRegistration_ = true; }
};

// The create-account command's dialog, and the server's answer to the
// registration it asks for: a fresh name is registered with its password,
// a taken one refused. Neither registration signs the window on.
TEST_F(MainWindowRegistrationTest, CreateAccountChecksItsFieldsAndRegistersOnTheServer) {
    GetAppOptionTable()->entries[L"Standalone"] = L"1";
    open(L"", L"", true);  // no account signed on: the menu offers the command
    // Kept for a comparison at the end: a registration must leave the window's own status
    // untouched.
    const std::wstring statusLine = window_->StatusLine();
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box.caption + L"|" + box.text);
        return plat::IDOK;
    });
    std::map<std::string, bool> outcomes;
    // Notes the server's answer under the account's name. It is called from the main loop later
    // on, so the map has to live until both answers are in.
    const auto record = [&](PurpleAccount* account, bool registered) {
        outcomes[purple_account_get_username(account)] = registered;
    };
    {
        CAddAccountDlg dialog(window_.get());
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.accounts->count(), 0) << "no enabled account";
        dialog.OnDelete();  // nothing to delete
        EXPECT_EQ(dialog.accounts->curSel(), plat::CB_ERR);
        EXPECT_TRUE(dialog.remember->GetCheck());
        // Three tries: without a name, without a password, then complete. The first two raise one
        // box each, and the dialog stays usable after them.
        EXPECT_FALSE(dialog.OnCreate());
        dialog.nameEdit->SetText(L"dave");
        EXPECT_FALSE(dialog.OnCreate());
        dialog.passwordEdit.setText(L"dave-secret");
        dialog.remember->SetCheck(false);
        EXPECT_TRUE(dialog.OnCreate());
        const std::vector<std::wstring> expected = {L"账户|请输入用户名", L"账户|请输入密码"};
        EXPECT_EQ(boxes, expected);
        EXPECT_EQ(dialog.rememberPassword, 0);
        EXPECT_TRUE(CreateAndRegisterAccount(dialog.userName, dialog.password, dialog.rememberPassword != 0, record));
    }
    // bob exists on the server with another password, so this registration must be refused and
    // must not replace that password.
    EXPECT_TRUE(CreateAndRegisterAccount(L"bob", L"stolen", true, record));
    answerNotices();
    // The accounts are in the list right after the calls, while the server's answers are still on
    // the way.
    PurpleAccount* dave = purple_accounts_find("dave@localhost/talvor", "prpl-jabber");
    PurpleAccount* bob = purple_accounts_find("bob@localhost/talvor", "prpl-jabber");
    ASSERT_NE(dave, nullptr) << "the account is made";
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(purple_account_get_enabled(dave, "talvor"));
    EXPECT_EQ(purple_account_get_int(dave, "port", -1), server_->port());
    // Both registrations run at the same time on connections of their own and may end in either
    // order.
    ASSERT_TRUE(pumpUntil([&] { return !IsAccountRegistering(dave) && !IsAccountRegistering(bob); }))
        << server_->log();
    const std::map<std::string, bool> expected = {{"dave@localhost/talvor", true}, {"bob@localhost/talvor", false}};
    EXPECT_EQ(outcomes, expected);
    EXPECT_EQ(window_->State(), CQirvoIMClientDlg::kOffline);
    EXPECT_EQ(window_->StatusLine(), statusLine);
    EXPECT_TRUE(purple_account_is_disconnected(dave));
    const struct {
        const char* user;
        const char* password;
        bool signsIn;
    } signIns[] = {{"dave", "dave-secret", true}, {"bob", "stolen", false}, {"bob", "bob-cookie", true}};
    // Asks the server itself, past the client: dave can sign in, the refused password does not
    // work for bob, and his old one still does.
    for (const auto& c : signIns) {
        testkit::RawXmppStream stream(server_->port());
        const std::string answer = stream.signIn(server_->domain(), c.user, c.password);
        EXPECT_EQ(answer.find("<success") != std::string::npos, c.signsIn) << c.user << "/" << c.password << ": " << answer;
    }
    // Both accounts are stored, sorted by name; "删除" removes the chosen
    // one at once, also when the dialog then closes with "关闭".
    {
        CAddAccountDlg again(window_.get());
        ASSERT_TRUE(again.Create());
        ASSERT_EQ(again.accounts->count(), 2);
        EXPECT_EQ(again.accounts->text(0), L"bob@localhost/talvor");
        EXPECT_EQ(again.accounts->text(1), L"dave@localhost/talvor");
        // The first line is chosen at the start, and after a deletion the line that moves up is
        // chosen, so the index stays 0.
        EXPECT_EQ(again.accounts->curSel(), 0);
        again.OnDelete();
        ASSERT_EQ(again.accounts->count(), 1);
        EXPECT_EQ(again.accounts->text(0), L"dave@localhost/talvor");
        EXPECT_EQ(again.accounts->curSel(), 0);
        ui::CTalvorArgs args;
        // Fires the button's own signal, so the close goes through the same handler as a real
        // click.
        again.closeButton->clickSignal.emit(again.closeButton, args);
    }
    EXPECT_EQ(purple_accounts_find("bob@localhost/talvor", "prpl-jabber"), nullptr);
    // The same object as before: deleting one account left the other in place.
    EXPECT_EQ(purple_accounts_find("dave@localhost/talvor", "prpl-jabber"), dave);
}

}  // namespace
}  // namespace imtest
