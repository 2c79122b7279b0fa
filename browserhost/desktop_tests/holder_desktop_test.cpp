// The browser program on a desktop, started as the terminal starts it for
// its rooms: its own window, which only reports, never shows; a room's page
// is a part of its holder, a window of another program (this one): owned by
// the holder's window, kept in front of it, out of the taskbar and the
// window switcher, moved, hidden and shown with it.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QWidget>
#include <gtest/gtest.h>

#include "app/host_messages.h"
#include "browser_routes.h"
#include "http_server.h"
#include "input_play/system_input.h"
#include "process_msg.h"
#include "processes.h"
#include "system/system.h"
#include "testkit/support/desktop_windows.h"
#include "text/text.h"
#include "ui/program_messages.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

namespace fs = std::filesystem;

// A window of this program the browser program reports to: the window it
// is started with, and the room's holder.
class Reports : public plat::Window {
public:
    ~Reports() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == QV_3WINITFANISH) ready = static_cast<plat::Handle>(m.wparam);
        if (m.id == WM_3WLOADFANISH) ++loads;
        if (m.id == plat::WM_PAINT) {
            if (plat::Canvas* c = paintCanvas()) c->fillRect(clientRect(), plat::rgb(0x14, 0x16, 0x1f));
            return 0;
        }
        return Window::handleMessage(m);
    }
    plat::Handle ready = 0;
    int loads = 0;
};

bool pump(const std::function<bool()>& done, int seconds = 60) {
    return testkit::pumpUntil(done, std::chrono::seconds(seconds));
}

std::uint32_t xId(plat::Window& w) { return static_cast<std::uint32_t>(w.nativeWidget()->window()->winId()); }

bool has(const std::vector<std::string>& states, const char* state) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

class HolderDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(plat::systemInput::throughDesktop()) << "not on a desktop";
        const fs::path home = std::getenv("TALVOR_HOME");
        fs::create_directories(home / "sys");
        // No debugging port in tests: several programs may run at once.
        std::ofstream(home / "sys" / "talvor.ini") << "[Qv3W]\nDebugPort=0\n";
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        routes_.release();
        if (program_.running()) {
            program_.kill();
            program_.wait(std::chrono::seconds(10));
        }
    }

    testkit::HttpServer server_;
    testkit::BrowserRoutes routes_;
    plat::sys::Process program_;
    testkit::DesktopWindows desk_;
};

TEST_F(HolderDesktopTest, TheRoomsPageIsAPartOfItsHolderAndTheProgramShowsNoWindowOfItsOwn) {
    // Started as the terminal starts it: with a hidden window to report to.
    Reports reports;
    ASSERT_TRUE(reports.create(nullptr, plat::Rect::fromSize(0, 0, 1, 1), plat::ws::Frameless | plat::ws::Tool));
    const std::string launch = "--kmr=" + std::to_string(reports.handle()) + ";about:blank;0;0";
    ASSERT_TRUE(program_.start({(testkit::testBinFolder() / "Qv3W").string(), launch}));
    const auto pid = static_cast<std::uint32_t>(program_.pid());
    ASSERT_TRUE(pump([&] { return reports.ready != 0 && reports.loads > 0; })) << "the browser program did not report";
    // Given time to map a window, it maps none.
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(desk_.shownWindowsOf(pid).empty()) << "the browser program shows a window of its own";

    // The room's holder, and its page in it.
    Reports holder;
    ASSERT_TRUE(holder.create(nullptr, plat::Rect::fromSize(200, 150, 900, 650), plat::ws::Visible, L"直播室"));
    plat::systemInput::click(holder, plat::Point{450, 20});
    ASSERT_TRUE(plat::systemInput::waitUntilActive(holder));
    CSendProcessMsg request(browserhost::kRequestRoom, 0,
                            std::to_wstring(holder.handle()) + L"#" +
                                plat::text::fromUtf8(server_.baseUrl() + testkit::BrowserRoutes::kPage),
                            L"");
    ASSERT_TRUE(request.sendmsg(reports.ready, reports.handle()));
    ASSERT_TRUE(pump([&] { return holder.ready != 0; })) << "the room's page did not report to its holder";
    const auto place = [&] {
        const plat::Point at = holder.clientToScreen(plat::Point{20, 50});
        plat::post(holder.ready, QV_3WMOVEWINDOW,
                   static_cast<plat::WParam>((at.x & 0xFFFF) | ((at.y & 0xFFFF) << 16)), plat::sizeToLParam(800, 578));
        return at;
    };
    plat::Point at = place();
    std::uint32_t page = 0;
    ASSERT_TRUE(pump([&] {
        const auto shown = desk_.shownWindowsOf(pid);
        page = shown.size() == 1 ? shown[0] : 0;
        return page && desk_.geometry(page) == testkit::DesktopRect{at.x, at.y, 800, 578};
    })) << "the room's page does not show where its holder placed it";
    EXPECT_EQ(desk_.owner(page), xId(holder));
    EXPECT_TRUE(desk_.above(page, xId(holder)));
    const auto states = desk_.states(page);
    EXPECT_TRUE(has(states, "_NET_WM_STATE_SKIP_TASKBAR") && has(states, "_NET_WM_STATE_SKIP_PAGER"))
        << "the page is a window of its own in the taskbar and the window switcher";

    // The holder moved: the page goes with it.
    const plat::Rect before = holder.windowRect();
    holder.move(before.offset(-120, 60));
    at = holder.clientToScreen(plat::Point{20, 50});
    EXPECT_TRUE(pump([&] { return desk_.geometry(page) == testkit::DesktopRect{at.x, at.y, 800, 578}; }, 20))
        << "the page stayed where the holder was";

    // Hidden and shown with it.
    holder.hide();
    EXPECT_TRUE(pump([&] { return !desk_.viewable(page); }, 20)) << "the page stays without its holder";
    holder.show();
    EXPECT_TRUE(pump([&] { return desk_.viewable(page); }, 20)) << "the page did not come back with its holder";
    EXPECT_EQ(desk_.shownWindowsOf(pid).size(), 1u);
}

}  // namespace
