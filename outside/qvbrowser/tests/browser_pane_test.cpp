// The web pane against a local web server, and the browser programs'
// manager.

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "browser_library.h"
#include "cef_content.h"
#include "content_factory.h"
#include "pane_calls.h"
#include "qv3w_mgr.h"
#include "testkit/httpd/http_server.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/message_ids.h"
#include "ui/web/web_view.h"

namespace {

// Gives each test a local server with one page and a visible 800 x 600 window to make panes on.
// The server has a route for /news.html and no other, so tests that use other paths check the
// stored address, not a loaded page.
class BrowserPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);  // the started browser programs post to windows here
        server_.route("GET", "/news.html", [](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            r.headers["Content-Type"] = "text/html; charset=utf-8";
            r.body = "<html><head><title>行情资讯</title></head><body>今日要闻</body></html>";
            return r;
        });
        // ASSERT stops the setup here, so no test body runs against a server or a window that
        // failed to start.
        ASSERT_TRUE(server_.start());
        ASSERT_TRUE(page_.create(nullptr, plat::Rect::fromSize(0, 0, 800, 600), plat::ws::Visible));
    }
    // The path needs its leading slash, as it is appended to the server's base address unchanged.
    std::wstring address(const std::string& path) const { return plat::text::fromUtf8(server_.baseUrl() + path); }

    testkit::HttpServer server_;
    plat::Window page_;
};

TEST_F(BrowserPaneTest, PagesCreateItByClassName) {
    // The factory returns a raw pointer that the caller owns, hence the unique_ptr around it.
    std::unique_ptr<QvContent> content(qvpanel::createContent("CefContent"));
    ASSERT_NE(content, nullptr);
    EXPECT_STREQ(content->GetRuntimeClassName(), "CefContent");
    // The name check above covers the runtime class macros; the cast proves that the object really
    // is a CefContent.
    auto* web = dynamic_cast<CefContent*>(content.get());
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->Address().empty()) << "a pane made by name starts blank";
    EXPECT_EQ(web->GetSerializaPtr()->GetClassNameW(), "CefContent");
}

TEST_F(BrowserPaneTest, ContentsThatOpenPagesGetWebPanesOnceRegistered) {
    // The program's composition root registers the pages; loading the
    // library alone fills nothing.
    qvpanel::setWebPageMaker(nullptr);
    // The maker is process-wide state that another test may have set, so it is cleared first;
    // without one the factory returns null.
    EXPECT_EQ(qvpanel::createWebPage(address("/news.html")), nullptr);
    QvBrowserRegisterPages();
    // The same call now reaches the lambda that QvBrowserRegisterPages installed, which makes a
    // CefContent with the address. The maker stays registered after this test.
    std::unique_ptr<QvContent> page(qvpanel::createWebPage(address("/news.html")));
    auto* web = dynamic_cast<CefContent*>(page.get());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->Address(), address("/news.html"));
}

TEST_F(BrowserPaneTest, ShowsThePageOverThePane) {
    CefContent content(address("/news.html"));
    // Create leaves the view hidden at 1 x 1, although it already starts loading the address given
    // to the constructor. SetRect then moves the view over the pane and shows it, so the
    // visibility check depends on this order.
    ASSERT_TRUE(content.Create(&page_));
    content.SetRect(plat::Rect{20, 30, 620, 430});
    ASSERT_NE(content.View(), nullptr);
    EXPECT_TRUE(content.View()->isVisible());
    const plat::Rect placed = content.View()->geometryInParent();
    EXPECT_EQ(placed, content.get_Rect());
    // The page loads asynchronously, so the test must process events itself until the title
    // arrives. The title also proves that the Chinese text came through the UTF-8 response intact.
    EXPECT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return content.View()->title() == L"行情资讯";
    }, std::chrono::seconds(60)));
    EXPECT_EQ(content.GetSerializaPtr()->URL, server_.baseUrl() + "/news.html");

    // A pane squeezed to nothing hides its page.
    content.SetRect(plat::Rect{20, 30, 20, 30});
    // Left equals right and top equals bottom, so width and height are 0 and placeView hides the
    // view instead of moving it.
    EXPECT_FALSE(content.View()->isVisible());
}

TEST_F(BrowserPaneTest, OnlyWebAddressesOpen) {
    const std::wstring refused[] = {L"file:///etc/passwd", L"javascript:alert(1)", L"ftp://127.0.0.1/a", L"http://",
                                    L"about:blank", L"news.html"};
    // The constructor and Navigate both test the address, so each refused text is tried both ways.
    // The saved URL must stay empty as well, or a layout would store an address the pane refuses
    // to open.
    for (const std::wstring& a : refused) {
        CefContent content(a);
        EXPECT_TRUE(content.Address().empty()) << plat::text::toUtf8(a);
        EXPECT_FALSE(content.Navigate(a)) << plat::text::toUtf8(a);
        EXPECT_TRUE(content.GetSerializaPtr()->URL.empty());
    }
    CefContent content;
    // The pane was never created, so there is no view and Navigate just stores the address. The
    // upper-case scheme is accepted and the text is kept as written, not lowered.
    EXPECT_TRUE(content.Navigate(L"HTTPS://example.invalid/page"));
    EXPECT_EQ(content.Address(), L"HTTPS://example.invalid/page");
}

// The main tab hands a tool-box page's address as the shared record's third
// text and asks the page's panes to fetch: a pane that follows the share
// shows it; one that keeps its own page, or a text that is no web address,
// leaves the pane as it was.
TEST_F(BrowserPaneTest, APaneFollowingTheShareShowsTheAddressHandedInIt) {
    struct Case {
        const char* what;
        bool follows;
        std::wstring handed;
        std::wstring shown;
    };
    const std::wstring page = address("/news.html");
    const Case cases[] = {
        {"an address handed", true, page, page},
        {"a pane keeping its own page", false, page, L""},
        {"a text that is no address", true, L"上证指数", L""},
        {"a local file", true, L"file:///etc/passwd", L""},
        {"nothing handed", true, L"", L""},
    };
    // Each case gets a new pane, because a pane remembers the last address handed to it and
    // ignores the same one the second time.
    for (const Case& c : cases) {
        CefContent content;
        // fetchgoodsdata reads this setting at the time of the call, so it has to be set before
        // the fetch below.
        content.GetSerializaPtr()->SHAREED = c.follows;
        ASSERT_TRUE(content.Create(&page_));
        content.SetRect(plat::Rect{0, 0, 600, 400});
        QvShare share;
        share.text2 = L"我的应用中心→新闻";
        share.text3 = c.handed;
        QvContent::SetShare(share);
        content.fetchgoodsdata(link_message_info{});
        EXPECT_EQ(content.Address(), c.shown) << c.what;
    }
    // The shared record is static and outlives the panes; left filled, it would be noted as
    // already handed by panes that later tests make with an address.
    QvContent::SetShare(QvShare{});

    // A pane made for its own page (a command bar's) while the record still
    // names a tool-box page keeps its own until another one is handed.
    {
        QvShare earlier;
        earlier.text3 = page;
        QvContent::SetShare(earlier);
        // The constructor notes the address now in the shared record as already handed. The first
        // fetch therefore finds nothing new and /own.html stays; /later.html differs from the
        // noted address, so the second fetch shows it.
        CefContent own(address("/own.html"));
        ASSERT_TRUE(own.Create(&page_));
        own.fetchgoodsdata(link_message_info{});
        EXPECT_EQ(own.Address(), address("/own.html"));
        QvShare later;
        later.text3 = address("/later.html");
        QvContent::SetShare(later);
        own.fetchgoodsdata(link_message_info{});
        EXPECT_EQ(own.Address(), address("/later.html"));
        QvContent::SetShare(QvShare{});
    }

    // The page handed arrives in the pane's view.
    CefContent content;
    // The pane has no address yet, so Create loads nothing. The title awaited below can come from
    // the fetch alone.
    ASSERT_TRUE(content.Create(&page_));
    content.SetRect(plat::Rect{0, 0, 600, 400});
    QvShare share;
    share.text3 = page;
    QvContent::SetShare(share);
    content.fetchgoodsdata(link_message_info{});
    // The pane copied the address during the fetch, so clearing the record here does not disturb
    // the page being loaded.
    QvContent::SetShare(QvShare{});
    EXPECT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return content.View()->title() == L"行情资讯";
    }, std::chrono::seconds(60)));
}

// Runs the parser on its own, without a window or a page. The refused rows each break one rule:
// the range or kind of the number, the argument count, the kind of the text, the array form, the
// method name or the JSON itself.
TEST(BrowserPaneCalls, OnlyTheTwoCallsOfTheirShapeAskForAnything) {
    struct Case {
        const char* method;
        const char* args;
        std::uint32_t message;  // 0: refused
        std::uintptr_t kind;
        const wchar_t* text;
    } cases[] = {
        {"message", R"([5, "1#600000#1"])", UM_QV3WMSGCOMING, 5, L"1#600000#1"},
        {"message", R"([22, "1#9#0#趋势"])", UM_QV3WMSGCOMING, 22, L"1#9#0#趋势"},
        {"sendtoim", R"(["分享"])", UM_SENDTOIM, 0, L"分享"},
        {"message", R"([70000, "x"])", 0, 0, L""},   // beyond the low 16 bits
        {"message", R"([-1, "x"])", 0, 0, L""},
        {"message", R"(["5", "x"])", 0, 0, L""},     // the kind is a number
        {"message", R"([5])", 0, 0, L""},
        {"message", R"([5, "x", "y"])", 0, 0, L""},
        {"sendtoim", R"([5])", 0, 0, L""},
        {"sendtoim", R"({"text": "x"})", 0, 0, L""},
        {"loadurl", R"(["http://127.0.0.1/"])", 0, 0, L""},
        {"message", "not json", 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.args);
        const auto request = qvbrowser::ParsePaneCall(c.method, c.args);
        // For a refused row the kind and text columns are fillers and are not compared.
        if (c.message == 0) {
            EXPECT_FALSE(request);
            continue;
        }
        // ASSERT, not EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(request);
        EXPECT_EQ(request->message, c.message);
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->text, c.text);
    }
    // The text has 8193 letters, one more than the 8192 allowed. The quotes and brackets around it
    // do not count, since the limit applies to the decoded string.
    const std::string longText = "[\"" + std::string(qvbrowser::kMaxCallText + 1, 'a') + "\"]";
    EXPECT_FALSE(qvbrowser::ParsePaneCall("sendtoim", longText)) << "a text beyond the limit";
}

TEST(BrowserPaneCalls, OriginsCompareSchemeHostAndPort) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"http://127.0.0.1:8080/browser/page.html", L"http://127.0.0.1:8080/other?x#y", true},
        {L"HTTP://Example.COM/a", L"http://example.com:80/b", true},
        {L"https://example.com/a", L"https://example.com:443", true},
        {L"http://127.0.0.1:8080/a", L"http://localhost:8080/a", false},
        {L"http://127.0.0.1:8080/a", L"http://127.0.0.1:8081/a", false},
        {L"http://example.com/a", L"https://example.com/a", false},
        {L"http://evil.test@example.com/a", L"http://example.com/a", true},
        {L"http://example.com@evil.test/a", L"http://example.com/a", false},
        {L"file:///etc/passwd", L"file:///etc/passwd", false},
        {L"about:blank", L"about:blank", false},
        {L"http:///a", L"http:///a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvbrowser::SameOrigin(c.a, c.b), c.same) << plat::text::toUtf8(c.a) << " " << plat::text::toUtf8(c.b);
}

// The state is one flag for the process, so the test ends with it stopped.
TEST(BrowserEngine, StartsAndStopsOnRequest) {
    EXPECT_TRUE(CefContent::initcef());
    EXPECT_TRUE(CefContent::IsEngineStarted());
    CefContent::shutdowncef();
    EXPECT_FALSE(CefContent::IsEngineStarted());
}

// ---- Browser programs --------------------------------------------------------------

class RecordingBrowserWindow : public plat::Window {
public:
    // The data is stored as a copy: a copy-data record's memory is valid just while the message is
    // handled.
    std::vector<std::pair<std::uintptr_t, std::string>> records;
    int closes = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COPYDATA && m.lparam) {
            const auto* record = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
            records.emplace_back(record->dwData,
                                 std::string(static_cast<const char*>(record->lpData), record->cbData));
            return 1;
        }
        if (m.id == plat::WM_CLOSE) {
            ++closes;
            // The close is counted but not passed to the base class, so the window stays and the
            // count can be read afterwards.
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
};

// Two windows of the test's own stand in for browser programs, so no process is started. The
// manager is a singleton shared with the other tests, which is why the test finishes with finit
// and checks that nothing is left registered.
TEST(BrowserPrograms, RecordsReachLiveBrowsersAndFinitClosesThem) {
    testkit::uiApp(true);
    plat::Window main;
    ASSERT_TRUE(main.create(nullptr, plat::Rect::fromSize(0, 0, 100, 100), 0));
    RecordingBrowserWindow first, second;
    ASSERT_TRUE(first.create(nullptr, plat::Rect::fromSize(0, 0, 50, 50), 0));
    ASSERT_TRUE(second.create(nullptr, plat::Rect::fromSize(0, 0, 50, 50), 0));
    Qv3wMgr& mgr = Qv3wMgr::Instance();
    mgr.init(main.handle());
    mgr.Register(first.handle());
    mgr.Register(second.handle());
    mgr.Register(first.handle());  // once only
    EXPECT_EQ(mgr.Browsers().size(), 2u);

    const std::string room = "room 8801";
    plat::CopyDataStruct record;
    record.dwData = 17;
    record.lpData = room.data();
    // The size is 9 bytes, without a terminating zero; the receiver builds its string from this
    // count.
    record.cbData = static_cast<std::uint32_t>(room.size());
    mgr.CopyDataTo(record);
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return first.records.size() == 1 && second.records.size() == 1;
    }));
    // The number travels with the bytes, so both are compared as one pair.
    EXPECT_EQ(first.records[0], std::make_pair(std::uintptr_t{17}, room));

    // A browser that went is forgotten.
    const plat::Handle gone = second.handle();
    second.destroy();
    // The manager does not notice the destroyed window by itself; the next record makes it drop
    // dead handles before sending.
    mgr.CopyDataTo(record);
    EXPECT_EQ(mgr.Browsers(), std::vector<plat::Handle>{first.handle()});

    struct StateCase {
        plat::LParam host;
        plat::LResult answer;
    } states[] = {{static_cast<plat::LParam>(main.handle()), 1}, {0, 0}, {static_cast<plat::LParam>(gone), 0}};
    // The window asked about is in the second parameter; the first is ignored, so 0 will do. A
    // live window gives 1, a zero handle and the destroyed window give 0.
    for (const StateCase& s : states) EXPECT_EQ(mgr.recvstateback(0, s.host), s.answer) << s.host;

    mgr.finit();
    // finit posts the close instead of sending it, so the count rises once events are processed.
    // The manager's own list is empty as soon as finit returns.
    ASSERT_TRUE(testkit::waitFor([&] {
        plat::Application::processEvents();
        return first.closes == 1;
    }));
    EXPECT_TRUE(mgr.Browsers().empty());
    EXPECT_EQ(mgr.MainWindow(), 0u);
}

// A live room's window, as the IM client has one: it learns the room
// view from the ready report.
class RoomWindow : public plat::Window {
public:
    ~RoomWindow() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        // The report is counted and still passed on, so the window otherwise behaves like a plain
        // one.
        if (m.id == QV_3WINITFANISH) ++ready;
        return plat::Window::handleMessage(m);
    }
    int ready = 0;
};

// Follows a record through a real browser process: it is queued, the program starts and reports
// its window, the queue goes out to it, and the room page then reports to the room window.
TEST(BrowserPrograms, ARoomRequestWithNoBrowserProgramStartsOneThatShowsTheRoom) {
    testkit::uiApp(true);
    // TALVOR_HOME has to be set for this test: its folder takes the settings file and the link to
    // the program.
    const std::filesystem::path home(std::getenv("TALVOR_HOME"));
    std::filesystem::create_directories(home / "sys");
    // No debugging port: several programs may run at once.
    std::ofstream(home / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n";
    // Repeated runs of the binary share its home: the link may be there.
    std::error_code linked;
    // The error code overload keeps a missing link from throwing. The removal has to come first,
    // because create_symlink fails when the name already exists.
    std::filesystem::remove(home / "Qv3W", linked);
    std::filesystem::create_symlink(testkit::testBinFolder() / "Qv3W", home / "Qv3W");
    plat::Window main;
    ASSERT_TRUE(main.create(nullptr, plat::Rect::fromSize(0, 0, 100, 100), 0));
    RoomWindow room;
    ASSERT_TRUE(room.create(nullptr, plat::Rect::fromSize(0, 0, 400, 300), plat::ws::Frameless));
    Qv3wMgr& mgr = Qv3wMgr::Instance();
    mgr.init(main.handle());
    // A browser left registered by another test would get the record directly, and no program
    // would be started.
    ASSERT_TRUE(mgr.Browsers().empty());

    // The request carries the room window's handle as text, which tells the other process where
    // the room page belongs.
    const std::string request = "type=17;context=" + plat::handleToString(room.handle()) + "#room.html;";
    plat::CopyDataStruct record;
    record.dwData = 0;
    record.lpData = const_cast<char*>(request.data());
    record.cbData = static_cast<std::uint32_t>(request.size());
    mgr.CopyDataTo(record);
    // The report arrives as a window message and no events have been processed since the start, so
    // the record must still be waiting here.
    EXPECT_EQ(mgr.PendingRecords(), 1u) << "the record waits for the program";
    ASSERT_NE(mgr.ReportWindow(), 0u);
    ASSERT_TRUE(testkit::pumpUntil([&] { return mgr.Browsers().size() == 1; }, std::chrono::seconds(60)))
        << "the browser program did not report";
    // OnReady registers the window and empties the queue in one call, so once the browser is
    // listed nothing may be pending.
    EXPECT_EQ(mgr.PendingRecords(), 0u);
    // This is a second report, sent to the room's window and not to the manager's, so it needs a
    // wait of its own.
    ASSERT_TRUE(testkit::pumpUntil([&] { return room.ready > 0; }, std::chrono::seconds(60)))
        << "the room view did not report to the room window";

    // The program goes with the manager's close.
    const plat::Handle browser = mgr.Browsers().front();
    mgr.finit();
    // The program has reported, so finit does not take its terminate branch but posts a close,
    // which the other process handles in its own time; hence the wait.
    EXPECT_TRUE(testkit::pumpUntil([&] { return !plat::isWindow(browser); }, std::chrono::seconds(30)));
}

}  // namespace
