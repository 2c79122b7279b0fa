#include "ui/web/web_view.h"

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "browser_routes.h"
#include "http_server.h"
#include "system/system.h"
#include "test_app.h"
#include "ui/key_filter.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

class WebHost : public Window {
public:
    std::vector<std::pair<std::int32_t, NotifyWeb>> notes;
    LResult handleMessage(Message& m) override {
        if (m.id == WM_NOTIFY) {
            auto* n = reinterpret_cast<const NotifyWeb*>(m.lparam);
            notes.emplace_back(n->hdr.code, *n);
        }
        return Window::handleMessage(m);
    }
    bool loaded() const {
        for (const auto& [code, n] : notes)
            if (code == WVN_LOADFINISHED) return true;
        return false;
    }
    ~WebHost() override { destroy(); }
};

// One page exercises the bridge both ways: the page asks the host, and the
// host answers and later posts an event; both land in the title.
// A program that shows a page prints no engine start-up report (graphics
// set-up, Chromium switches) on the user's console; the engine's warnings
// still show.
TEST(WebViewTest, TheEngineStartUpReportStaysOffTheConsole) {
    const QLoggingCategory engine("qt.webenginecontext");
    EXPECT_FALSE(engine.isInfoEnabled());
    EXPECT_TRUE(engine.isWarningEnabled());
}

TEST(WebViewTest, PageAndHostTalkThroughTheBridge) {
    test::app();
    WebHost host;
    ASSERT_TRUE(host.create(nullptr, Rect::fromSize(0, 0, 400, 300), ws::Frameless | ws::Visible));
    WebView web;
    web.setBridgeHandler([](const std::string& method, const std::string& args) {
        return method == "square" ? std::to_string(std::stoi(args) * std::stoi(args)) : std::string("null");
    });
    ASSERT_TRUE(web.create(host, 9, Rect::fromSize(0, 0, 400, 300)));
    web.setHtml(LR"(<html><head><title>start</title><script>
        document.addEventListener('hostready', function () {
          host.message.connect(function (event, json) { document.title = event + ':' + json; });
          host.invoke('square', '7', function (r) { document.title = 'r:' + r; });
        });
        </script></head><body>行情</body></html>)");
    // The engine may be unable to start on this machine (no GPU process,
    // no sandbox support): then there is nothing to test here.
    if (!test::pumpUntil([&] { return host.loaded(); }, std::chrono::seconds(30))) GTEST_SKIP() << "the web engine did not start";
    ASSERT_TRUE(test::pumpUntil([&] { return web.title() == L"r:49"; }, std::chrono::seconds(30))) << "title: " << web.title().size();

    std::string result;
    web.runScript(L"1 + 2", [&](const std::string& r) { result = r; });
    ASSERT_TRUE(test::pumpUntil([&] { return !result.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(result, "3");

    web.postToPage("quote", "{\"code\":\"600000\"}");
    ASSERT_TRUE(test::pumpUntil([&] { return web.title() == L"quote:{\"code\":\"600000\"}"; }, std::chrono::seconds(30)));
    bool titled = false;
    for (const auto& [code, n] : host.notes) titled = titled || (code == WVN_TITLECHANGED && n.text == L"r:49");
    EXPECT_TRUE(titled);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// A web view whose key and button messages are recorded; right buttons are
// swallowed, everything else goes on to the page.
class FilteredWeb : public WebView {
public:
    std::vector<std::uint32_t> seen;
    LResult handleMessage(Message& m) override {
        if (m.id == WM_KEYDOWN || m.id == WM_RBUTTONDOWN || m.id == WM_LBUTTONDOWN) seen.push_back(m.id);
        if (m.id == WM_RBUTTONDOWN || m.id == WM_RBUTTONUP) return 1;
        return WebView::handleMessage(m);
    }
    ~FilteredWeb() override { destroy(); }
};

struct HostedPage {
    WebHost host;
    FilteredWeb web;
    bool start() {
        test::app();
        return host.create(nullptr, Rect::fromSize(0, 0, 400, 300), ws::Frameless | ws::Visible);
    }
    bool create() { return web.create(host, 9, Rect::fromSize(0, 0, 400, 300)); }
    int count(std::int32_t code) const {
        int n = 0;
        for (const auto& [c, note] : host.notes) n += c == code;
        return n;
    }
    const NotifyWeb* last(std::int32_t code) const {
        for (auto it = host.notes.rbegin(); it != host.notes.rend(); ++it)
            if (it->first == code) return &it->second;
        return nullptr;
    }
};

// Pages reach the host synchronously (the result is there before the
// script goes on, exceptions included), dialogs go to the host's handler,
// and added scripts run in sub-frames as well.
TEST(WebViewTest, SyncCallsDialogsAndScriptsInEveryFrame) {
    HostedPage p;
    ASSERT_TRUE(p.start());
    std::vector<std::string> requests;
    p.web.setSyncCallHandler([&](const std::string& r) {
        requests.push_back(r);
        return "echo:" + r;
    });
    std::vector<WebDialog> dialogs;
    p.web.setDialogHandler([&](const WebDialog& d) -> std::optional<WebDialogAnswer> {
        dialogs.push_back(d);
        return WebDialogAnswer{d.text == L"yes?", L""};
    });
    std::vector<WebConsoleLine> console;
    p.web.setConsoleHandler([&](const WebConsoleLine& l) { console.push_back(l); });
    p.web.addScript("window.stamp = 'in ' + (window === window.top ? 'top' : 'frame');", true);
    ASSERT_TRUE(p.create());
    p.web.setHtml(LR"(<html><body><script>
        var r = prompt('\u0001plat-sync-call\u0001ping');
        var c1 = confirm('yes?'), c2 = confirm('no?');
        alert('行情');
        console.log('logged ' + r);
        </script><iframe srcdoc="<script>parent.document.title = window.stamp + '|' + parent.r + '|' + parent.c1 + parent.c2;</script>"></iframe>
        </body></html>)", L"http://127.0.0.1/");
    if (!test::pumpUntil([&] { return p.host.loaded(); }, std::chrono::seconds(30))) GTEST_SKIP() << "the web engine did not start";
    ASSERT_TRUE(test::pumpUntil([&] { return p.web.title() == L"in frame|echo:ping|truefalse"; }, std::chrono::seconds(30)));
    EXPECT_EQ(requests, std::vector<std::string>{"ping"});
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[2].kind, WebDialogKind::Alert);
    EXPECT_EQ(dialogs[2].text, L"行情");
    ASSERT_TRUE(test::pumpUntil([&] { return !console.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(console[0].message, L"logged echo:ping");
}

// A loopback port that nothing listens on.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A failed load reports the engine's network code; an unknown scheme is
// offered to the host and reported as -302 when the host keeps it. (The
// engine drops a page's own jump to an unknown scheme unless the user
// clicked, which a test cannot do here; an address the host opens takes
// the same path.)
TEST(WebViewTest, LoadErrorsCarryNetworkCodes) {
    HostedPage p;
    ASSERT_TRUE(p.start());
    std::vector<std::wstring> handedOn;
    p.web.setExternalSchemeHandler([&](const std::wstring& url) {
        handedOn.push_back(url);
        return url.rfind(L"spotify:", 0) == 0;
    });
    ASSERT_TRUE(p.create());
    p.web.navigate(L"http://127.0.0.1:" + std::to_wstring(closedPort()) + L"/");
    if (!test::pumpUntil([&] { return p.count(WVN_LOADERROR) > 0 || p.host.loaded(); }, std::chrono::seconds(30)))
        GTEST_SKIP() << "the web engine did not start";
    ASSERT_TRUE(test::pumpUntil([&] { return p.count(WVN_LOADERROR) > 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(p.last(WVN_LOADERROR)->code, -102);  // connection refused
    const int before = p.count(WVN_LOADERROR);
    p.web.navigate(L"spotify:track:1");
    EXPECT_EQ(handedOn, std::vector<std::wstring>{L"spotify:track:1"});
    EXPECT_EQ(p.count(WVN_LOADERROR), before);
    p.web.navigate(L"magnet:?xt=1");
    ASSERT_TRUE(test::pumpUntil([&] { return p.count(WVN_LOADERROR) > before; }, std::chrono::seconds(30)));
    EXPECT_EQ(p.last(WVN_LOADERROR)->code, -302);
    EXPECT_EQ(p.last(WVN_LOADERROR)->text.rfind(L"magnet:", 0), 0u);
}

// Addresses the resource provider serves never reach the network; the
// page and the resources it links come from the provider.
TEST(WebViewTest, ServedResourcesReplaceTheNetwork) {
    setWebResourceProvider([](const std::string& url, std::string* mime, std::string* bytes) {
        const bool page = url.find("/served/page.html") != std::string::npos;
        const bool style = url.find("/served/style.css") != std::string::npos;
        if (!page && !style) return false;
        if (mime) *mime = page ? "text/html" : "text/css";
        if (bytes)
            *bytes = page ? "<html><head><link rel=stylesheet href='style.css'></head><body><script>"
                            "window.onload = function () { document.title = 'served ' + "
                            "getComputedStyle(document.body).marginLeft; };</script></body></html>"
                          : "body { margin-left: 17px; }";
        return true;
    });
    HostedPage p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.create());
    p.web.navigate(L"http://127.0.0.1:1/served/page.html?x=1");
    const bool served = test::pumpUntil([&] { return p.web.title() == L"served 17px"; }, std::chrono::seconds(30));
    setWebResourceProvider({});
    if (!served && !p.host.loaded()) GTEST_SKIP() << "the web engine did not start";
    EXPECT_TRUE(served);
}

// Windows a page opens go where the host's handler puts them; a page that
// closes itself is reported; input reaches the view's handler first.
TEST(WebViewTest, NewWindowsCloseRequestsAndInput) {
    HostedPage p;
    ASSERT_TRUE(p.start());
    WebHost popupHost;
    ASSERT_TRUE(popupHost.create(nullptr, Rect::fromSize(0, 0, 300, 200), ws::Frameless | ws::Visible));
    FilteredWeb popup;
    p.web.setNewWindowHandler([&]() -> WebView* {
        if (!popup.exists() && !popup.create(popupHost, 3, Rect::fromSize(0, 0, 300, 200))) return nullptr;
        return &popup;
    });
    ASSERT_TRUE(p.create());
    p.web.setHtml(LR"(<html><body><input id=f><script>
        window.opened = window.open('about:blank');
        window.opened.document.title = 'child';
        </script></body></html>)", L"http://127.0.0.1/");
    if (!test::pumpUntil([&] { return p.host.loaded(); }, std::chrono::seconds(30))) GTEST_SKIP() << "the web engine did not start";
    ASSERT_TRUE(test::pumpUntil([&] { return popup.exists() && popup.title() == L"child"; }, std::chrono::seconds(30)));
    p.web.runScript(L"window.opened.close()");
    ASSERT_TRUE(test::pumpUntil([&] {
        for (const auto& [c, n] : popupHost.notes) if (c == WVN_CLOSEREQUESTED) return true;
        return false;
    }, std::chrono::seconds(30)));

    // The widget that takes the page's input is the engine's, inside the
    // view; its events reach the view's handler, which may swallow them.
    p.web.runScript(L"document.onmousedown = function (e) { document.title = 'down' + e.button; }; document.title = 'ready';");
    ASSERT_TRUE(test::pumpUntil([&] { return p.web.title() == L"ready"; }, std::chrono::seconds(30)));
    QWidget* input = p.web.nativeWidget()->focusProxy();
    ASSERT_TRUE(input);
    auto click = [&](Qt::MouseButton button) {
        const QPointF at(20, 20);
        QMouseEvent press(QEvent::MouseButtonPress, at, input->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, input->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &release);
    };
    click(Qt::RightButton);
    click(Qt::LeftButton);
    EXPECT_EQ(p.web.seen, (std::vector<std::uint32_t>{WM_RBUTTONDOWN, WM_LBUTTONDOWN}));
    // Keys reach the handler too. (Synthetic events do not reach the page
    // on the offscreen platform, so only the handler's side is checked.)
    p.web.runScript(L"var f = document.getElementById('f'); f.focus(); f.oninput = function () { document.title = 'typed ' + f.value; };");
    test::pumpPending();
    for (auto [k, t] : {std::pair{Qt::Key_A, QStringLiteral("a")}, std::pair{Qt::Key_B, QStringLiteral("b")}}) {
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, t);
        QCoreApplication::sendEvent(input, &down);
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier, t);
        QCoreApplication::sendEvent(input, &up);
    }
    EXPECT_EQ(std::count(p.web.seen.begin(), p.web.seen.end(), WM_KEYDOWN), 2);

    // The key filters are told that a key goes to the page's own text
    // field while one has the page's focus, and not once it has none.
    bool text = false;
    const int filter = addKeyFilter([&](const KeyStroke& k) {
        text = k.text;
        return false;
    });
    const auto typedIntoAField = [&] {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &up);
        return text;
    };
    EXPECT_TRUE(test::pumpUntil(typedIntoAField, std::chrono::seconds(30))) << "the page's field takes no text";
    p.web.runScript(L"document.getElementById('f').blur();");
    EXPECT_TRUE(test::pumpUntil([&] { return !typedIntoAField(); }, std::chrono::seconds(30)))
        << "the page without a focused field takes text";
    removeKeyFilter(filter);
}

// A view torn down before its page settled (a dialog closed while its
// announcement is still on its way, or showing the blank page it started
// with), by its owner or with its parent window, leaves the engine able to
// make and load the next view of the process. (Events are handled here
// outside a running event loop, so the widgets of torn-down views linger
// until the test ends, as they do while a busy or nested loop runs.)
TEST(WebViewTest, ViewsTornDownEarlyLeaveTheNextOneWorking) {
    struct Case {
        const char* name;
        bool slowPage;        // else the blank page, loaded
        bool parentDestroyed;  // else the view's owner deletes it
    };
    const Case cases[] = {
        {"blank page, view deleted", false, false},
        {"blank page, parent destroyed", false, true},
        {"page on its way, parent destroyed", true, true},
        {"page on its way, view deleted", true, false},
    };
    test::app();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::HttpServer server;
        testkit::BrowserRoutes routes;
        routes.addRoutes(server);
        ASSERT_TRUE(server.start());
        const auto address = [&](const std::string& path) {
            const std::string url = server.baseUrl() + path;  // ASCII
            return std::wstring(url.begin(), url.end());
        };
        {
            WebHost host;
            ASSERT_TRUE(host.create(nullptr, Rect::fromSize(0, 0, 400, 300), ws::Frameless | ws::Visible));
            auto early = std::make_unique<WebView>();
            ASSERT_TRUE(early->create(host, 9, Rect::fromSize(0, 0, 400, 300)));
            if (c.slowPage) {
                early->navigate(address(testkit::BrowserRoutes::kSlow));
                if (!test::pumpUntil([&] { return routes.slowRequested(); }, std::chrono::seconds(30)))
                    GTEST_SKIP() << "the web engine did not start";
                EXPECT_TRUE(early->isLoading());
            } else {
                early->navigate(L"about:blank");
                if (!test::pumpUntil([&] { return host.loaded(); }, std::chrono::seconds(30)))
                    GTEST_SKIP() << "the web engine did not start";
            }
            if (c.parentDestroyed) host.destroy();
            early.reset();
        }
        // The server answers one request at a time: the slow answer goes first.
        routes.release();

        HostedPage next;
        ASSERT_TRUE(next.start());
        ASSERT_TRUE(next.create());
        next.web.navigate(address(testkit::BrowserRoutes::kPage));
        ASSERT_TRUE(test::pumpUntil([&] { return next.host.loaded(); }, std::chrono::seconds(30)));
        EXPECT_EQ(next.web.title(), L"行情资讯");
    }
}

// The engine is not part of a program that links the view: it loads with
// the first view the program creates (a program shows its windows without
// mapping it), and that view works as one made with the engine at hand
// (the tests above run in a program where it came the same way). Its
// threads end with the application, before the process exits.
TEST(WebViewTest, TheEngineLoadsWithTheFirstViewAndEndsWithTheApplication) {
    const fs::path folder = fs::temp_directory_path() / ("plat_web_probe_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path output = folder / "probe.txt";
    sys::Process probe;
    ASSERT_TRUE(probe.start({(fs::read_symlink("/proc/self/exe").parent_path() / "plat_web_test_probe").string()}, {},
                            output));
    ASSERT_TRUE(probe.wait(std::chrono::seconds(60)));
    EXPECT_EQ(probe.exitCode(), 0);
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "0 1 0");
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace plat
