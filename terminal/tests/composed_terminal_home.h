#pragma once
// What a test of the terminal as its composition root puts it together
// stands on: a seeded installation in a temporary TALVOR_HOME with the
// shipped pages, scripts and skin, the market simulator its data service
// reads, and the program's Lua state with the scripts' folder. Header-only;
// open() from SetUp (its assertions end the test), close() from TearDown
// after the frame went.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data_api.h"
#include "host_window.h"
#include "quote_status_mgr.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "system/system.h"
#include "terminal/lua/lua_scripts.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/talvor_app.h"
#include "testkit/support/announced_port.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "title_group_mgr.h"
#include "xe_scroll_bar.h"

class ComposedTerminalHome {
public:
    // `prefix` names the temporary folder.
    void open(const std::string& prefix) {
        namespace fs = std::filesystem;
        testkit::usePrivateRuntimeFolder();
        testkit::uiApp(true);
        testkit::endFeedhostService();
        std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", home_.string());
        CQvPathMgr::Instance().SetRootPath(home_.string());
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        for (const char* f : {"sys/theme.ini", "sys/TitleDef.xml", "sys/TitleGrp.xml", "sys/pic", "sys/scripts",
                              "sys/product.xml", "QvPage/1280", "pixmaps", "Data/SysFml.fal"})
            ASSERT_TRUE(testkit::copyFromTestBin(f, home_)) << f;
        CXeScrollBar::SetSkinFolder(home_ / "pixmaps" / "scroll");
        qvtheme::load(home_ / "sys" / "theme.ini");
        const fs::path bin = testkit::testBinFolder();
        const int port = testkit::startMarketServer(market_, bin, {"--start", "20261211100000", "--speed", "60"},
                                                    home_ / "marketsim.out");
        ASSERT_NE(port, 0) << "the market server did not come up";
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << port << "\nuser=demo\npassword=demo\nauth_type=1\n";
        qvquote::setDataApi(qvquote::feedportDataApi());
        CTitleGroupMgr::ReleaseInstance();
        CQuoteStatusMgr::Instance().Clear();
        // The program's start: its scripts, then its formulas.
        ASSERT_TRUE(OpenLuaState());
        RegisterLuaBindings();
        // The scripts' folder is read once per process; each test has a home of its own.
        LuaScripts::Instance().SetFolder(home_ / "sys" / "scripts");
    }

    void close() {
        CTitleGroupMgr::ReleaseInstance();
        testkit::endFeedhostService();
        market_.terminate();
        market_.wait(std::chrono::seconds(5));
        qvquote::SetQuotationHostWnd(0);
        QvContent::SetShare(QvShare{});
        CloseLuaState();
        env_.reset();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    const std::filesystem::path& home() const { return home_; }

    // The main window as the program makes it from `services`, shown, its
    // page folder the home's; the IM client's start is recorded, not made.
    // The caller then lets the view start (OnInitialUpdate).
    void openFrame(shell::CTalvorApp::Services& services, std::unique_ptr<shell::CMainFrame>& frame) {
        std::unique_ptr<shell::MainTabController> tab = services.createMainTab();
        ASSERT_NE(tab, nullptr);
        shell::CMainFrame::Hooks hooks = shell::CTalvorApp::FrameHooks(services);
        hooks.view.startProcess = [](const std::vector<std::string>&) { return true; };
        frame = std::make_unique<shell::CMainFrame>();
        ASSERT_TRUE(frame->Create(plat::Rect{0, 0, 1920, 1080}, std::move(tab), std::move(hooks)));
        frame->show();
        frame->GetView()->SetPageFolder(home_ / "QvPage" / "1280");
    }

private:
    std::filesystem::path home_;
    std::unique_ptr<testkit::ScopedEnv> env_;
    plat::sys::Process market_;
};
