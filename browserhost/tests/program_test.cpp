// The program Qv3W started as another program starts it: a stand-in parent
// window in this process, pages from the test web server.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_routes.h"
#include "http_server.h"
#include "process_msg.h"
#include "processes.h"
#include "system/system.h"
#include "test_environment.h"
#include "text/text.h"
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
        if (m.id >= 45000 && m.id < 48000) messages.push_back(m.id);
        return Window::handleMessage(m);
    }
    int count(std::uint32_t id) const { return static_cast<int>(std::count(messages.begin(), messages.end(), id)); }
    bool reported(const std::wstring& context) const {
        for (const Typed& t : typed)
            if (t.context == context) return true;
        return false;
    }
    std::vector<std::uint32_t> messages;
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
        ASSERT_TRUE(parent_.create(nullptr, plat::Rect::fromSize(0, 0, 200, 100), plat::ws::Frameless));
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
