// The room dialogs against a real XMPP server (black list, room list) and
// the pages framed by the real browser program against the test web
// server: the program starts from an argument vector with the dialog's
// handle, is placed when its page has loaded, and ends with its dialog.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <purple.h>

#include "app/qirvo_im_client_app.h"
#include "button_ex.h"
#include "core/app_options.h"
#include "http_server.h"
#include "list_box.h"
#include "live/black_list.h"
#include "live/browser_pages.h"
#include "live/room_list_dlg.h"
#include "net/ui_dispatcher.h"
#include "purple/conversation_services.h"
#include "purple/room_list.h"
#include "purple/room_moderation.h"
#include "purple/talvor_account.h"
#include "purple_session.h"
#include "room_list_clicks.h"
#include "room_web_routes.h"
#include "skin_images.h"
#include "testkit/support/processes.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/live_room_hooks.h"

namespace imtest {
namespace {

// The browser program posts to the dialogs from its own process: the
// application of this binary serves the program socket.
// Made the way every test of this binary makes it (whichever runs first).
void roomDialogsApp() { testkit::uiApp(true); }

// Runs what the UI dispatcher holds now (closed dialogs are freed there).
void drainRoomDialogs() {
    bool done = false;
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([&done] { done = true; });
    pumpUntil([&done] { return done; });
}

void loadRoomDialogSkin() {
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
}

// What the dialogs asked of the live rooms and circles, and the boxes shown.
struct RoomDialogRecorder {
    std::vector<std::vector<std::wstring>> liveRooms;
    std::vector<std::pair<std::wstring, std::wstring>> circleJoins;
    std::vector<std::wstring> boxes;

    void install() {
        RoomDialogActions actions;
        actions.createLiveRoom = [this](const std::wstring& name, const std::wstring& user, const std::wstring& type,
                                        const std::wstring& permissions, const std::wstring& topic) {
            liveRooms.push_back({name, user, type, permissions, topic});
        };
        actions.requestJoinCircle = [this](const std::wstring& owner, const std::wstring& circle) {
            circleJoins.emplace_back(owner, circle);
        };
        SetRoomDialogActions(actions);
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& box) {
            boxes.push_back(box.caption + L"|" + box.text);
            return plat::IDOK;
        });
    }
    static void uninstall() {
        SetRoomDialogActions({});
        plat::setMessageBoxAnswerer(nullptr);
    }
};

std::vector<std::wstring> listColumn(const plat::ListView& list, int column) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < list.itemCount(); ++i) texts.push_back(list.itemText(i, column));
    return texts;
}

int rowOf(const plat::ListView& list, const std::wstring& name) {
    for (int i = 0; i < list.itemCount(); ++i)
        if (list.itemText(i, 0) == name) return i;
    return -1;
}

// ---- Black list and room list on the chat server ---------------------------------

class RoomDialogsOnServer : public PurpleSession {
protected:
    void SetUp() override {
        roomDialogsApp();
        PurpleSession::SetUp();
        if (HasFatalFailure()) return;
        loadRoomDialogSkin();
        recorder_.install();
        // alice and bob may found rooms.
        GetAppOptionTable()->entries[L"alice"] = L"SuperAdmin";
        GetAppOptionTable()->entries[L"bob"] = L"SuperAdmin";
    }
    void TearDown() override {
        CRoomListDlg::CloseInstance();
        blackList_.reset();
        RoomDialogRecorder::uninstall();
        drainRoomDialogs();
        PurpleSession::TearDown();
        ui::ReleaseSkinImageTable();
        CTalvorAccount::Instance().SetLoginInfo(L"", L"");
        CTalvorAccount::Instance().SetMasterhand(false);
    }
    PurpleAccount* signOnAlice() {
        PurpleAccount* alice = signOn("alice", "alice-cookie");
        EXPECT_TRUE(pumpUntil([&] { return connected(alice); })) << server_->log();
        return alice;
    }
    void joinRoom(PurpleAccount* account, const std::string& room, const std::string& nick) {
        JoinChatRoom(account, room, "conference.localhost", nick);
        ASSERT_TRUE(pumpUntil([&] { return IsRoomJoined(account, room + "@conference.localhost") != 0; }))
            << server_->log();
    }

    // Rooms founded by a join are listed once configured: asks the server
    // again until it lists every room of `names`; the number of rooms it
    // lists then (the server keeps rooms of its own too), 0 when it never did.
    std::size_t serverListsRooms(PurpleAccount* account, const std::vector<std::string>& names) {
        struct Collector : IRoomListReceiver {
            std::vector<std::string> rooms;
            bool loaded = false;
            void AddRoom(PurpleRoomlistRoom* room) override { rooms.push_back(purple_roomlist_room_get_name(room)); }
            void OnRoomListLoaded() override { loaded = true; }
        };
        for (int attempt = 0; attempt < 50; ++attempt) {
            Collector collector;
            PurpleRoomlist* request = nullptr;
            FetchRoomList(account, &collector, &request);
            const bool answered = pumpUntil([&] { return collector.loaded; });
            ReleaseRoomList(&request);
            const bool all = std::all_of(names.begin(), names.end(), [&](const std::string& n) {
                return std::find(collector.rooms.begin(), collector.rooms.end(), n) != collector.rooms.end();
            });
            if (answered && all) return collector.rooms.size();
        }
        return 0;
    }

    RoomDialogRecorder recorder_;
    std::unique_ptr<CBlackListDlg> blackList_;
};

TEST_F(RoomDialogsOnServer, BlackListShowsAddsAndRemovesTheBarredUsers) {
    PurpleAccount* alice = signOnAlice();
    ASSERT_NO_FATAL_FAILURE(joinRoom(alice, "desk", "alice"));
    const std::string room = "desk@conference.localhost";
    PurpleConversation* conversation = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, room.c_str(), alice);
    ASSERT_NE(conversation, nullptr);
    ASSERT_EQ(AddToBlackList(room, "bob"), 1);
    ASSERT_EQ(AddToBlackList(room, "carol"), 1);

    ASSERT_NE(ShowBlackListDialog(blackList_, conversation), nullptr);
    CBlackListDlg& dialog = *blackList_;
    EXPECT_EQ(dialog.caption(), L"黑名单列表");
    EXPECT_EQ(dialog.RoomName(), room);
    // Refresh waits for the answer, which lists both barred users.
    ASSERT_TRUE(pumpUntil([&] { return dialog.refreshButton->IsEnabled(); })) << server_->log();
    std::vector<std::string> rows = dialog.RowJids();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"bob@localhost", "carol@localhost"}));
    ASSERT_EQ(dialog.listBox->ItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* name = dynamic_cast<ui::CTalvorText*>(dialog.listBox->GetItem(i)->children.FindByName(L"Member::Name"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(plat::text::toUtf8(name->text) + "@localhost", dialog.RowJids()[i]);
    }

    // Users the room barred meanwhile: a row once.
    EXPECT_EQ(dialog.AddMember(L"carol"), 0);
    EXPECT_EQ(dialog.AddMember(L"dave"), 1);
    EXPECT_EQ(dialog.AddMember(L"dave"), 0);
    EXPECT_EQ(dialog.RowJids().back(), "dave@localhost");

    std::vector<std::wstring> shown;
    dialog.showContactInfo = [&](const std::wstring& user) { shown.push_back(user); };
    const std::vector<std::string> before = dialog.RowJids();
    const int bob = static_cast<int>(std::find(before.begin(), before.end(), "bob@localhost") - before.begin());
    dialog.ShowRowInfo(bob);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"bob"});

    dialog.move(plat::Rect::fromSize(60, 60, 220, 460));
    drainRoomDialogs();
    dialog.grab().save(IMCLIENT_SHOT_DIR "imclient_black_list.png");

    // Off the black list: the row goes, and the server's list agrees.
    dialog.RemoveRow(bob);
    const std::vector<std::string> after = dialog.RowJids();
    EXPECT_EQ(std::count(after.begin(), after.end(), "bob@localhost"), 0);
    EXPECT_EQ(dialog.listBox->ItemCount(), 2);
    dialog.RequestList();
    EXPECT_FALSE(dialog.refreshButton->IsEnabled());
    ASSERT_TRUE(pumpUntil([&] { return dialog.refreshButton->IsEnabled(); })) << server_->log();
    EXPECT_EQ(dialog.RowJids(), std::vector<std::string>{"carol@localhost"});

    // Asked again while hidden, the live room gets a new dialog; a visible
    // one is only raised.
    CBlackListDlg* visible = blackList_.get();
    EXPECT_EQ(ShowBlackListDialog(blackList_, conversation), visible);
    blackList_->hide();
    ASSERT_NE(ShowBlackListDialog(blackList_, conversation), nullptr);
    EXPECT_TRUE(blackList_->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return blackList_->refreshButton->IsEnabled(); })) << server_->log();
    EXPECT_EQ(blackList_->RowJids(), std::vector<std::string>{"carol@localhost"});
}

TEST_F(RoomDialogsOnServer, RoomListShowsRoomsAndCirclesAndJoinsThem) {
    PurpleAccount* alice = signOnAlice();
    const std::string circleA = "circle|alice|localhost|价值投资";
    const std::string circleB = "circle|alice|localhost|短线高手";
    ASSERT_NO_FATAL_FAILURE(joinRoom(alice, "trading", "alice"));
    // Rooms alice is not in; the dialog's account is the client's: alice's.
    PurpleAccount* bob = signOnPartner("bob", "bob-cookie");
    ASSERT_TRUE(pumpUntil([&] { return connected(bob); })) << server_->log();
    for (const std::string& room : {std::string("morning"), circleA, circleB})
        ASSERT_NO_FATAL_FAILURE(joinRoom(bob, room, "bob"));

    const std::size_t listed = serverListsRooms(alice, {"trading", "morning", circleA, circleB});
    ASSERT_GE(listed, 4u) << server_->log();
    const int circles = 2;

    CRoomListDlg* dialog = CRoomListDlg::Instance();
    EXPECT_EQ(CRoomListDlg::Instance(), dialog);
    ASSERT_TRUE(dialog->Show());
    dialog->SetMode(CRoomListDlg::kAll);
    EXPECT_EQ(dialog->caption(), L"聊天室列表");
    ASSERT_TRUE(pumpUntil([&] { return dialog->list.itemCount() == static_cast<int>(listed); })) << server_->log();
    EXPECT_EQ(dialog->list.columnCount(), 3);
    const int circleRow = rowOf(dialog->list, L"价值投资");
    ASSERT_GE(circleRow, 0);
    EXPECT_EQ(dialog->list.itemText(circleRow, 1), L"alice");
    EXPECT_EQ(dialog->list.itemText(circleRow, 2), L"圈子");
    const int tradingRow = rowOf(dialog->list, L"trading");
    ASSERT_GE(tradingRow, 0);
    EXPECT_EQ(dialog->list.itemText(tradingRow, 1), L"");
    EXPECT_EQ(dialog->list.itemText(tradingRow, 2), L"聊天室");

    // Sorting by circle name one way, then the other; each row is put on
    // top, so the list shows the reverse of the sorted order.
    dialog->SortByColumn(0);
    std::vector<std::wstring> names = listColumn(dialog->list, 0);
    EXPECT_LT(std::find(names.begin(), names.end(), L"短线高手"), std::find(names.begin(), names.end(), L"价值投资"));
    dialog->SortByColumn(0);
    names = listColumn(dialog->list, 0);
    EXPECT_GT(std::find(names.begin(), names.end(), L"短线高手"), std::find(names.begin(), names.end(), L"价值投资"));

    // Joining: a circle asks its owner; without a selection a box.
    EXPECT_FALSE(dialog->joinButton->IsEnabled());
    dialog->OnJoin();
    EXPECT_EQ(recorder_.boxes, std::vector<std::wstring>{L"圈子|请先选择圈子"});
    SelectRoomListRow(*dialog, rowOf(dialog->list, L"价值投资"));
    EXPECT_TRUE(dialog->joinButton->IsEnabled());
    dialog->OnJoin();
    ASSERT_EQ(recorder_.circleJoins.size(), 1u);
    EXPECT_EQ(recorder_.circleJoins[0], std::make_pair(std::wstring(L"alice@localhost"), std::wstring(L"价值投资")));

    // The chat-room view: only chat rooms; a new list disables "加入".
    dialog->SetMode(CRoomListDlg::kChatRooms);
    drainRoomDialogs();
    EXPECT_FALSE(dialog->joinButton->IsEnabled());
    EXPECT_EQ(dialog->list.columnCount(), 2);
    EXPECT_EQ(dialog->list.columnHeading(0), L"聊天室名称");
    ASSERT_TRUE(pumpUntil([&] { return dialog->list.itemCount() == static_cast<int>(listed) - circles; }))
        << server_->log();
    names = listColumn(dialog->list, 0);
    EXPECT_GE(rowOf(dialog->list, L"morning"), 0);
    EXPECT_GE(rowOf(dialog->list, L"trading"), 0);
    EXPECT_LT(rowOf(dialog->list, L"价值投资"), 0);
    recorder_.boxes.clear();
    dialog->OnJoin();
    EXPECT_EQ(recorder_.boxes, std::vector<std::wstring>{L"聊天|请先选择聊天室"});

    // A room the account is in already is not opened again.
    recorder_.boxes.clear();
    SelectRoomListRow(*dialog, rowOf(dialog->list, L"trading"));
    ASSERT_TRUE(dialog->joinButton->IsEnabled());
    dialog->OnJoin();
    EXPECT_EQ(recorder_.boxes, std::vector<std::wstring>{L"聊天室|您已经是聊天室“trading”的成员，不能重复加入！"});
    EXPECT_TRUE(recorder_.liveRooms.empty());
    LeaveChatRoom(purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, "trading@conference.localhost", alice));
    dialog->OnJoin();
    ASSERT_EQ(recorder_.liveRooms.size(), 1u);
    EXPECT_EQ(recorder_.liveRooms[0], (std::vector<std::wstring>{L"trading", L"alice", L"1", L"100", L""}));
    EXPECT_TRUE(dialog->isVisible());

    dialog->move(plat::Rect::fromSize(40, 40, 620, 380));
    dialog->SetMode(CRoomListDlg::kAll);
    ASSERT_TRUE(pumpUntil([&] { return rowOf(dialog->list, L"短线高手") >= 0 && rowOf(dialog->list, L"morning") >= 0; }))
        << server_->log();
    SelectRoomListRow(*dialog, rowOf(dialog->list, L"morning"));
    drainRoomDialogs();
    dialog->grab().save(IMCLIENT_SHOT_DIR "imclient_room_list.png");

    // "关闭" hides; Escape ends the instance, and a new one can be made at once.
    ui::CTalvorArgs click;
    dialog->closeButton->clickSignal.emit(dialog->closeButton, click);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(CRoomListDlg::GetInstance(), dialog);
    plat::send(dialog->handle(), plat::WM_CLOSE);
    EXPECT_EQ(CRoomListDlg::GetInstance(), nullptr);
    EXPECT_NE(CRoomListDlg::Instance(), nullptr);
}

// ---- Rooms delivered in order, without a server -----------------------------------

class RoomListOrder : public ::testing::Test {
protected:
    void SetUp() override {
        roomDialogsApp();
        recorder_.install();
    }
    void TearDown() override {
        CRoomListDlg::CloseInstance();
        for (PurpleRoomlistRoom* room : rooms_) {
            g_free(room->name);
            g_free(room);
        }
        RoomDialogRecorder::uninstall();
        drainRoomDialogs();
    }
    PurpleRoomlistRoom* room(const char* name) {
        auto* made = g_new0(PurpleRoomlistRoom, 1);
        made->type = PURPLE_ROOMLIST_ROOMTYPE_ROOM;
        made->name = g_strdup(name);
        rooms_.push_back(made);
        return made;
    }
    RoomDialogRecorder recorder_;
    std::vector<PurpleRoomlistRoom*> rooms_;
};

TEST_F(RoomListOrder, RoomsAreShownInReverseAndFilteredByMode) {
    struct Case {
        int mode;
        std::vector<std::wstring> rows;
        const wchar_t* title;
    };
    const Case cases[] = {
        {CRoomListDlg::kAll, {L"C", L"圈", L"B", L"A"}, L"聊天室列表"},
        {CRoomListDlg::kCircles, {L"圈"}, L"圈子列表"},
        {CRoomListDlg::kChatRooms, {L"C", L"B", L"A"}, L"聊天室列表"},
        {7, {L"C", L"B", L"A"}, L"聊天室列表"},
    };
    CRoomListDlg* dialog = CRoomListDlg::Instance();
    ASSERT_TRUE(dialog->Show());
    for (const Case& c : cases) {
        // Without a signed-on account no list is asked for.
        dialog->SetMode(c.mode);
        EXPECT_EQ(dialog->list.itemCount(), 0);
        for (const char* name : {"A", "B", "circle|bob|localhost|圈", "C"}) dialog->AddRoom(room(name));
        dialog->AddRoom(nullptr);
        EXPECT_EQ(listColumn(dialog->list, 0), c.rows) << c.mode;
        EXPECT_EQ(dialog->caption(), c.title) << c.mode;
    }
    // Joining needs the chat library's request: without one nothing opens.
    SelectRoomListRow(*dialog, 0);
    dialog->OnJoin();
    EXPECT_TRUE(recorder_.liveRooms.empty());
}

TEST(RoomListRows, NamesGiveTheRowTexts) {
    struct Case {
        const char* name;
        const wchar_t *column0, *column1, *kind;
    };
    const Case cases[] = {
        {"circle|alice|localhost|价值投资", L"价值投资", L"alice", L"圈子"},
        {"trading", L"trading", L"", L"聊天室"},
        {"circles", L"circles", L"", L"聊天室"},
        {"circle|only|two", L"circle|only|two", L"", L"聊天室"},
    };
    for (const Case& c : cases) {
        const RoomListRowTexts row = RoomListRow(c.name);
        EXPECT_EQ(row.name, c.column0) << c.name;
        EXPECT_EQ(row.owner, c.column1) << c.name;
        EXPECT_EQ(row.kind, c.kind) << c.name;
    }
}

// ---- Pages in the browser program --------------------------------------------------

class BrowserPages : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() == 0) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        roomDialogsApp();
        ASSERT_NO_FATAL_FAILURE(loadRoomDialogSkin());
        // No debugging port: several browser programs may run at once.
        const std::filesystem::path home(std::getenv("TALVOR_HOME"));
        std::filesystem::create_directories(home / "sys");
        std::ofstream(home / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n";
        // The client starts the browser program from its own folder.
        std::error_code ec;
        if (!std::filesystem::is_symlink(home / "Qv3W", ec))
            std::filesystem::create_symlink(std::filesystem::path(std::getenv("TALVOR_TEST_BIN")) / "Qv3W", home / "Qv3W", ec);
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        ClearAppOptions(GetAppOptionTable());
        GetAppOptionTable()->entries[L"ExpertServer"] = plat::text::fromUtf8(server_.baseUrl());
        recorder_.install();
    }
    void TearDown() override {
        ui::CloseDialogSingletons();
        drainRoomDialogs();
        RoomDialogRecorder::uninstall();
        FreeAppOptionTable(GetAppOptionTable());
        ui::ReleaseSkinImageTable();
        LiveRoomHooks none;
        SetLiveRoomHooks(none);
        CTalvorAccount::Instance().SetMasterhand(false);
    }
    static std::string commandLineOf(int pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::replace(text.begin(), text.end(), '\0', ' ');
        return text;
    }
    // The child's command line holds `argument` once it runs the program
    // (until its exec it still shows this binary's).
    static bool startedWith(int pid, const std::string& argument) {
        return testkit::waitFor([&] { return commandLineOf(pid).find(" " + argument) != std::string::npos; },
                                std::chrono::seconds(30));
    }
    static std::size_t programs() { return testkit::livingChildren("Qv3W").size(); }

    testkit::HttpServer server_;
    testkit::RoomWebRoutes routes_;
    RoomDialogRecorder recorder_;
};

TEST(BrowserPageArgumentsTable, TheProgramGetsTheDialogAndThePageAsOneArgument) {
    struct Case {
        std::filesystem::path folder;
        plat::Handle dialog;
        std::string page;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/opt/talvor", 42, "http://127.0.0.1:8080/optionalview.aspx",
         {"/opt/talvor/Qv3W", "--kmr=42;http://127.0.0.1:8080/optionalview.aspx;0;2"}},
        // A folder with blanks stays one argument; nothing is quoted.
        {"/home/u/my apps", (7ull << 32) | 3, "http://h/TeleCast.aspx",
         {"/home/u/my apps/Qv3W", "--kmr=" + std::to_string((7ull << 32) | 3) + ";http://h/TeleCast.aspx;0;2"}},
        // A page address with blanks or quotes cannot add arguments.
        {"/opt", 1, "http://h/a b\" --x", {"/opt/Qv3W", "--kmr=1;http://h/a b\" --x;0;2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(BrowserPageArguments(c.folder, c.dialog, c.page), c.expected) << c.page;
}

TEST_F(BrowserPages, PageDialogsStartTheirProgramPlaceItAndEndIt) {
    struct Case {
        bool share;
        const char* path;
        const wchar_t* title;
        int heightCut;
    };
    const Case cases[] = {{true, testkit::RoomWebRoutes::kStockShare, L"自选股分享", 0},
                          {false, testkit::RoomWebRoutes::kTeleCast, L"聊天预告", 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::text::toUtf8(c.title));
        auto run = [&](auto* dialog) {
            using Dialog = std::remove_pointer_t<decltype(dialog)>;
            ASSERT_TRUE(dialog->Show());
            // A second request only raises the window: one program.
            ASSERT_TRUE(Dialog::Instance()->Show());
            EXPECT_EQ(Dialog::Instance(), dialog);
            EXPECT_EQ(dialog->caption(), c.title);
            EXPECT_EQ(dialog->windowRect().width(), 511);
            EXPECT_EQ(dialog->windowRect().height(), 424);
            const int pid = dialog->BrowserProcessId();
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(startedWith(pid, "--kmr=" + std::to_string(dialog->handle()) + ";" + server_.baseUrl() + c.path +
                                             ";0;2"));
            // Counted by name once the child has become the program.
            EXPECT_EQ(programs(), 1u);
            // Loaded: the program's window is placed below the caption.
            ASSERT_TRUE(pumpUntil([&] { return dialog->LastBrowserPlacement().has_value(); }, std::chrono::seconds(60)))
                << "the page did not load; requests: " << routes_.requests(c.path);
            EXPECT_GE(routes_.requests(c.path), 1);
            EXPECT_NE(dialog->FindBrowserWindow(), 0u);
            const plat::Rect client = dialog->clientRect();
            const plat::Rect placed = *dialog->LastBrowserPlacement();
            EXPECT_EQ(placed.width(), client.width() - 2);
            EXPECT_EQ(placed.height(), client.height() - c.heightCut);
            EXPECT_EQ(placed.topLeft(), dialog->clientToScreen(plat::Point{1, 26}));

            // Closing ends the program it started, and only that one.
            plat::send(dialog->handle(), plat::WM_CLOSE);
            EXPECT_EQ(Dialog::GetInstance(), nullptr);
            EXPECT_EQ(programs(), 0u);
            EXPECT_NE(::kill(pid, 0), 0);

            // Reopened: a new program with the new window's handle.
            Dialog* again = Dialog::Instance();
            ASSERT_TRUE(again->Show());
            ASSERT_GT(again->BrowserProcessId(), 0);
            EXPECT_TRUE(startedWith(again->BrowserProcessId(), "--kmr=" + std::to_string(again->handle()) + ";"));
            // Closed before its page loaded: ended all the same.
            plat::send(again->handle(), plat::WM_CLOSE);
            EXPECT_EQ(programs(), 0u);
        };
        if (c.share) run(CSelfSelectStockShareDlg::Instance());
        else run(CZhiboApplyDlg::Instance());
    }
}

TEST_F(BrowserPages, ChatRoomButtonOpensTheEntryForExpertsAndTheRoomListForOthers) {
    InstallRoomDialogs();
    const LiveRoomHooks& hooks = GetLiveRoomHooks();
    ASSERT_TRUE(hooks.openChatRooms);
    ASSERT_TRUE(hooks.showStockShare);

    CTalvorAccount::Instance().SetMasterhand(false);
    hooks.openChatRooms();
    ASSERT_NE(CRoomListDlg::GetInstance(), nullptr);
    EXPECT_EQ(CRoomListDlg::GetInstance()->GetMode(), CRoomListDlg::kChatRooms);
    EXPECT_TRUE(CRoomListDlg::GetInstance()->isVisible());
    EXPECT_EQ(CZhiboManagerDlg::GetInstance(), nullptr);

    CTalvorAccount::Instance().SetMasterhand(true);
    hooks.openChatRooms();
    CZhiboManagerDlg* manager = CZhiboManagerDlg::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->caption(), L"欢迎使用");
    EXPECT_EQ(manager->windowRect().width(), 401);
    EXPECT_EQ(manager->windowRect().height(), 298);
    EXPECT_EQ(programs(), 0u);

    // "进入聊天" without a signed-on account: empty names, expert's page.
    manager->OnEnterChat();
    ASSERT_EQ(recorder_.liveRooms.size(), 1u);
    EXPECT_EQ(recorder_.liveRooms[0], (std::vector<std::wstring>{L"", L"", L"1", L"1", L""}));

    // "聊天预告" opens the application page; the entry stays open, and
    // closing it leaves the page and its program alone.
    manager->OnApply();
    CZhiboApplyDlg* apply = CZhiboApplyDlg::GetInstance();
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(manager->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return apply->LastBrowserPlacement().has_value(); }, std::chrono::seconds(60)));
    const int pid = apply->BrowserProcessId();

    // The stock-sharing hook (UM_IMSHARESTOCKS, menu 4152).
    hooks.showStockShare();
    ASSERT_NE(CSelfSelectStockShareDlg::GetInstance(), nullptr);
    EXPECT_EQ(programs(), 2u);

    manager->move(plat::Rect::fromSize(20, 20, 401, 298));
    apply->move(plat::Rect::fromSize(440, 20, 511, 424));
    drainRoomDialogs();
    const plat::Image entry = manager->grab();
    const plat::Image page = apply->grab();
    plat::Image shot(entry.width() + page.width() + 10, std::max(entry.height(), page.height()));
    {
        plat::Canvas canvas(shot);
        canvas.fillRect(plat::Rect::fromSize(0, 0, shot.width(), shot.height()), plat::rgb(12, 20, 32));
        canvas.drawImage(entry, 0, 0);
        canvas.drawImage(page, entry.width() + 10, 0);
    }
    shot.save(IMCLIENT_SHOT_DIR "imclient_browser_pages.png");

    plat::send(manager->handle(), plat::WM_CLOSE);
    EXPECT_EQ(CZhiboManagerDlg::GetInstance(), nullptr);
    EXPECT_EQ(CZhiboApplyDlg::GetInstance(), apply);
    EXPECT_EQ(::kill(pid, 0), 0);
    ui::CloseDialogSingletons();
    EXPECT_EQ(programs(), 0u);
}

}  // namespace
}  // namespace imtest
