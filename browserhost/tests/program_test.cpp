// The program Qv3W started as another program starts it: a stand-in parent
// window in this process, pages from the test web server.

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "browser_routes.h"
#include "http_server.h"
#include "process_msg.h"
#include "processes.h"
#include "system/system.h"
#include "test_environment.h"
#include "text/text.h"
#include "ui/controls/tree_view.h"
#include "ui/ipc.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

struct Typed {
    MSGTYPE type;
    std::wstring context, reserve;
};

// The parent a program gives Qv3W: records messages and typed texts.
class ParentStandIn : public plat::Window {
public:
    ~ParentStandIn() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COPYDATA) {
            CRecvProcessMsg text(reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            if (text.justdoit()) typed.push_back({text.gettype(), text.getcontext(), text.getreserve()});
            browser = static_cast<plat::Handle>(m.wparam);
            return 1;
        }
        if (m.id >= 45000 && m.id < 48000) {
            messages.push_back(m.id);
            params.push_back(m);
        }
        return Window::handleMessage(m);
    }
    // The lParam of the last `id`, if one came.
    std::optional<plat::LParam> lastLParam(std::uint32_t id) const {
        for (auto it = params.rbegin(); it != params.rend(); ++it)
            if (it->id == id) return it->lparam;
        return std::nullopt;
    }
    int count(std::uint32_t id) const { return static_cast<int>(std::count(messages.begin(), messages.end(), id)); }
    bool reported(const std::wstring& context) const {
        for (const Typed& t : typed)
            if (t.context == context) return true;
        return false;
    }
    std::vector<std::uint32_t> messages;
    std::vector<plat::Message> params;
    std::vector<Typed> typed;
    plat::Handle browser = 0;
};

class Qv3WProgram : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::filesystem::path(std::getenv("TALVOR_HOME"));
        std::filesystem::create_directories(home_ / "sys");
        // No debugging port in tests: several programs may run at once.
        std::ofstream(home_ / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n";
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        // Shown, as a parent is, and large enough for the places below: the
        // program's window shows over it, cut to it.
        ASSERT_TRUE(parent_.create(nullptr, plat::Rect::fromSize(0, 0, 1024, 768), plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override {
        routes_.release();
        if (program_.running()) {
            program_.kill();
            program_.wait(std::chrono::seconds(10));
        }
    }
    bool start(const std::string& url, int mode, const std::string& cacheName) {
        std::string launch = "--kmr=" + std::to_string(parent_.handle()) + ";" + url + ";0;" + std::to_string(mode);
        if (!cacheName.empty()) launch += ";" + cacheName;
        return program_.start({(testkit::testBinFolder() / "Qv3W").string(), launch});
    }
    bool pump(const std::function<bool()>& done, int seconds = 60) {
        return testkit::pumpUntil(done, std::chrono::seconds(seconds));
    }
    void open(const std::string& url) {
        CSendProcessMsg text(0, 0, plat::text::fromUtf8(url), L"");
        text.sendmsg(parent_.browser, parent_.handle());
    }

    std::filesystem::path home_;
    testkit::HttpServer server_;
    testkit::BrowserRoutes routes_;
    ParentStandIn parent_;
    plat::sys::Process program_;
};

TEST_F(Qv3WProgram, ReportsToItsParentAndFollowsItsRequests) {
    ASSERT_TRUE(start(server_.baseUrl() + testkit::BrowserRoutes::kPage, 0, "W"));
    ASSERT_TRUE(pump([&] {
        return parent_.count(45602) > 0 && parent_.count(45607) > 0 && parent_.count(45618) > 0 &&
               parent_.reported(L"loaded /browser/page.html");
    })) << "the page did not load";
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "talvor/cache/W"));
    ASSERT_NE(parent_.browser, 0u);

    // The parent places the window; the page sees its new size.
    plat::post(parent_.browser, 45615, 10 | (20 << 16), 640 | (480 << 16));
    ASSERT_TRUE(pump([&] { return parent_.reported(L"size:640x480"); }));

    // A type 0 text navigates; the natives page reports what each call did.
    parent_.typed.clear();
    open(server_.baseUrl() + testkit::BrowserRoutes::kNatives);
    ASSERT_TRUE(pump([&] { return parent_.reported(L"done"); }));
    const std::vector<Typed> expected{
        {3, L"a.htm", L"0"},          {3, L"x#y", L"1"},         {5, L"a#b#c", L""},
        {6, L"r1", L""},              {7, L"A", L"B"},           {8, L"a#b#c#d", L""},
        // The typed text's items end at ";", so the receiver reads the
        // first field of this context only.
        {11, L"a", L""},              {15, L"g1#g2#g3", L""},    {20, L"f", L"7"},
        {21, L"grp", L""},            {22, L"3#b#c#d", L""},     {3, L"company:qirvo", L"0"},
        {3, L"raised:Invalid method arguments", L"0"}, {3, L"raised:Invalid method arguments", L"0"},
        {3, L"getInstalled:", L"0"},  {3, L"done", L"0"},
    };
    ASSERT_EQ(parent_.typed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parent_.typed[i].type, expected[i].type) << i;
        EXPECT_EQ(parent_.typed[i].context, expected[i].context) << i;
        EXPECT_EQ(parent_.typed[i].reserve, expected[i].reserve) << i;
    }

    // A close request during a slow load hides the window and stops the
    // load; the program runs on until the next request ends it.
    open(server_.baseUrl() + testkit::BrowserRoutes::kSlow);
    ASSERT_TRUE(pump([&] { return routes_.slowRequested(); }));
    const int loadsBefore = parent_.count(45607);
    plat::post(parent_.browser, 45604);
    ASSERT_TRUE(pump([&] { return parent_.count(45607) > loadsBefore; })) << "the stopped load was not reported";
    EXPECT_TRUE(program_.running());
    routes_.release();
    plat::post(parent_.browser, 45604);
    ASSERT_TRUE(program_.wait(std::chrono::seconds(60)));
    EXPECT_EQ(program_.exitCode(), 0);
}

// The TCP ports `pid` listens on, from its sockets and the kernel's tables.
std::set<int> listeningPorts(int pid) {
    std::set<std::string> sockets;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code lec;
        const std::string target = std::filesystem::read_symlink(fd.path(), lec).string();
        if (target.rfind("socket:[", 0) == 0) sockets.insert(target.substr(8, target.size() - 9));
    }
    std::set<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A" && sockets.count(inode))
                ports.insert(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
        }
    }
    return ports;
}

// The debugging port reads and drives every page, cookies included: a
// default installation opens none; one that names a port opens that one
// (on 127.0.0.1). A stop signal closes the program in order.
// What the page engine's saves left when a kill came between a temporary's
// making and its rename goes at the next start, in the engine's profiles
// and in the caches; a temporary another program may be writing now (a
// fresh one) and files of other names stay.
TEST_F(Qv3WProgram, ThePageEnginesTemporariesAKillLeftGoAtTheNextStart) {
    namespace fs = std::filesystem;
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const std::vector<fs::path> stale{data / "Qv3W" / "QtWebEngine" / "W" / ".org.chromium.Chromium.k3Xq9Z",
                                      data / "Qv3W" / "QtWebEngine" / ".org.chromium.Chromium.Ab12Cd",
                                      data / "talvor" / "cache" / "W" / ".org.chromium.Chromium.q9W8e7",
                                      data / "talvor" / "cache" / "W" / "Local Storage" / ".org.chromium.Chromium.m5N6b7"};
    const std::vector<fs::path> kept{data / "Qv3W" / "QtWebEngine" / "W" / ".org.chromium.Chromium.notes",
                                     data / "talvor" / "cache" / "W" / ".org.chromium.Chromium.Fresh1"};
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& file : stale) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "{\"half";
        fs::last_write_time(file, hourAgo);
    }
    for (const fs::path& file : kept) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "{\"half";
    }
    fs::last_write_time(kept[0], hourAgo);
    ASSERT_TRUE(start(server_.baseUrl() + testkit::BrowserRoutes::kPage, 0, "W"));
    ASSERT_TRUE(pump([&] { return parent_.reported(L"loaded /browser/page.html"); })) << "the page did not load";
    for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST_F(Qv3WProgram, OpensADebuggingPortOnlyWhenTheInstallationNamesOne) {
    for (const int port : {0, testkit::freeLoopbackPort()}) {
        std::ofstream settings(home_ / "sys" / "talvor.ini");
        if (port) settings << "[Qv3W]\nDebugPort=" << port << "\n";
        settings.close();
        parent_.messages.clear();
        ASSERT_TRUE(start(server_.baseUrl() + testkit::BrowserRoutes::kPage, 0, "W"));
        ASSERT_TRUE(pump([&] { return parent_.count(45602) > 0 && parent_.reported(L"loaded /browser/page.html"); }))
            << "the page did not load";
        if (port)
            EXPECT_TRUE(pump([&] { return listeningPorts(program_.pid()) == std::set<int>{port}; }));
        else
            EXPECT_EQ(listeningPorts(program_.pid()), std::set<int>{});

        ASSERT_EQ(::kill(program_.pid(), SIGTERM), 0);
        ASSERT_TRUE(pump([&] { return !program_.running(); }, 15)) << "port " << port;
        EXPECT_EQ(program_.exitCode(), 0);
        parent_.typed.clear();
    }
}

// A port of 127.0.0.1 where nothing listens (taken and let go at once).
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

TEST_F(Qv3WProgram, ReportsAFailingInnerFrameAndAnswersStorageRequests) {
    const int port = closedPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(start(server_.baseUrl() + testkit::BrowserRoutes::kFailingFrame + "?port=" + std::to_string(port), 0, "W"));
    // The inner frame's refused connection reaches the parent with the
    // engine's code, as a failing page would.
    ASSERT_TRUE(pump([&] { return parent_.lastLParam(45611).has_value() && parent_.reported(L"framed"); }))
        << "no load error reported";
    EXPECT_EQ(*parent_.lastLParam(45611), -102);

    // Up to 20 MB is granted; a byte more is refused (asked first: a refusal
    // answers what the page already has).
    open(server_.baseUrl() + testkit::BrowserRoutes::kQuota + "?sizes=20971521,1024,20971520");
    ASSERT_TRUE(pump([&] { return parent_.reported(L"quota done"); }));
    EXPECT_TRUE(parent_.reported(L"quota:20971520=20971520"));
    EXPECT_TRUE(parent_.reported(L"quota:20971521=0"));
    EXPECT_TRUE(parent_.reported(L"quota:1024=1024"));
}

// Hears where a window of another program is (plat::ipc::watchWindow).
class WatchStandIn : public plat::Window {
public:
    ~WatchStandIn() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::ipc::WM_WATCHEDWINDOW) {
            last = plat::ipc::watchedWindowState(m.wparam, m.lparam);
            if (last->raised) ++raises;
        }
        return Window::handleMessage(m);
    }
    bool at(const plat::Rect& r, bool visible) const { return last && last->rect == r && last->visible == visible; }
    std::optional<plat::ipc::WatchedWindowState> last;
    int raises = 0;
};

TEST_F(Qv3WProgram, ThePageFollowsItsParentWindow) {
    parent_.move(plat::Rect::fromSize(100, 100, 800, 600));
    parent_.show();
    ASSERT_TRUE(start(server_.baseUrl() + testkit::BrowserRoutes::kPage, 0, "W"));
    ASSERT_TRUE(pump([&] { return parent_.count(45607) > 0 && parent_.browser != 0; }));
    WatchStandIn page;
    ASSERT_TRUE(page.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), plat::ws::Frameless));
    ASSERT_TRUE(plat::ipc::watchWindow(parent_.browser, page.handle()));

    plat::post(parent_.browser, 45615, 110 | (130 << 16), 400 | (300 << 16));
    ASSERT_TRUE(pump([&] { return page.at(plat::Rect::fromSize(110, 130, 400, 300), true); }));
    struct Step {
        const char* what;
        std::function<void()> act;
        plat::Rect expected;
        bool visible;
    };
    const Step steps[] = {
        {"moved", [&] { parent_.move(plat::Rect::fromSize(150, 140, 800, 600)); }, plat::Rect::fromSize(160, 170, 400, 300), true},
        {"made smaller", [&] { parent_.move(plat::Rect::fromSize(150, 140, 300, 200)); }, plat::Rect::fromSize(160, 170, 290, 170), true},
        {"made larger", [&] { parent_.move(plat::Rect::fromSize(150, 140, 900, 700)); }, plat::Rect::fromSize(160, 170, 400, 300), true},
        {"hidden", [&] { parent_.hide(); }, plat::Rect::fromSize(160, 170, 400, 300), false},
        {"shown", [&] { parent_.show(); }, plat::Rect::fromSize(160, 170, 400, 300), true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_TRUE(pump([&] { return page.at(step.expected, step.visible); }, 30)) << step.what;
    }
    // The parent brought to the front brings the page along.
    const int raisesBefore = page.raises;
    parent_.bringToFront();
    EXPECT_TRUE(pump([&] { return page.raises > raisesBefore; }, 30)) << "the page was not raised with its parent";
}

// A window of this process as a parent of Qv3W; keeps what reached it.
template <class Base>
class ParentRecorder : public Base {
public:
    ~ParentRecorder() override { this->destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_CLOSE) {
            ++closes;
            return 0;  // stays, so the test can go on
        }
        if (m.id == 45602 && m.wparam) browser = static_cast<plat::Handle>(m.wparam);
        if (m.id >= 45000 && m.id < 48000) received.push_back(m);
        return Base::handleMessage(m);
    }
    int count(std::uint32_t id, plat::LParam lparam) const {
        return static_cast<int>(std::count_if(received.begin(), received.end(),
                                              [&](const plat::Message& m) { return m.id == id && m.lparam == lparam; }));
    }
    std::vector<plat::Message> received;
    plat::Handle browser = 0;
    int closes = 0;
};

TEST_F(Qv3WProgram, StateChecksGoToTheParentsParentAndATreeViewParentIsNotClosed) {
    struct Case {
        bool treeView;
        int closesExpected;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.treeView ? "tree view parent" : "plain parent");
        ParentRecorder<plat::Window> outer;
        ASSERT_TRUE(outer.create(nullptr, plat::Rect::fromSize(0, 0, 400, 300), plat::ws::Frameless));
        std::unique_ptr<plat::Window> inner;
        ParentRecorder<plat::Window>* plain = nullptr;
        ParentRecorder<plat::TreeView>* tree = nullptr;
        if (c.treeView) inner.reset(tree = new ParentRecorder<plat::TreeView>);
        else inner.reset(plain = new ParentRecorder<plat::Window>);
        ASSERT_TRUE(inner->create(&outer, plat::Rect::fromSize(10, 10, 300, 200), plat::ws::Child | plat::ws::Visible));
        auto browser = [&] { return tree ? tree->browser : plain->browser; };
        auto closes = [&] { return tree ? tree->closes : plain->closes; };

        ASSERT_TRUE(program_.start({(testkit::testBinFolder() / "Qv3W").string(),
                                    "--kmr=" + std::to_string(inner->handle()) + ";about:blank;0;0"}));
        ASSERT_TRUE(pump([&] { return browser() != 0; }));
        EXPECT_EQ(plat::ipc::windowClassName(browser()), L"Qv3W");
        const auto innerHandle = static_cast<plat::LParam>(inner->handle());
        plat::post(browser(), 45613);
        ASSERT_TRUE(pump([&] { return outer.count(45613, innerHandle) == 1; }));
        // 45626, then a state check that can only come after it.
        plat::post(browser(), 45626);
        plat::post(browser(), 45613);
        ASSERT_TRUE(pump([&] { return outer.count(45613, innerHandle) == 2; }));
        ASSERT_TRUE(pump([&] { return closes() == c.closesExpected; }));
        EXPECT_EQ(closes(), c.closesExpected);

        program_.kill();
        program_.wait(std::chrono::seconds(10));
        program_ = plat::sys::Process();
    }
}

TEST_F(Qv3WProgram, ARoomInAWindowOfAnotherProgramTakesItsNameAndFollowsIt) {
    ParentRecorder<plat::Window> holder;
    ASSERT_TRUE(holder.create(nullptr, plat::Rect::fromSize(100, 100, 800, 600), plat::ws::Frameless | plat::ws::Visible));
    holder.setCaption(L"名家聊天室 王老师");
    ASSERT_TRUE(start("about:blank", 2, ""));
    ASSERT_TRUE(pump([&] { return parent_.count(45602) > 0; }));
    // The ready report names the window to send requests to.
    plat::Handle main = 0;
    for (const plat::Message& m : parent_.params)
        if (m.id == 45602 && m.wparam) main = static_cast<plat::Handle>(m.wparam);
    ASSERT_NE(main, 0u);
    const std::wstring roomUrl = plat::text::fromUtf8(server_.baseUrl() + "/live/ChatBoxes/user.html?name=abc");
    CSendProcessMsg request(17, 0, std::to_wstring(holder.handle()) + L"#" + roomUrl, L"");
    request.sendmsg(main, parent_.handle());
    ASSERT_TRUE(pump([&] { return holder.browser != 0; })) << "the room did not report to its holder";
    const plat::Handle room = holder.browser;

    WatchStandIn watch;
    ASSERT_TRUE(watch.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), plat::ws::Frameless));
    ASSERT_TRUE(plat::ipc::watchWindow(room, watch.handle()));
    plat::post(room, 45615, 130 | (140 << 16), 500 | (400 << 16));
    ASSERT_TRUE(pump([&] { return watch.at(plat::Rect::fromSize(130, 140, 500, 400), true); }));
    holder.move(plat::Rect::fromSize(40, 60, 800, 600));
    EXPECT_TRUE(pump([&] { return watch.at(plat::Rect::fromSize(70, 100, 500, 400), true); }));

    // The first packet reads the holder's title for the room's name.
    ASSERT_TRUE(plat::copyData(room, holder.handle(), 0, std::string("{\"packet\":\"x\"}"), std::chrono::milliseconds(3000)));
    const std::string expected = "RoomName=" + plat::text::toGbk(L"王老师");
    EXPECT_TRUE(pump([&] {
        std::ifstream in(home_ / "log" / "Qv3w-0.log", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), {});
        return log.find(expected) != std::string::npos;
    })) << "the room did not take its name from the holder's title";
}

TEST_F(Qv3WProgram, EndsQuietlyWithoutItsRoomLibrary) {
    // A program folder without libQvIMLive.so: the copy of the program
    // there ends at once with 0 and shows nothing.
    const auto folder = std::filesystem::path(std::getenv("TALVOR_HOME")) / "bare";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(testkit::testBinFolder() / "Qv3W", folder / "Qv3W",
                               std::filesystem::copy_options::overwrite_existing);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testkit::testBinFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos && name != "libQvIMLive.so")
            std::filesystem::create_symlink(entry.path(), folder / name, ec);
    }
    ASSERT_TRUE(program_.start({(folder / "Qv3W").string(), "--kmr=" + std::to_string(parent_.handle()) + ";about:blank;0;0"}));
    ASSERT_TRUE(program_.wait(std::chrono::seconds(60)));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(parent_.messages.empty());
}

// The listing of the hooks the program left empty, from a copy of the
// program in `folder` beside the libraries of the build but `without`.
std::string unsetHooks(const std::filesystem::path& folder, const std::string& without) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(testkit::testBinFolder() / "Qv3W", folder / "Qv3W",
                               std::filesystem::copy_options::overwrite_existing);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(testkit::testBinFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos && name != without)
            std::filesystem::create_symlink(entry.path(), folder / name, ec);
    }
    // The installation root is the home the program is given.
    testkit::ScopedEnv home("TALVOR_HOME", folder.string());
    const auto result = plat::sys::runAndWait({(folder / "Qv3W").string(), "--unset-hooks"}, std::chrono::seconds(60),
                                              folder, folder / "hooks.out");
    if (!result.finished || result.exitCode != 0) return "(did not end well)";
    std::ifstream in(folder / "hooks.out");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Qv3WProgram, TheCompositionRootFillsEveryHook) {
    const auto home = std::filesystem::path(std::getenv("TALVOR_HOME"));
    EXPECT_EQ(unsetHooks(home / "whole", ""), "");
    // A library missing from the installation shows as the hooks it fills.
    // Without the room library no page is served from it either.
    EXPECT_EQ(unsetHooks(home / "no-room", "libQvIMLive.so"), "web.resourceProvider\nlive.QvIMLiveFindResource\n");
    EXPECT_EQ(unsetHooks(home / "no-formula", "libqv3wformula.so"), "formula.ShowFormulaDlg\n");
}

}  // namespace
