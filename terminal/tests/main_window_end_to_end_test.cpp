// The main window against the real data path: the frame with the stand-in
// main tab, the shipped first page (ranking board over a quote list) made
// by class name in the view, over Feedport, Feedhost and the market
// simulator on a seeded install folder. Writes the 1920x1080 screenshot.

#include <filesystem>
#include <fstream>
#include <signal.h>

#include <gtest/gtest.h>

#include "data_api.h"
#include "feedport.h"
#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quote_status_mgr.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "standin/main_tab_standin.h"
#include "system/system.h"
#include "terminal/shell/main_frame.h"
#include "testkit/support/announced_port.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "theme.h"
#include "title_group_mgr.h"

namespace {

namespace fs = std::filesystem;
using namespace shell;

// A fixture that builds a whole installation for each test: a temporary folder seeded by
// talvor-seed, a market server process, and the files and globals that point the data path at
// both. SetUp goes in dependency order: the folder first, then what is copied into it, then the
// server, whose port goes into wirelink.ini. TearDown takes the frame down first, then the
// services, and the folder last. The frame itself is made by the test, because the shared record
// must be filled before the first page loads.
class MainWindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::usePrivateRuntimeFolder();
        testkit::uiApp(true);
        FeedportFini();
        world_ = std::make_unique<testkit::world::World>(testkit::world::WorldConfig::small());
        std::string pattern = (fs::temp_directory_path() / "talvor-main-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern must be a writable string, and home_
        // is taken from it only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", home_.string());
        CQvPathMgr::Instance().SetRootPath(home_.string());
        const fs::path bin = testkit::testBinFolder();
        const auto seeded = plat::sys::runAndWait({(bin / "talvor-seed").string(), home_.string(), "--small"},
                                                  std::chrono::seconds(60));
        ASSERT_EQ(seeded.exitCode, 0);
        for (const char* f : {"sys/theme.ini", "sys/TitleDef.xml", "sys/TitleGrp.xml", "sys/pic/quote-bg.png",
                              "sys/pic/no.cur", "QvPage/1280/hq.pag", "pixmaps/scroll"})
            ASSERT_TRUE(testkit::copyFromTestBin(f, home_)) << f;
        CXeScrollBar::SetSkinFolder(home_ / "pixmaps" / "scroll");
        qvtheme::load(home_ / "sys" / "theme.ini");
        port_ = testkit::startMarketServer(market_, bin, {"--start", "20261211100000", "--speed", "60"},
                                           home_ / "marketsim.out");
        ASSERT_NE(port_, 0) << "the market server did not come up";
        // The port is known only once the server is up, so this file is written after it. The
        // unnamed stream closes at the end of the statement, so the file is complete before the
        // data API is set.
        std::ofstream(home_ / "wirelink.ini") << "servers=127.0.0.1:" << port_
                                               << "\nuser=demo\npassword=demo\nauth_type=1\n";
        qvquote::setDataApi(qvquote::feedportDataApi());
        CTitleGroupMgr::ReleaseInstance();
        CQuoteStatusMgr::Instance().Clear();
        // Takes the largest block with more than 30 members that is not of the Category kind; the
        // first wins among equals. Sizes 25, 40, 40 and 60 would skip the 25, take the first 40,
        // pass over the second and end on the 60.
        for (const auto& b : world_->blocks())
            if (b.members.size() > 30 && b.category != testkit::world::BlockCategory::Category &&
                (block_ == 0 || b.members.size() > blockSize_)) {
                // The block id is the row added to a fixed base: row 5 gives 0xFFFC0005.
                block_ = 0xFFFC0000u + b.row;
                blockSize_ = b.members.size();
            }
        ASSERT_NE(block_, 0u);
    }

    void TearDown() override {
        // The frame goes first, while the data host and the market server its pages draw on are
        // still running.
        frame_.reset();
        CTitleGroupMgr::ReleaseInstance();
        testkit::endFeedhostService();
        market_.terminate();
        // The server's output file lies in the home folder, so its end is awaited, for up to five
        // seconds, before the folder is removed.
        market_.wait(std::chrono::seconds(5));
        qvquote::SetQuotationHostWnd(0);
        // The shared record is static and outlives the fixture, so it is emptied for the next
        // test.
        QvContent::SetShare(QvShare{});
        env_.reset();
        // With an error code remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    std::unique_ptr<testkit::world::World> world_;
    fs::path home_;
    std::unique_ptr<testkit::ScopedEnv> env_;
    plat::sys::Process market_;
    int port_ = 0;
    std::uint32_t block_ = 0;
    std::size_t blockSize_ = 0;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainWindowEndToEnd, FirstPageShowsTheLiveBoardAndList) {
    auto tab = std::make_unique<standin::MainTabStandin>();
    // Ownership of the tab moves into the frame below; this plain pointer is kept to read its
    // record and must not be used after the frame is gone.
    standin::MainTabStandin* band = tab.get();
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->Create(plat::Rect{0, 0, 1920, 1080}, std::move(tab), {}));
    frame_->show();
    CTalvorView* view = frame_->GetView();
    // The page folder and the shared block must both be set before OnInitialUpdate, which loads
    // the first page and counts one load in the tab's record.
    view->SetPageFolder(home_ / "QvPage" / "1280");
    QvShare share;
    share.block_id = block_;
    QvContent::SetShare(share);
    view->OnInitialUpdate();
    EXPECT_EQ(band->record.firstPageLoads, 1);

    QvNodePanel* page = view->GetPage();
    ASSERT_EQ(page->GetLeafNodes().size(), 2u);
    auto* board = dynamic_cast<CQuotationBoard*>(page->GetContentByIndex(0));
    auto* list = dynamic_cast<CQuotation*>(page->GetContentByIndex(1));
    ASSERT_NE(board, nullptr);
    ASSERT_NE(list, nullptr);

    // Ranges include both ends, so a range of 1 to 20 counts as 20 rows. Each grid of the board
    // must hold exactly kRowsPerList rows, and the list must start above 0 and hold as many rows
    // as its condition asks for.
    auto shown = [&] {
        for (int i = 0; i < board->GetGridCount(); ++i) {
            const CRange r = board->GetDataSource()->GetRange(board->GetGridCtrl(i));
            if (r.last - r.first + 1 != CQuotationBoard::kRowsPerList) return false;
        }
        const CRange r = list->GetDataSource()->GetRange(list->GetGridCtrl(0));
        return r.first > 0 && r.last - r.first + 1 == list->GetCondition().m_nRowCount;
    };
    ASSERT_TRUE(testkit::pumpUntil(shown, std::chrono::seconds(60))) << "the board's lists and the quote list filled";
    EXPECT_EQ(list->GetCondition().m_nBlockID, block_);

    // A click in the list reaches the page through the view: the list's
    // pane becomes the active one.
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    plat::Rect cell;
    // The row is counted from the first scrolling row in view, so the click lands on a visible
    // data row wherever the list is scrolled.
    ASSERT_TRUE(grid->GetCellRect(grid->GetTopleftNonFixedCell().row + 3, 2, cell));
    // Press and release use the same point, four pixels inside the cell's corner, so they make a
    // click and not a drag.
    grid->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam({cell.left + 4, cell.top + 4}));
    grid->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({cell.left + 4, cell.top + 4}));
    ASSERT_TRUE(testkit::pumpUntil([&] { return page->GetActiveContent() == list; }));

    // Let pending paints and pushes land before the picture is taken.
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    frame_->invalidate(true);
    const plat::Image shot = frame_->grab();
    EXPECT_EQ(shot.width(), 1920);
    EXPECT_TRUE(shot.save((fs::path(TERMINAL_SHOT_DIR) / "terminal_main_window.png").string()));
}

}  // namespace
