// The host's windows in this process: pop-up pages, the floating page,
// rooms and the main page's input hook, with pages from the test web
// server and the room library of the build.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/holder_follow.h"
#include "app/host_messages.h"
#include "app/live_library.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "browser_routes.h"
#include "core/live_room.h"
#include "core/natives.h"
#include "core/page_input.h"
#include "http_server.h"
#include "process_msg.h"
#include "processes.h"
#include "system/system.h"
#include "test_environment.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui_home.h"

namespace {

using namespace browserhost;

// A window of another program as this process sees it: records messages
// and typed texts, answers 45001 with `lbuttonAnswer`.
class Recorder : public plat::Window {
public:
    ~Recorder() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COPYDATA) {
            const auto* data = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
            raw.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
            return 1;
        }
        if (m.id >= 45000 && m.id < 48000) messages.push_back(m);
        if (m.id == plat::WM_KEYDOWN || m.id == plat::WM_SYSKEYDOWN) messages.push_back(m);
        if (m.id == UM_LBUTTONDOWN) return lbuttonAnswer;
        if (m.id == plat::WM_PAINT) {
            // The room dialog of the IM client: dark, as the rest of the terminal.
            if (plat::Canvas* c = paintCanvas()) c->fillRect(clientRect(), plat::rgb(0x14, 0x16, 0x1f));
            return 0;
        }
        return Window::handleMessage(m);
    }
    int count(std::uint32_t id) const {
        int n = 0;
        for (const auto& m : messages) n += m.id == id;
        return n;
    }
    std::vector<plat::Message> messages;
    std::vector<std::string> raw;
    plat::LResult lbuttonAnswer = 0;
};

bool pump(const std::function<bool()>& done, int seconds = 60) {
    return testkit::pumpUntil(done, std::chrono::seconds(seconds));
}

std::filesystem::path shotFolder() { return testkit::testBinFolder().parent_path(); }

// More than `n` colours: the engine has drawn the page's text, not only
// its background.
bool drawn(const plat::Image& img, int n = 8) {
    if (img.isNull()) return false;
    std::set<plat::Argb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            if (seen.insert(img.pixel(x, y)).second && static_cast<int>(seen.size()) > n) return true;
    return false;
}

// A sample of the picture's pixels, to tell frames apart.
std::vector<plat::Argb> sample(const plat::Image& img) {
    std::vector<plat::Argb> out;
    for (int y = 0; !img.isNull() && y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) out.push_back(img.pixel(x, y));
    return out;
}

// A window with its page: the window's own drawing, and the page as the
// engine drew it over the browser's place. With `stale`, waits for a frame
// other than that one.
plat::Image screenshot(plat::Window& window, PageBrowser& browser, const plat::Image& stale = {}) {
    plat::Image page;
    const auto old = sample(stale);
    // The engine draws when it gets to it: wait for a new frame that stays.
    pump([&] {
        page = browser.grabPage();
        if (!drawn(page) || (!stale.isNull() && sample(page) == old)) return false;
        const auto now = sample(page);
        testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(400));
        page = browser.grabPage();
        return sample(page) == now;
    }, 20);
    plat::Image shot = window.grab();
    if (shot.isNull() || page.isNull()) return shot;
    const plat::Point at = window.screenToClient(browser.clientToScreen(plat::Point{0, 0}));
    plat::Canvas c(shot);
    c.drawImage(page, at.x, at.y);
    return shot;
}

class HostWindows : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        context_.programFolder = std::getenv("TALVOR_HOME");
        testkit::copyFromTestBin("sys/pic");
        testkit::copyFromTestBin("sys/login");
        context_.cacheFolder = testkit::testFolders().data / "talvor" / "cache" / "L";
        context_.storageName = "L";
        ASSERT_EQ(live_.LoadLiveLibrary(testkit::testBinFolder()), 0);
        live_.serveRoomPages();
        context_.live = &live_;
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        ASSERT_TRUE(parent_.create(nullptr, plat::Rect::fromSize(0, 0, 1280, 800), plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override { routes_.release(); }

    // The main window in `mode`, on `path` of the test server.
    void startMain(const std::string& path, int mode = 0) {
        context_.parent = parent_.handle();
        context_.pageMode = mode;
        context_.launch.fields = {std::to_wstring(parent_.handle()), plat::text::fromUtf8(server_.baseUrl() + path), L"0",
                                  std::to_wstring(mode)};
        main_ = std::make_unique<MainWindow>(context_);
        ASSERT_TRUE(main_->createMain());
        // Placed by the parent's program, as a parent does: it shows then.
        main_->dispatch(QV_3WMOVEWINDOW, 0, plat::sizeToLParam(1024, 700));
        ASSERT_TRUE(pump([&] { return parent_.count(WM_3WLOADFANISH) > 0; })) << "the main page did not load";
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    HostContext context_;
    LiveLibrary live_;
    testkit::HttpServer server_;
    testkit::BrowserRoutes routes_;
    Recorder parent_;
    std::unique_ptr<MainWindow> main_;
};

TEST_F(HostWindows, StandaloneWindowHasItsMenuBarAndAccelerators) {
    // Without a parent the main window is an ordinary top-level window with
    // its menus; the page sits below the bar.
    context_.launch.fields = {L"0", plat::text::fromUtf8(url(testkit::BrowserRoutes::kPage)), L"0", L"0"};
    main_ = std::make_unique<MainWindow>(context_);
    ASSERT_TRUE(main_->createMain());
    ASSERT_TRUE(pump([&] { return context_.currentView && context_.currentView->browser()->title() == L"行情资讯"; }));
    auto* bar = main_->nativeWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(pump([&] { return context_.currentView->windowRect().top >= main_->windowRect().top + bar->height(); }));
    std::vector<std::wstring> texts;
    QAction* about = nullptr;
    QAction* quit = nullptr;
    for (QAction* top : bar->actions()) {
        texts.push_back(top->text().toStdWString());
        for (QAction* item : top->menu()->actions()) {
            texts.push_back(item->text().toStdWString());
            if (item->text().startsWith(QStringLiteral("关于"))) about = item;
            if (item->text().startsWith(QStringLiteral("退出"))) quit = item;
        }
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"文件(&F)", L"退出(&X)", L"帮助(&H)", L"关于(&A) ..."}));
    ASSERT_TRUE(about && quit);
    int boxes = 0;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& b) {
        boxes += b.caption == L"关于 Qv3W";
        return plat::IDOK;
    });
    about->trigger();
    const bool aboutShown = pump([&] { return boxes == 1; });
    plat::setMessageBoxAnswerer({});
    EXPECT_TRUE(aboutShown);
    // Alt+"?" and Alt+"/" open the about box; plain keys are no accelerators.
    EXPECT_EQ(acceleratorCommand(L'?', true), kCommandAbout);
    EXPECT_EQ(acceleratorCommand(L'/', true), kCommandAbout);
    EXPECT_EQ(acceleratorCommand(L'/', false), 0);
    EXPECT_EQ(acceleratorCommand(L'x', true), 0);
    // Quit destroys the window.
    quit->trigger();
    EXPECT_TRUE(pump([&] { return !main_->exists(); }));
}

TEST_F(HostWindows, PopupPagesAreSkinnedAndReloadTheirOpener) {
    startMain(std::string(testkit::BrowserRoutes::kPopupOpener) + "?kind=1");
    ASSERT_TRUE(pump([&] { return main_->popups().size() == 1; }));
    CChildPage* page = main_->popups().FindByTitle(L"委托确认");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pump([&] { return page->caption() == L"委托确认"; })) << "the pop-up's page did not load";
    EXPECT_EQ(page->clientRect().width(), 520);
    EXPECT_EQ(page->clientRect().height(), 360);
    EXPECT_EQ(page->closeButton().right, 520);
    EXPECT_EQ(page->closeButton().top, 0);
    EXPECT_EQ(page->minimiseButton().right, page->closeButton().left);

    const plat::Image shot = screenshot(*page, *page->browser());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(shotFolder() / "browserhost_popup_page.png"));

    // Closing the kind 1 pop-up of the main page runs the main page's Reload().
    plat::post(page->handle(), plat::WM_CLOSE);
    ASSERT_TRUE(pump([&] { return context_.currentView->browser()->title() == L"reloaded 1"; }));
    EXPECT_FALSE(page->exists());
    // A later request with the same title makes a new window for the same page.
    CSendProcessMsg again(kRequestPopupPage, 0, plat::text::fromUtf8(url(testkit::BrowserRoutes::kPage)) + L"#委托确认#0#300#200#0", L"");
    again.sendmsg(main_->handle(), parent_.handle());
    ASSERT_TRUE(pump([&] { return page->exists(); }));
    EXPECT_EQ(main_->popups().size(), 1u);
}

TEST_F(HostWindows, FloatingPageIsPlacedInsideTheWorkAreaAndHidesOnLeave) {
    struct Case {
        plat::Point at;
        int width, height;
        plat::Rect expected;
    } const cases[] = {
        {{900, 10}, 400, 300, plat::Rect::fromSize(800, 10, 400, 300)},
        {{-50, -5}, 400, 300, plat::Rect::fromSize(0, 0, 400, 300)},
        {{100, 1000}, 400, 300, plat::Rect::fromSize(100, 500, 400, 300)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFloatingPage::placement(c.at, c.width, c.height, plat::Rect::fromSize(0, 0, 1200, 800)), c.expected);

    startMain(testkit::BrowserRoutes::kPage);
    CSendProcessMsg request(kRequestFloatingPage, 0, plat::text::fromUtf8(url(testkit::BrowserRoutes::kPage)) + L"#浮窗#40#50#320#240", L"");
    request.sendmsg(main_->handle(), parent_.handle());
    CFloatingPage& floating = main_->floating();
    ASSERT_TRUE(pump([&] { return floating.exists() && floating.isVisible(); }));
    EXPECT_EQ(floating.windowRect().width(), 320);
    // The mouse leaves across the frame: the page hides.
    floating.dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam({2, 2}));
    floating.dispatch(plat::WM_MOUSELEAVE);
    if (!floating.windowRect().contains(plat::Window::cursorPos())) { EXPECT_FALSE(floating.isVisible()); }
    // A request with x not a number is ignored.
    CSendProcessMsg bad(kRequestFloatingPage, 0, L"u#t#x#1#2#3", L"");
    bad.sendmsg(main_->handle(), parent_.handle());
    request.sendmsg(main_->handle(), parent_.handle());
    ASSERT_TRUE(pump([&] { return floating.isVisible(); }));
}

TEST_F(HostWindows, RoomsRunEarlyPacketsInOrderOnceReady) {
    startMain(testkit::BrowserRoutes::kPage);
    Recorder holder;
    ASSERT_TRUE(holder.create(nullptr, plat::Rect::fromSize(0, 0, 900, 640), plat::ws::Frameless | plat::ws::Visible));
    holder.setCaption(L"名家聊天室 王老师");
    // The room page address is on the test server, but the library answers it.
    const std::string roomUrl = url("/live/ChatBoxes/user.html?name=abc&x=1");
    std::time_t now = 1000;
    context_.now = [&] { return now; };
    CSendProcessMsg request(kRequestRoom, 0, std::to_wstring(holder.handle()) + L"#" + plat::text::fromUtf8(roomUrl), L"");
    request.sendmsg(main_->handle(), parent_.handle());
    ASSERT_TRUE(pump([&] { return main_->rooms().rooms() == 1; }));
    CRoomView* room = main_->rooms().byUrl(plat::text::fromUtf8(roomUrl));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->roomNameFromUrl(), "abc");
    // Three packets before the page is ready wait in order.
    // The IM client's texts are in the system code page.
    auto packet = [](int id, std::vector<std::wstring> params) {
        LivePacket p;
        p.SetId(id);
        for (const auto& t : params) p.AddParam(plat::text::toGbk(t));
        return p.ToText();
    };
    // A member's line (sender, time, text) and the expert's (time, text).
    const std::vector<std::string> packets{packet(132, {L"张三", L"09:31", L"早盘看多"}),
                                           packet(129, {L"09:32", L"关注银行板块"}), packet(143, {L"128"})};
    for (const auto& p : packets) plat::copyData(room->handle(), holder.handle(), 0, WrapPacket(p), std::chrono::milliseconds(3000));
    EXPECT_EQ(room->roomNameFromTitle(), L"王老师");
    ASSERT_TRUE(pump([&] { return room->ready(); })) << "the room page did not load";
    EXPECT_EQ(room->queued(), 0u);
    std::string order;
    ASSERT_TRUE(pump([&] {
        room->browser()->runScript(L"Array.prototype.map.call(document.querySelectorAll('.msg .text'), function (e) { return e.textContent; }).join(',') + '|' + document.getElementById('audience').textContent",
                                   [&](const std::string& r) { order = r; });
        testkit::pumpUntil([&] { return !order.empty(); }, std::chrono::seconds(5));
        return order == "\"早盘看多,关注银行板块|在线 128 人\"";
    }, 30)) << order;
    // No request reached the test server for the room page: the library served it.
    for (const auto& r : server_.requests()) EXPECT_EQ(r.path.find("ChatBoxes"), std::string::npos) << r.path;

    // A live-room call of the page reaches the holding window wrapped.
    room->browser()->runScript(L"qvclient.uiapp.SendPublicMessage('你好'); qvclient.uiapp.StartLive();");
    // (The room page itself reported InitializeCompleted when it was told
    // RoomReady, and asked for its audience.)
    ASSERT_TRUE(pump([&] { return holder.raw.size() >= 4; }));
    EXPECT_EQ(ExtractPacket(holder.raw[0]), R"({"id":123})");
    EXPECT_EQ(ExtractPacket(holder.raw[1]), R"({"id":121})");
    EXPECT_EQ(ExtractPacket(holder.raw[2]), R"({"id":105,"param":["\u00C4\u00E3\u00BA\u00C3"]})");
    EXPECT_EQ(ExtractPacket(holder.raw[3]), R"({"id":100})");

    const plat::Image before = room->browser()->grabPage();
    for (const auto& p : {packet(100, {}), packet(133, {L"李四", L"券商股还能追吗？"}), packet(134, {L"回调再看，注意仓位"}),
                          packet(103, {L"600036", L"招商银行", L"SH"}), packet(142, {L"招商银行 600036 · 平安银行 000001"}),
                          packet(151, {L"MACD 指数平滑异同"})})
        plat::copyData(room->handle(), holder.handle(), 0, WrapPacket(p), std::chrono::milliseconds(3000));
    std::string live;
    ASSERT_TRUE(pump([&] {
        live.clear();
        room->browser()->runScript(L"document.getElementById('live').textContent + document.querySelectorAll('.msg').length",
                                   [&](const std::string& r) { live = r; });
        testkit::pumpUntil([&] { return !live.empty(); }, std::chrono::seconds(5));
        return live == "\"直播中4\"";
    }, 30)) << live;
    const plat::Image shot = screenshot(holder, *room->browser(), before);
    EXPECT_TRUE(shot.save(shotFolder() / "browserhost_room_page.png"));

    // A load within 10 s of the last RoomReady does not run it again:
    // packets then wait for the next one.
    const int loads = holder.count(WM_3WLOADFANISH);
    room->browser()->reload();
    ASSERT_TRUE(pump([&] { return holder.count(WM_3WLOADFANISH) > loads; }));
    plat::copyData(room->handle(), holder.handle(), 0, WrapPacket(packet(135, {})), std::chrono::milliseconds(3000));
    EXPECT_TRUE(room->ready());
    auto pageReady = [&] {
        std::string r;
        room->browser()->runScript(L"document.body.getAttribute('data-ready') || 'no'", [&](const std::string& v) { r = v; });
        testkit::pumpUntil([&] { return !r.empty(); }, std::chrono::seconds(5));
        return r;
    };
    EXPECT_EQ(pageReady(), "\"no\"");
    // 15 s after it, a load runs it again.
    now += 15;
    const int loads2 = holder.count(WM_3WLOADFANISH);
    room->browser()->reload();
    ASSERT_TRUE(pump([&] { return holder.count(WM_3WLOADFANISH) > loads2; }));
    ASSERT_TRUE(pump([&] { return pageReady() == "\"1\""; }, 20));

}

TEST_F(HostWindows, MainPageInputAlsoReachesTheParent) {
    startMain(testkit::BrowserRoutes::kPage);
    PageBrowser* browser = context_.currentView->browser();
    ASSERT_NE(browser, nullptr);
    QWidget* input = browser->nativeWidget()->focusProxy();
    ASSERT_NE(input, nullptr);
    auto key = [&](int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
        QCoreApplication::sendEvent(input, &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
        QCoreApplication::sendEvent(input, &up);
    };
    // On a link the key reaches the parent.
    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    ASSERT_TRUE(pump([&] { return parent_.count(plat::WM_KEYDOWN) == 1; }, 10));
    // In a text field it does not.
    std::string focused;
    browser->runScript(L"document.getElementById('field').focus(); 'ok'", [&](const std::string& r) { focused = r; });
    ASSERT_TRUE(pump([&] { return !context_.forwardKeys; }, 30));
    key(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    key(Qt::Key_Z, Qt::AltModifier, QString());
    ASSERT_TRUE(pump([&] { return parent_.count(plat::WM_SYSKEYDOWN) == 1; }, 10));
    EXPECT_EQ(parent_.count(plat::WM_KEYDOWN), 1);  // Alt+Z went, the plain key did not
}

TEST_F(HostWindows, PageFunctionsRegisteredByNameAnswerMessagesUntilThePageGoes) {
    startMain(testkit::BrowserRoutes::kPage);
    PageBrowser* browser = context_.currentView->browser();
    const auto run = [&](const std::wstring& script) {
        std::string result;
        browser->runScript(script, [&](const std::string& r) { result = r.empty() ? "(none)" : r; });
        EXPECT_TRUE(pump([&] { return !result.empty(); }));
        return result;
    };
    const auto deliver = [&](const char* name, const QJsonArray& args) {
        return run(plat::text::fromUtf8(PageCallbackCall(name, args)));
    };
    // A fresh page: its script context (and what it registered) is gone.
    const auto reloadPage = [&] {
        run(L"window.before = 1; 1");
        browser->reload();
        ASSERT_TRUE(pump([&] {
            return run(L"typeof window.before") == R"("undefined")" && run(L"typeof qvclient.runPageCallback") == R"("function")";
        }));
    };
    // Nothing registered: the message is not answered.
    EXPECT_EQ(deliver("index_formula_msg", {1}), "false");
    // The first function holds; the second registration is dropped. Both
    // calls still ask for the dialog.
    run(L"qvclient.uiapp.ShowFormulaDlg(function (name, a) { window.got = name + ':' + JSON.stringify(a) + ':' + (this === undefined || this === window); return true; });"
        L"qvclient.uiapp.ShowFormulaDlg(function () { window.got = 'second'; return true; }); 1");
    EXPECT_EQ(deliver("index_formula_msg", {1, QStringLiteral("a\"\n")}), "true");
    EXPECT_EQ(run(L"window.got"), R"("index_formula_msg:[1,\"a\\\"\\n\"]:true")");
    // A name nothing registered under is not answered.
    EXPECT_EQ(deliver("other_msg", {}), "false");
    // The page's context goes with a reload: nothing is registered then,
    // and a new registration takes effect. Only a boolean answer counts; a
    // throwing function answers false.
    reloadPage();
    EXPECT_EQ(deliver("index_formula_msg", {}), "false");
    run(L"qvclient.uiapp.ShowFormulaDlg(function () { return false; }); 1");
    EXPECT_EQ(deliver("index_formula_msg", {}), "false");
    run(L"window.answered = 0; 1");
    reloadPage();
    run(L"qvclient.uiapp.ShowFormulaDlg(function () { window.answered = 1; return 5; }); 1");
    EXPECT_EQ(deliver("index_formula_msg", {}), "false");
    EXPECT_EQ(run(L"window.answered"), "1");
    reloadPage();
    run(L"qvclient.uiapp.ShowFormulaDlg(function () { throw new Error('x'); }); 1");
    EXPECT_EQ(deliver("index_formula_msg", {}), "false");
}

TEST_F(HostWindows, FormulaRequestShowsOneDialogAndTellsThePage) {
    std::filesystem::copy_file(testkit::testBinFolder() / "libbrowserhost_test_formula.so",
                               context_.programFolder / "libqv3wformula.so",
                               std::filesystem::copy_options::overwrite_existing);
    startMain(testkit::BrowserRoutes::kPage);
    PageBrowser* browser = context_.currentView->browser();
    std::string defined;
    browser->runScript(L"window.SetCloudSavedFileName = function (saved, path, main, n) {"
                       L" document.title = [saved, path, main, n].join('|'); }; 'ok'",
                       [&](const std::string& r) { defined = r; });
    ASSERT_TRUE(pump([&] { return !defined.empty(); }));
    plat::post(context_.currentView->handle(), QV_3WFORMULA_REQUEST);
    ASSERT_TRUE(pump([&] { return browser->title() != L"行情资讯"; }));
    EXPECT_EQ(browser->title(), L"1|/home/trader/公式/云\"指标\".fal|1|5");
    plat::sys::Library stub(context_.programFolder / "libqv3wformula.so");
    auto shown = stub.function<int (*)()>("formulaStubShown");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown(), 1);
}

TEST_F(HostWindows, LoadErrorsReachTheParentAndShowTheErrorPage) {
    startMain(testkit::BrowserRoutes::kPage);
    // Nothing listens on the port of a server that stopped.
    testkit::HttpServer gone;
    ASSERT_TRUE(gone.start());
    const std::string deadUrl = gone.baseUrl() + "/x.html";
    gone.stop();
    CSendProcessMsg open(kRequestOpenUrl, 0, plat::text::fromUtf8(deadUrl), L"");
    open.sendmsg(main_->handle(), parent_.handle());
    ASSERT_TRUE(pump([&] { return parent_.count(QV_3WLOADERROR) > 0; }));
    for (const auto& m : parent_.messages)
        if (m.id == QV_3WLOADERROR) { EXPECT_EQ(m.lparam, -102); }
    PageBrowser* browser = context_.currentView->browser();
    ASSERT_TRUE(pump([&] { return browser->title() == L"页面加载失败"; }));
    EXPECT_EQ(main_->views().entries(), 1u);  // one view, reused
}

TEST_F(HostWindows, ImModeOffersPressesToTheParent) {
    parent_.lbuttonAnswer = 2;
    startMain(testkit::BrowserRoutes::kPage, kPageModeIm);
    PageBrowser* browser = context_.currentView->browser();
    QWidget* input = browser->nativeWidget()->focusProxy();
    ASSERT_NE(input, nullptr);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF at(30, 40);
        QMouseEvent e(type, at, input->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &e);
    }
    ASSERT_EQ(parent_.count(UM_LBUTTONDOWN), 2);
    for (const auto& m : parent_.messages) {
        if (m.id != UM_LBUTTONDOWN) continue;
        // In the parent's client coordinates: the main window fills it.
        EXPECT_EQ(plat::pointFromLParam(m.lparam).x, 30);
        EXPECT_EQ(plat::pointFromLParam(m.lparam).y, 40);
    }
    // No keys go to the parent in this mode.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(input, &down);
    EXPECT_EQ(parent_.count(plat::WM_KEYDOWN), 0);
}

TEST_F(HostWindows, ParentSwitchesAndTypeZeroRequests) {
    startMain(testkit::BrowserRoutes::kPage);
    plat::post(main_->handle(), QV_3WENABLE_KEYBOARD, 0, 1);
    plat::post(main_->handle(), QV_3WENABLE_FOCUS, 0, 1);
    ASSERT_TRUE(pump([&] { return context_.keyboardFlag && context_.focusFlag; }));
    const int focusReports = parent_.count(QV_3WSETFOCUS);
    plat::post(main_->handle(), QV_3WENABLE_FOCUS, 0, 0);
    ASSERT_TRUE(pump([&] { return parent_.count(QV_3WSETFOCUS) == focusReports + 1; }));
    context_.focusFlag = true;
    // about:blank loads in the same browser and clears the focus switch.
    CSendProcessMsg blank(kRequestOpenUrl, 0, L"about:blank", L"");
    blank.sendmsg(main_->handle(), parent_.handle());
    EXPECT_FALSE(context_.focusFlag);
    ASSERT_TRUE(pump([&] { return context_.currentView->browser()->url() == L"about:blank"; }));
    // (Back to a page of the server: a view torn down while it shows
    // about:blank takes the engine down with the next view of the process.)
    CSendProcessMsg back(kRequestOpenUrl, 0, plat::text::fromUtf8(url(testkit::BrowserRoutes::kConsole)), L"");
    back.sendmsg(main_->handle(), parent_.handle());
    ASSERT_TRUE(pump([&] { return context_.currentView->browser()->title() == L"console"; }));
    // Its console lines went to the log folder.
    const auto consoleLog = context_.programFolder / "log" / "console.log";
    ASSERT_TRUE(pump([&] {
        std::ifstream in(consoleLog, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("Message: 第一行\r\nSource: ") != std::string::npos && text.find("second line") != std::string::npos;
    }, 10));
    // The about command and the login error box answer through message boxes.
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& b) {
        boxes.push_back(b.caption + L":" + b.text);
        return plat::IDOK;
    });
    main_->dispatch(plat::WM_COMMAND, 104, 0);
    main_->dispatch(QV_3WLOGINERROR);
    plat::setMessageBoxAnswerer({});
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"关于 Qv3W:Qv3W，1.0 版", L"新Zerl:用户名或密码错误，请重新输入！"}));
    // Close requests of mode 0 go on to the parent.
    plat::post(main_->handle(), QV_3WCLOSEREQUEST);
    ASSERT_TRUE(pump([&] { return parent_.count(QV_3WCLOSEREQUEST) == 1; }));
    // 45626 asks the parent to close.
    plat::post(main_->handle(), QV_3W_UICLOSE);
    ASSERT_TRUE(pump([&] { return !parent_.exists(); }));
}

TEST_F(HostWindows, WindowsOpenedByScriptAndClosedByTheirPage) {
    startMain(testkit::BrowserRoutes::kPage);
    context_.currentView->browser()->runScript(L"window.w = window.open(location.origin + '/browser/page.html'); 1");
    ASSERT_TRUE(pump([&] { return context_.scriptWindows.size() == 1 && context_.scriptWindows[0]->caption() == L"行情资讯"; }));
    const int inits = parent_.count(QV_3WINITFANISH);
    context_.currentView->browser()->runScript(L"window.w.close(); 1");
    ASSERT_TRUE(pump([&] { return !context_.scriptWindows[0]->exists(); }));
    EXPECT_EQ(parent_.count(QV_3WINITFANISH), inits);  // the main page's reports only
}

TEST_F(HostWindows, CloseRequestDuringALoadHidesAndStops) {
    startMain(testkit::BrowserRoutes::kPage);
    bool ended = false;
    main_->onDestroyed = [&] { ended = true; };
    main_->show();
    CSendProcessMsg slow(kRequestOpenUrl, 0, plat::text::fromUtf8(url(testkit::BrowserRoutes::kSlow)), L"");
    slow.sendmsg(main_->handle(), parent_.handle());
    ASSERT_TRUE(pump([&] { return routes_.slowRequested() && context_.currentView->handler().isLoading(); }));
    plat::post(main_->handle(), QV_3W9091);
    ASSERT_TRUE(pump([&] { return !main_->isVisible() && !context_.currentView->handler().isLoading(); }));
    EXPECT_TRUE(context_.currentView->handler().closeRequested());
    EXPECT_FALSE(ended);
    // The next request ends the window (and with it the program).
    routes_.release();
    plat::post(main_->handle(), QV_3W9091);
    ASSERT_TRUE(pump([&] { return ended; }));
    EXPECT_TRUE(context_.closing);
}

TEST_F(HostWindows, DownloadsKeepOnlyTheFileName) {
    std::vector<plat::FileChooserInfo> asked;
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo& info) {
        asked.push_back(info);
        return std::vector<std::filesystem::path>{info.initial};
    });
    startMain(testkit::BrowserRoutes::kPage);
    CSendProcessMsg open(kRequestOpenUrl, 0, plat::text::fromUtf8(url(testkit::BrowserRoutes::kDownload)), L"");
    open.sendmsg(main_->handle(), parent_.handle());
    const auto saved = std::filesystem::path(std::getenv("HOME")) / "Documents" / "report.csv";
    ASSERT_TRUE(pump([&] {
        std::ifstream in(saved, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {}) == "code,name\n600036,bank\n";
    }));
    plat::setFileChooserAnswerer({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, plat::FileChooserInfo::Kind::Save);
    EXPECT_EQ(asked[0].initial, saved);
    // No download made the main page fail.
    EXPECT_EQ(parent_.count(QV_3WLOADERROR), 0);
    std::filesystem::remove(saved);
}

}  // namespace

namespace {

TEST(HolderFollow, KeepsItsOffsetAndIsCutToTheHolder) {
    const plat::Rect placed = plat::Rect::fromSize(110, 130, 400, 300);
    const plat::Rect holderThen = plat::Rect::fromSize(100, 100, 800, 600);
    struct Case {
        const char* what;
        plat::Rect holderNow;
        std::optional<plat::Rect> expected;
    };
    const Case cases[] = {
        {"unchanged", holderThen, placed},
        {"moved", plat::Rect::fromSize(-50, 20, 800, 600), plat::Rect::fromSize(-40, 50, 400, 300)},
        {"narrower", plat::Rect::fromSize(100, 100, 200, 600), plat::Rect::fromSize(110, 130, 190, 300)},
        {"too small to show any of it", plat::Rect::fromSize(100, 100, 10, 30), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(browserhost::followHolder(placed, holderThen, c.holderNow), c.expected) << c.what;
}

}  // namespace
