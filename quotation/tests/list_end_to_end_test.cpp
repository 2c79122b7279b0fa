// The quote list through the real data path: a CQuotation made by class
// name in an offscreen page, over Feedport, the host program Feedhost and
// the market simulator, on a seeded install folder.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <signal.h>

#include <gtest/gtest.h>

#include "content_factory.h"
#include "data_api.h"
#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "highlighted_rows.h"
#include "host_window.h"
#include "market_monitor.h"
#include "page_host.h"
#include "platform/system/system.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quotation_ids.h"
#include "quote_status_mgr.h"
#include "qvutility.h"
#include "testkit/support/announced_port.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "theme.h"

namespace {

using namespace qvquote;
namespace fs = std::filesystem;

double number(const std::wstring& text) {
    std::wstring digits;
    for (wchar_t ch : text)
        if ((ch >= L'0' && ch <= L'9') || ch == L'.' || ch == L'-') digits.push_back(ch);
    try {
        return digits.empty() ? 0 : std::stod(digits);
    } catch (...) {
        return 0;
    }
}

class ListEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = new testkit::world::World(testkit::world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    void SetUp() override {
        testkit::usePrivateRuntimeFolder();
        testkit::uiApp();
        FeedportFini();
        std::string pattern = (fs::temp_directory_path() / "qv-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        env_ = std::make_unique<testkit::ScopedEnv>("TALVOR_HOME", home_.string());
        CQvPathMgr::Instance().SetRootPath(home_.string());
        const auto seeded = plat::sys::runAndWait(
            {(testkit::testBinFolder() / "talvor-seed").string(), home_.string(), "--small"}, std::chrono::seconds(60));
        ASSERT_EQ(seeded.exitCode, 0);
        const fs::path bin = testkit::testBinFolder();
        fs::create_directories(home_ / "sys" / "pic");
        for (const char* f : {"sys/theme.ini", "sys/TitleDef.xml", "sys/TitleGrp.xml", "sys/pic/quote-bg.png", "sys/pic/no.cur"}) {
            std::error_code ec;
            fs::copy_file(bin / f, home_ / f, fs::copy_options::overwrite_existing, ec);
        }
        fs::create_directories(home_ / "pixmaps");
        fs::copy(fs::path(QUOTATION_SKIN_DIR) / "scroll", home_ / "pixmaps" / "scroll", fs::copy_options::recursive);
        CXeScrollBar::SetSkinFolder(home_ / "pixmaps" / "scroll");
        qvtheme::load(home_ / "sys" / "theme.ini");
        port_ = testkit::startMarketServer(market_, bin, marketClock(), home_ / "marketsim.out");
        ASSERT_NE(port_, 0) << "the market server did not come up";
        std::ofstream(home_ / "wirelink.ini") << "servers=127.0.0.1:" << port_ << "\nuser=demo\npassword=demo\nauth_type=1\n";

        // The real data API, with the page fetches counted.
        DataApi api = feedportDataApi();
        auto real = api.fetchTitleSortData;
        api.fetchTitleSortData = [this, real](std::vector<stTitleDesc> t, std::uint32_t b, eTitleID_T s, unsigned d,
                                              unsigned id, unsigned start, int rows, bool passive) {
            if (!passive) ++fetches_;
            ++pages_;
            return real(std::move(t), b, s, d, id, start, rows, passive);
        };
        auto realFull = api.fetchFullSortData;
        api.fetchFullSortData = [this, realFull](std::vector<stTitleDesc> t, std::uint32_t b, bool passive) {
            ++boardPages_;
            return realFull(std::move(t), b, passive);
        };
        setDataApi(std::move(api));
        CTitleGroupMgr::ReleaseInstance();
        CQuoteStatusMgr::Instance().Clear();

        const testkit::world::Block* shown = testBlock();
        ASSERT_NE(shown, nullptr);
        block_ = 0xFFFC0000u + shown->row;
        blockSize_ = shown->members.size();
    }

    // The market server's clock: its start and its speed.
    virtual std::vector<std::string> marketClock() const { return {"--start", "20261211100000", "--speed", "60"}; }

    // The largest block of one exchange's or trade's shares (not every
    // share: its thumb moves too little for the drag below).
    static const testkit::world::Block* testBlock() {
        const testkit::world::Block* chosen = nullptr;
        for (const auto& b : world_->blocks())
            if (b.members.size() > 30 && b.category != testkit::world::BlockCategory::Category &&
                b.row != testkit::world::kAllSharesBlockRow && (!chosen || b.members.size() > chosen->members.size()))
                chosen = &b;
        return chosen;
    }

    void TearDown() override {
        host_.reset();
        setDataApi(feedportDataApi());
        CTitleGroupMgr::ReleaseInstance();
        FeedportFini();
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGTERM);
        testkit::waitFor([] { return testkit::livingChildren("Feedhost").empty(); }, std::chrono::seconds(10));
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        market_.terminate();
        market_.wait(std::chrono::seconds(5));
        SetQuotationHostWnd(0);
        env_.reset();
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    // A page of the given size holding one content made by class name,
    // showing the test block.
    template <class Content>
    Content* openContent(const char* className, int width, int height) {
        host_ = std::make_unique<test::PageHost>();
        if (!host_->open(width, height)) return nullptr;
        auto* list = dynamic_cast<Content*>(qvpanel::createContent(className));
        if (!list) return nullptr;
        list->Create(host_.get());
        host_->panel->SetContent(list);
        host_->panel->SetRect(host_->clientRect());
        QvShare share;
        share.block_id = block_;
        QvContent::SetShare(share);
        list->fetchgoodsdata({});
        return list;
    }
    CQuotation* openList(int width, int height) { return openContent<CQuotation>("CQuotation", width, height); }
    // A page of two rows: the ranking board above a quote list of the same
    // block.
    bool openBoardAboveList(CQuotationBoard*& board, CQuotation*& list) {
        board = openContent<CQuotationBoard>("CQuotationBoard", 1920, 1080);
        if (!board) return false;
        std::vector<double> cut{0.42};
        host_->panel->CutActiveNode(45101, &cut);
        list = dynamic_cast<CQuotation*>(qvpanel::createContent("CQuotation"));
        if (!list) return false;
        list->Create(host_.get());
        host_->panel->GetNodeByIndex(1)->SetContent(list);
        host_->panel->SetRect(host_->clientRect());
        board->SetRect(board->get_Rect());
        list->fetchgoodsdata({});
        return true;
    }
    static bool boardFilled(CQuotationBoard* board) {
        for (int i = 0; i < 6; ++i) {
            const CRange r = board->GetDataSource()->GetRange(board->GetGridCtrl(i));
            if (r.last - r.first + 1 != CQuotationBoard::kRowsPerList) return false;
        }
        return true;
    }

    static int shownRows(CQuotation* list) {
        const CRange r = list->GetDataSource()->GetRange(list->GetGridCtrl(0));
        return r.last >= r.first && r.first > 0 ? r.last - r.first + 1 : 0;
    }
    bool pageShown(CQuotation* list, unsigned start) {
        return testkit::pumpUntil(
            [&] {
                const CRange r = list->GetDataSource()->GetRange(list->GetGridCtrl(0));
                return shownRows(list) == list->GetCondition().m_nRowCount &&
                       r.first == static_cast<int>(start) + 1;
            },
            std::chrono::seconds(30));
    }
    std::vector<double> column(CQuotation* list, int title) {
        std::vector<double> out;
        CGridCtrlEx* grid = list->GetGridCtrl(0);
        const CRange r = list->GetDataSource()->GetRange(grid);
        for (int row = r.first; row <= r.last; ++row)
            if (auto v = list->GetDataSource()->GetData(grid, row, title); v && v->text != L"--") out.push_back(number(v->text));
        return out;
    }

    static testkit::world::World* world_;
    fs::path home_;
    std::unique_ptr<testkit::ScopedEnv> env_;
    plat::sys::Process market_;
    int port_ = 0;
    std::uint32_t block_ = 0;
    std::size_t blockSize_ = 0;
    std::atomic<int> fetches_{0};
    std::atomic<int> pages_{0};  // every page asked for, the pushes' included
    std::atomic<int> boardPages_{0};  // every ranking board's full sort asked for
    std::unique_ptr<test::PageHost> host_;
};

testkit::world::World* ListEndToEnd::world_ = nullptr;

TEST_F(ListEndToEnd, ShowsSortsPagesAndFlashesAWorldBlock) {
    CQuotation* list = openList(1920, 1080);
    ASSERT_NE(list, nullptr);
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    ASSERT_TRUE(grid && grid->exists());
    EXPECT_EQ(grid->GetRowCount(), static_cast<int>(blockSize_) + 1) << "a row per member below the header";

    // The first page: sorted by title 91 descending, exactly the wholly
    // visible rows.
    ASSERT_TRUE(pageShown(list, 0)) << "rows shown: " << shownRows(list) << " of " << list->GetCondition().m_nRowCount
                                    << ", range " << list->GetDataSource()->GetRange(grid).first << ".."
                                    << list->GetDataSource()->GetRange(grid).last << ", visible "
                                    << grid->GetWhollyVisibleRowCount();
    const CQuotationCondition& c = list->GetCondition();
    EXPECT_EQ(c.m_nBlockID, block_);
    EXPECT_EQ(static_cast<int>(c.m_nSortTitle), 91);
    EXPECT_EQ(c.m_nDirection, 0u);
    EXPECT_EQ(c.m_nRowCount, grid->GetWhollyVisibleRowCount());
    const auto rates = column(list, 91);
    ASSERT_GE(rates.size(), 10u);
    std::string shown;
    for (double r : rates) shown += std::to_string(r) + " ";
    // The market moves between the server's sort and the values shown, so
    // neighbours may have just changed places; the order holds by and large.
    std::size_t inversions = 0;
    for (std::size_t i = 1; i < rates.size(); ++i) inversions += rates[i] > rates[i - 1] ? 1 : 0;
    EXPECT_LE(inversions, rates.size() / 5) << "descending by title 91: " << shown;
    EXPECT_GT(rates.front(), rates.back()) << shown;
    EXPECT_TRUE(grid->GetFocusCell().IsValid()) << "the first complete page selects a row";

    // A header click sorts the other way.
    const int rateColumn = CTitleGroupMgr::FindTitleIndex(91, list->GetTitleGroup()->GetTitles());
    plat::Rect header;
    ASSERT_TRUE(grid->GetCellRect(0, rateColumn, header));
    const plat::Point hp{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
    grid->dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam(hp));
    grid->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(hp));
    EXPECT_EQ(list->GetCondition().m_nDirection, 1u);
    ASSERT_TRUE(testkit::pumpUntil([&] {
        const auto up = column(list, 91);
        return up.size() >= 10 && up.front() < up.back() && up.front() <= rates.back() + 0.5;
    }, std::chrono::seconds(30))) << "ascending after the click";

    // Page Down pages on the key's release.
    const int page = list->GetCondition().m_nRowCount;
    grid->dispatch(plat::WM_KEYDOWN, plat::VK_NEXT, 1);
    EXPECT_TRUE(grid->m_bScrolling);
    grid->dispatch(plat::WM_KEYUP, plat::VK_NEXT, 1);
    EXPECT_FALSE(grid->m_bScrolling);
    ASSERT_TRUE(pageShown(list, static_cast<unsigned>(grid->GetScrollPos32(SB_VERT)))) << "the next page";
    EXPECT_GT(grid->GetScrollPos32(SB_VERT), 0);
    EXPECT_LE(grid->GetScrollPos32(SB_VERT), page);

    // Dragging the thumb asks nothing until the release, then once.
    CXeScrollBar* bar = grid->GetScrollBarCtrl(SB_VERT);
    ASSERT_TRUE(bar->exists() && !bar->ThumbRect().isEmpty());
    ASSERT_GT(grid->GetScrollPos32(SB_VERT), 2);
    const int asked = fetches_;
    const plat::Rect thumb = bar->ThumbRect();
    const plat::Point grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    bar->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(grip));
    plat::Image scratch(grid->clientRect().width(), grid->clientRect().height());
    for (int step = 1; step <= 4; ++step) {
        bar->dispatch(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::pointToLParam({grip.x, grip.y - step * 60}));
        plat::Canvas painted(scratch);
        grid->DrawTo(painted);  // a paint while the thumb is held
    }
    EXPECT_TRUE(grid->m_bScrolling);
    EXPECT_EQ(grid->GetScrollPos32(SB_VERT), 0) << "the rows follow the thumb";
    EXPECT_EQ(fetches_, asked) << "no request while the thumb is dragged";
    bar->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({grip.x, grip.y - 240}));
    EXPECT_FALSE(grid->m_bScrolling);
    grid->update();
    EXPECT_TRUE(testkit::pumpUntil([&] { return list->GetCondition().m_nStartPos == 0; }));
    EXPECT_EQ(fetches_, asked + 1) << "one request at the release";
    ASSERT_TRUE(pageShown(list, list->GetCondition().m_nStartPos));

    // The wheel pages too.
    const unsigned before = list->GetCondition().m_nStartPos;
    grid->dispatch(plat::WM_MOUSEWHEEL, plat::makeWheelWParam(0, -120), plat::pointToLParam(grid->clientToScreen(plat::Point{50, 100})));
    grid->update();
    EXPECT_TRUE(testkit::pumpUntil([&] { return list->GetCondition().m_nStartPos > before; })) << "the wheel pages";

    // Pushes flash changed cells.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !grid->m_mapFlash.empty(); }, std::chrono::seconds(30)))
        << "a pushed change flashes its cell";

    const fs::path shot = fs::path(QUOTATION_SHOT_DIR) / "quotation_list.png";
    ASSERT_TRUE(testkit::pumpUntil([&] { return !grid->m_mapFlash.empty(); }, std::chrono::seconds(10)));
    plat::Rect cell;
    ASSERT_TRUE(grid->GetCellRect(grid->GetTopleftNonFixedCell().row + 4, 4, cell));
    grid->dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({cell.left + 5, cell.top + 5}));
    grid->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({cell.left + 5, cell.top + 5}));
    host_->invalidate(true);
    EXPECT_TRUE(host_->grab().save(shot.string()));
}

// The market moves the block's rows between pages at 60 minutes a minute,
// and a header click turns the order round: the row highlighted is always
// the goods the user clicked, in whatever row the server's sort puts it, or
// none while it is off the page shown.
TEST_F(ListEndToEnd, TheSelectionStaysOnTheClickedGoodsThroughTheMarketsReSorts) {
    CQuotation* list = openList(1920, 400);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pageShown(list, 0));
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    plat::Rect cell;
    ASSERT_TRUE(grid->GetCellRect(4, 4, cell));
    const plat::Point at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    grid->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(at));
    grid->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(at));
    const std::uint32_t chosen = list->GetCurrentCommodity();
    ASSERT_NE(chosen, 0u);

    std::string why;
    int moves = 0, offPage = 0, lastRow = grid->GetFocusCell().row;
    // Checked after every page the list takes in, while `until` is not met.
    auto follow = [&](const std::function<bool()>& until, int pages) {
        const int from = pages_;
        return testkit::pumpUntil(
            [&] {
                const CCellID focus = grid->GetFocusCell();
                const int row = list->GetDataSource()->GetRowOfGoods(grid, chosen);
                if (row >= 0 && focus.row != row) {
                    why = "the goods is in row " + std::to_string(row) + ", the focus in row " +
                          std::to_string(focus.row);
                    return true;
                }
                const CRange shown = list->GetDataSource()->GetRange(grid);
                if (row < 0 && focus.IsValid() && focus.row >= shown.first && focus.row <= shown.last) {
                    why = "the goods is off the page, row " + std::to_string(focus.row) + " is still highlighted";
                    return true;
                }
                if (row >= 0 && row != lastRow) ++moves;
                if (row < 0) ++offPage;
                lastRow = row;
                return until() && pages_ - from >= pages;
            },
            std::chrono::seconds(60));
    };
    ASSERT_TRUE(follow([&] { return moves > 0; }, 2)) << "the goods never changed rows";
    EXPECT_EQ(why, "");
    EXPECT_EQ(list->GetCurrentCommodity(), chosen);

    const int rateColumn = CTitleGroupMgr::FindTitleIndex(91, list->GetTitleGroup()->GetTitles());
    ASSERT_TRUE(grid->GetCellRect(0, rateColumn, cell));
    const plat::Point header{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    grid->dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam(header));
    grid->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(header));
    EXPECT_EQ(list->GetCondition().m_nDirection, 1u);
    ASSERT_TRUE(follow([&] { return true; }, 2));
    EXPECT_EQ(why, "") << "after the header click";
    // The block is twice the page: one of its top gainers is off the first
    // page of its losers.
    ASSERT_GT(blockSize_, 2u * static_cast<unsigned>(list->GetCondition().m_nRowCount));
    EXPECT_GT(offPage, 0) << "the goods stayed on the page sorted the other way";
    EXPECT_EQ(list->GetCurrentCommodity(), 0u);
    // Back the other way: the goods is highlighted again where it shows.
    grid->dispatch(plat::WM_LBUTTONDOWN, 0, plat::pointToLParam(header));
    grid->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(header));
    ASSERT_TRUE(follow([&] { return true; }, 2));
    EXPECT_EQ(why, "") << "after the second header click";
    if (list->GetDataSource()->GetRowOfGoods(grid, chosen) >= 0) {
        EXPECT_EQ(list->GetCurrentCommodity(), chosen);
    }
}

TEST_F(ListEndToEnd, RankingBoardFillsItsSixLists) {
    CQuotationBoard* board = nullptr;
    CQuotation* list = nullptr;
    ASSERT_TRUE(openBoardAboveList(board, list));
    ASSERT_TRUE(testkit::pumpUntil([&] { return boardFilled(board) && shownRows(list) > 0; }, std::chrono::seconds(30)))
        << "six lists of eight rows";
    // The gainers' list runs down, the losers' list up.
    const int value = CTitleGroupMgr::FindTitleIndex(118, board->GetTitleGroup()->GetTitles());
    ASSERT_GE(value, 0);
    std::vector<double> gainers, losers;
    for (int row = 0; row < 8; ++row) {
        gainers.push_back(number(board->GetGridCtrl(0)->GetItemText(row, value)));
        losers.push_back(number(board->GetGridCtrl(3)->GetItemText(row, value)));
    }
    EXPECT_GT(gainers.front(), losers.front());
    EXPECT_TRUE(std::is_sorted(gainers.rbegin(), gainers.rend()));
    EXPECT_TRUE(std::is_sorted(losers.begin(), losers.end()));
    // Each ranking shows its own measure in its own format: the amplitude a
    // percentage within the day's price limits, the volume ratio a plain
    // ratio of today's pace to the days before.
    struct RankingShown {
        int list;
        bool percent;
        double most;
    } rankings[] = {{2, true, 40.0}, {5, false, 50.0}};
    for (const auto& r : rankings) {
        std::vector<double> values;
        for (int row = 0; row < 8; ++row) {
            const std::wstring text = board->GetGridCtrl(r.list)->GetItemText(row, value);
            EXPECT_EQ(text.find(L'%') != std::wstring::npos, r.percent) << plat::text::toUtf8(text);
            values.push_back(number(text));
            EXPECT_GT(values.back(), 0.0) << "list " << r.list << " row " << row;
            EXPECT_LT(values.back(), r.most) << "list " << r.list << " row " << row;
        }
        EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend())) << "list " << r.list;
    }

    CGridCtrlEx* first = board->GetGridCtrl(0);
    plat::Rect cell;
    ASSERT_TRUE(first->GetCellRect(2, 1, cell));
    first->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam({cell.left + 4, cell.top + 4}));
    first->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({cell.left + 4, cell.top + 4}));
    host_->invalidate(true);
    EXPECT_TRUE(host_->grab().save((fs::path(QUOTATION_SHOT_DIR) / "quotation_board.png").string()));

    // In a window 1280 pixels wide every list still shows each column whole.
    host_->move(plat::Rect{0, 0, 1280, 800});
    host_->panel->SetRect(host_->clientRect());
    board->SetRect(board->get_Rect());
    for (int i = 0; i < 6; ++i)
        for (int col = 0; col < board->GetGridCtrl(i)->GetColumnCount(); ++col) {
            EXPECT_TRUE(board->GetGridCtrl(i)->IsCellWhollyVisible(0, col)) << "list " << i << " column " << col;
            EXPECT_FALSE(board->GetGridCtrl(i)->GetItemText(0, col).empty()) << "list " << i << " column " << col;
        }
    host_->invalidate(true);
    EXPECT_TRUE(host_->grab().save((fs::path(QUOTATION_SHOT_DIR) / "quotation_board_1280.png").string()));
}

// The market re-sorts the board's rankings at 60 minutes a minute, the
// five-minute risers fastest: the row highlighted in that list is always the
// stock the user clicked, in whatever row the server's ranking puts it, or
// none while it is out of the ranking; no other list shows a selection.
TEST_F(ListEndToEnd, TheBoardsSelectionStaysOnTheClickedStockThroughTheMarketsReSorts) {
    CQuotationBoard* board = openContent<CQuotationBoard>("CQuotationBoard", 1920, 1080);
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return boardFilled(board); }, std::chrono::seconds(30)));
    constexpr int kRisers = 1;
    CGridCtrlEx* risers = board->GetGridCtrl(kRisers);
    plat::Rect cell;
    ASSERT_TRUE(risers->GetCellRect(3, 1, cell));
    const plat::Point at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    risers->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(at));
    risers->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(at));
    ASSERT_EQ(risers->GetFocusCell().row, 3);
    const auto clicked = board->GetDataSource()->GetData(risers, 3, kTitleCommodityId);
    ASSERT_TRUE(clicked);
    const std::uint32_t chosen = CommodityFromText(clicked->text);
    ASSERT_NE(chosen, 0u);

    std::string why;
    int moves = 0, out = 0, lastRow = 3, seen = boardPages_;
    const int from = boardPages_;
    // Checked after every ranking the board takes in.
    const bool changed = testkit::pumpUntil(
        [&] {
            if (boardPages_ == seen) return false;
            seen = boardPages_;
            const CCellID focus = risers->GetFocusCell();
            const int row = board->GetDataSource()->GetRowOfGoods(risers, chosen);
            if (focus.row != row) {
                why = "the stock is in row " + std::to_string(row) + ", the focus in row " + std::to_string(focus.row);
                return true;
            }
            const std::vector<int> shown = test::highlightedRows(risers, 0, CQuotationBoard::kRowsPerList - 1, 1);
            if (shown != (row >= 0 ? std::vector<int>{row} : std::vector<int>{})) {
                why = "row " + std::to_string(row) + " holds the stock, " + std::to_string(shown.size()) +
                      " rows are highlighted";
                return true;
            }
            for (int i = 0; i < 6; ++i)
                if (i != kRisers && board->GetGridCtrl(i)->GetFocusCell().IsValid()) {
                    why = "list " + std::to_string(i) + " has a focus cell";
                    return true;
                }
            if (row != lastRow) ++(row >= 0 ? moves : out);
            lastRow = row;
            return moves + out > 0 && boardPages_ - from >= 3;
        },
        std::chrono::seconds(60));
    EXPECT_EQ(why, "");
    EXPECT_TRUE(changed) << "the stock never changed rows in " << boardPages_ - from << " rankings";
}

// China's markets show a rise in red and a fall in green: the list's and the
// ranking board's price and change cells take the theme's rising and
// falling colours by their sign, as painted; the volume ratio is coloured
// as a fall below 1 and as a rise from 1 on.
TEST_F(ListEndToEnd, RisingValuesPaintInTheRisingColourAndFallingInTheFalling) {
    CQuotationBoard* board = nullptr;
    CQuotation* list = nullptr;
    ASSERT_TRUE(openBoardAboveList(board, list));
    const COLORREF rising = IGetColor(L"ShangZhangYanSe"), falling = IGetColor(L"XiaDieYanSe");
    ASSERT_NE(rising, falling);
    const auto painted = [](CGridCtrlEx* grid, int row, int col) {
        CGridCellBase* cell = grid->GetCell(row, col);
        return cell ? cell->GetTextClr() : CLR_DEFAULT;
    };
    // A cell of a rising or falling value must be painted in that colour.
    int risingSeen = 0, fallingSeen = 0;
    std::string why;
    const auto check = [&](const char* where, CGridCtrlEx* grid, int row, int col, bool up) {
        (up ? risingSeen : fallingSeen) += 1;
        const COLORREF expected = up ? rising : falling, shown = painted(grid, row, col);
        if (shown == expected) return true;
        why = std::string(where) + " row " + std::to_string(row) + " shows " +
              plat::text::toUtf8(grid->GetItemText(row, col)) + " in " + std::to_string(shown) + ", expected " +
              std::to_string(expected) + " (rising " + std::to_string(rising) + ", falling " +
              std::to_string(falling) + ")";
        return false;
    };
    const auto listColumn = [&](int title) { return CTitleGroupMgr::FindTitleIndex(title, list->GetTitleGroup()->GetTitles()); };
    const auto boardColumn = [&](int title) { return CTitleGroupMgr::FindTitleIndex(title, board->GetTitleGroup()->GetTitles()); };
    const int rate = listColumn(91), change = listColumn(90), last = listColumn(33), ratio = listColumn(97);
    const int boardLast = boardColumn(39), boardRate = boardColumn(118);
    ASSERT_TRUE(rate >= 0 && change >= 0 && last >= 0 && ratio >= 0 && boardLast >= 0 && boardRate >= 0);
    CGridCtrlEx* grid = list->GetGridCtrl(0);

    const bool coloured = testkit::pumpUntil(
        [&] {
            if (!boardFilled(board) || shownRows(list) == 0) return why = "no rows yet", false;
            risingSeen = fallingSeen = 0;
            const CRange r = list->GetDataSource()->GetRange(grid);
            for (int row = r.first; row <= r.last; ++row) {
                const double sign = number(grid->GetItemText(row, rate));
                if (sign != 0 && !(check("list 涨幅", grid, row, rate, sign > 0) &&
                                   check("list 涨跌", grid, row, change, sign > 0) &&
                                   check("list 最新", grid, row, last, sign > 0)))
                    return false;
                const std::wstring volumeRatio = grid->GetItemText(row, ratio);
                const double pace = number(volumeRatio);
                // 1.00 may be a ratio just below 1.
                if (volumeRatio != L"--" && pace > 0 && pace != 1.0 && !check("list 量比", grid, row, ratio, pace > 1.0))
                    return false;
            }
            // The gainers' and the losers' rankings of the change rate.
            for (int index : {0, 3}) {
                CGridCtrlEx* ranking = board->GetGridCtrl(index);
                const char* where = index == 0 ? "gainers" : "losers";
                for (int row = 0; row < CQuotationBoard::kRowsPerList; ++row) {
                    const double sign = number(ranking->GetItemText(row, boardRate));
                    if (sign != 0 && !(check(where, ranking, row, boardRate, sign > 0) &&
                                       check(where, ranking, row, boardLast, sign > 0)))
                        return false;
                }
            }
            if (risingSeen == 0 || fallingSeen == 0) return why = "no rise and fall shown yet", false;
            return true;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(coloured) << why;
}

// The list and the ranking board at a close call: a moment of the world at
// which two leading members of the block show change rates one hundredth
// of a percent apart (1.75% and 1.74%, say) while their exact rates share
// the same first two decimals, the one showing less coming first in the
// block. The server's clock stands still there; its pushes and the list's
// re-sorts go on.
class ListAtACloseCall : public ListEndToEnd {
protected:
    struct CloseCall {
        std::uint64_t time = 0;
        std::uint32_t lower = 0, higher = 0;  // the members, by the rate they show
    };

    static void SetUpTestSuite() {
        ListEndToEnd::SetUpTestSuite();
        closeCall_ = findCloseCall();
    }
    std::vector<std::string> marketClock() const override {
        return {"--start", std::to_string(closeCall_.time / 1000), "--speed", "0"};
    }

    static CloseCall findCloseCall() {
        namespace world = testkit::world;
        const world::Block* block = testBlock();
        const int day = world_->tradingDays().back();
        constexpr std::size_t kLeading = 16;  // well within the list's first page
        for (int minute = 9 * 60 + 31; minute < 15 * 60; ++minute) {
            if (minute > 11 * 60 + 30 && minute <= 13 * 60) continue;
            const std::uint64_t time = world::makeTime(day, minute);
            std::vector<std::pair<double, std::uint32_t>> rates;  // in 1/10000, by member order
            for (std::uint32_t id : block->members) {
                const world::Quote q = world_->quoteAt(id, time);
                if (q.last != 0 && q.lastClose != 0) rates.emplace_back((q.last - q.lastClose) * 10000.0 / q.lastClose, id);
            }
            std::vector<std::pair<double, std::uint32_t>> leading = rates;
            std::sort(leading.begin(), leading.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            if (leading.size() > kLeading) leading.resize(kLeading);
            for (const auto& a : leading)
                for (const auto& b : leading)
                    if (a.second < b.second && std::trunc(a.first) == std::trunc(b.first) &&
                        std::round(a.first) < std::round(b.first))
                        return {time, a.second, b.second};
        }
        return {};
    }

    static CloseCall closeCall_;
};

ListAtACloseCall::CloseCall ListAtACloseCall::closeCall_;

TEST_F(ListAtACloseCall, TheListIsInTheOrderItShowsAndTheBoardShowsTheListsFigures) {
    ASSERT_NE(closeCall_.time, 0u) << "the world has no close call in the test block";
    CQuotationBoard* board = nullptr;
    CQuotation* list = nullptr;
    ASSERT_TRUE(openBoardAboveList(board, list));
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    const auto shows = [&](std::uint32_t id) { return list->GetDataSource()->GetDataByID(grid, id, 91) != nullptr; };
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            return boardFilled(board) && shownRows(list) == list->GetCondition().m_nRowCount && shows(closeCall_.lower) &&
                   shows(closeCall_.higher);
        },
        std::chrono::seconds(30)))
        << "the first page holds both members of the close call";

    // Sorted by the change rate, descending: never a smaller figure above a
    // greater one.
    const auto rates = column(list, 91);
    ASSERT_EQ(rates.size(), static_cast<std::size_t>(shownRows(list)));
    std::string shown;
    for (double r : rates) shown += std::to_string(r) + " ";
    for (std::size_t i = 1; i < rates.size(); ++i) EXPECT_LE(rates[i], rates[i - 1]) << "row " << i + 1 << ": " << shown;
    const double lower = number(list->GetDataSource()->GetDataByID(grid, closeCall_.lower, 91)->text);
    const double higher = number(list->GetDataSource()->GetDataByID(grid, closeCall_.higher, 91)->text);
    EXPECT_NEAR(higher - lower, 0.01, 1e-9) << "the close call shows one hundredth apart";

    // The gainers' ranking shows for each of its goods the figure the list
    // shows for it.
    const int value = CTitleGroupMgr::FindTitleIndex(118, board->GetTitleGroup()->GetTitles());
    ASSERT_GE(value, 0);
    CGridCtrlEx* gainers = board->GetGridCtrl(0);
    const CRange ranked = board->GetDataSource()->GetRange(gainers);
    int compared = 0;
    for (int key = ranked.first; key <= ranked.last; ++key) {
        const auto id = board->GetDataSource()->GetData(gainers, key, 6);
        const auto figure = board->GetDataSource()->GetData(gainers, key, 118);
        ASSERT_TRUE(id && figure);
        const auto listed = list->GetDataSource()->GetDataByID(grid, static_cast<std::uint32_t>(std::stoul(id->text)), 91);
        if (!listed) continue;
        EXPECT_EQ(number(figure->text), number(listed->text))
            << "goods " << plat::text::toUtf8(id->text) << ": the board shows " << plat::text::toUtf8(figure->text)
            << ", the list " << plat::text::toUtf8(listed->text);
        ++compared;
    }
    EXPECT_GT(compared, 0) << "the board's gainers are on the list's first page";
}

// 量比 is the world's: the day's volume per trading minute begun against
// the five days before, as the data service works it out from the quote's
// projected day volume and the static data's five-day average.
TEST_F(ListEndToEnd, VolumeRatioIsTheWorldsPaceAgainstTheFiveDaysBefore) {
    CQuotation* list = openList(1920, 700);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pageShown(list, 0));
    constexpr int kVolumeRatio = 97;
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    std::string why;
    // The clock runs: a row and its quote agree once both show one minute.
    const bool same = testkit::pumpUntil(
        [&] {
            const CRange r = list->GetDataSource()->GetRange(grid);
            if (r.first <= 0 || r.last < r.first) return why = "no rows", false;
            for (int row = r.first; row <= r.last; ++row) {
                const std::uint32_t id = list->GetCommodityByCell(grid, CCellID{row, 0});
                const auto shown = list->GetDataSource()->GetData(grid, row, kVolumeRatio);
                const auto quote = FetchQuoteData(id);
                if (!shown || !quote || quote->quote.time == 0) return why = "no value yet", false;
                const double expected = world_->volumeRatio(id, quote->quote.time);
                if (expected <= 0 || shown->text == L"--" || std::abs(number(shown->text) - expected) > 0.011) {
                    why = "goods " + std::to_string(id) + " shows " + plat::text::toUtf8(shown->text) +
                          ", the world's ratio is " + std::to_string(expected);
                    return false;
                }
            }
            return true;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(same) << why;
}

TEST_F(ListEndToEnd, MarketMonitorShowsTheWorldsEvents) {
    // A quote list above the event lists of every block.
    CQuotation* list = openList(1920, 1080);
    ASSERT_NE(list, nullptr);
    std::vector<double> cut{0.62};
    host_->panel->CutActiveNode(45101, &cut);
    auto* monitor = dynamic_cast<CMarketMonitor*>(qvpanel::createContent("CMarketMonitor"));
    ASSERT_NE(monitor, nullptr);
    monitor->Create(host_.get());
    host_->panel->GetNodeByIndex(1)->SetContent(monitor);
    host_->panel->SetRect(host_->clientRect());
    QvShare share;
    QvContent::SetShare(share);
    monitor->fetchgoodsdata({});
    ASSERT_GE(monitor->GetGridCount(), 3) << "side-by-side lists across the width";
    const int window = monitor->RowsPerList() * monitor->GetGridCount();
    EXPECT_EQ(monitor->GetCondition().count, -window);

    auto shownEvents = [&] {
        const auto shown = monitor->GetDataSource()->Shown();
        return shown ? static_cast<int>(shown->events.size()) : 0;
    };
    ASSERT_TRUE(testkit::pumpUntil([&] { return shownEvents() > 0 && shownRows(list) > 0; }, std::chrono::seconds(30)))
        << "events arrive: " << shownEvents() << " rows " << shownRows(list) << " asked " << monitor->GetCondition().count;
    const auto shown = monitor->GetDataSource()->Shown();
    for (std::size_t i = 1; i < shown->events.size(); ++i)
        EXPECT_LE(shown->events[i - 1].time, shown->events[i].time) << "oldest first";
    // A double click opens the event's commodity.
    CGridCtrlEx* first = monitor->GetGridCtrl(0);
    plat::Rect cell;
    ASSERT_TRUE(first->GetCellRect(0, 1, cell));
    host_->got.clear();
    first->dispatch(plat::WM_LBUTTONDBLCLK, 0, plat::pointToLParam({cell.left + 3, cell.top + 3}));
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host_->received(UM_OPENSTOCK).empty(); }));
    const auto* event = monitor->GetDataSource()->GetRecord(0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(host_->received(UM_OPENSTOCK)[0].wparam, event->cid);

    host_->invalidate(true);
    EXPECT_TRUE(host_->grab().save((fs::path(QUOTATION_SHOT_DIR) / "quotation_monitor.png").string()));
}

// The market server plays 60 minutes a minute: a new event every few
// seconds. The status bar's one-line monitor and a full list, both showing
// the events of the block they start with, follow them with nothing touched,
// from the data service's subscription alone, also when the newest event is
// of a commodity outside that block.
TEST_F(ListEndToEnd, MarketMonitorFollowsTheMarketsNewEvents) {
    host_ = std::make_unique<test::PageHost>();
    ASSERT_TRUE(host_->open(1600, 600));
    std::vector<double> cut{0.5};
    host_->panel->CutActiveNode(45101, &cut);
    std::vector<CMarketMonitor*> monitors;
    for (SIZE_MODEL model : {SIZE_MODEL_LINE, SIZE_MODEL_COLUMNS}) {
        auto* m = dynamic_cast<CMarketMonitor*>(qvpanel::createContent("CMarketMonitor"));
        ASSERT_NE(m, nullptr);
        m->SetLayoutModel(model);
        m->Create(host_.get());
        host_->panel->GetNodeByIndex(static_cast<int>(monitors.size()))->SetContent(m);
        monitors.push_back(m);
    }
    host_->panel->SetRect(host_->clientRect());
    QvShare share;
    QvContent::SetShare(share);
    auto newest = [](CMarketMonitor* m) -> std::uint64_t {
        const auto shown = m->GetDataSource()->Shown();
        return shown && !shown->events.empty() ? shown->events.back().time : 0;
    };
    for (CMarketMonitor* m : monitors)
        ASSERT_TRUE(testkit::pumpUntil([&] { return newest(m) != 0; }, std::chrono::seconds(30))) << "the first events";
    const std::uint64_t first = std::max(newest(monitors[0]), newest(monitors[1]));
    for (CMarketMonitor* m : monitors)
        EXPECT_TRUE(testkit::pumpUntil([&] { return newest(m) > first; }, std::chrono::seconds(60)))
            << "a newer event shows: still " << newest(m) << " after " << first;
    EXPECT_EQ(monitors[0]->GetDataSource()->Shown()->events.size(), 1u) << "the line shows the newest event alone";
    EXPECT_TRUE(testkit::pumpUntil([&] { return newest(monitors[0]) == newest(monitors[1]); }, std::chrono::seconds(30)))
        << "both end at the newest event";
}

TEST_F(ListEndToEnd, GroupEditsReachTheDataService) {
    CQuotation* list = openList(1600, 700);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pageShown(list, 0));
    auto members = [] {
        const auto ids = FetchBlockCommodity({kSelfBlockFirst});
        return ids ? *ids : std::vector<std::uint32_t>{};
    };
    // Empty the group, then add three of the block's commodities from the list.
    ModifyBlockCommodity(kSelfBlockFirst, {}, MODIFY_RESET_COMMODITY, kAppendPosition);
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    std::vector<std::uint32_t> added;
    for (int row = 1; row <= 3; ++row) {
        const std::uint32_t id = list->GetCommodityByCell(grid, CCellID(row, 3));
        ASSERT_NE(id, 0u);
        EXPECT_EQ(list->AddToSelfblock(id, kSelfBlockFirst), kSelfBlockFirst);
        added.push_back(id);
    }
    EXPECT_EQ(members(), added) << "read back from the data service";
    ASSERT_TRUE(testkit::pumpUntil([&] { return host_->received(UM_SELFBLOCKCHANGED).size() == 3; }));

    // The list on the group, in user order; the Delete key takes the focused row out.
    list->fetchgoodsdata({0, kSelfBlockFirst});
    EXPECT_EQ(static_cast<int>(list->GetCondition().m_nSortTitle), 4096);
    ASSERT_TRUE(testkit::pumpUntil([&] { return shownRows(list) == 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(list->GetCommodityByCell(grid, CCellID(1, 3)), added[0]);
    grid->SelectRowAt(2, 3);
    grid->dispatch(plat::WM_KEYDOWN, plat::VK_DELETE, 1);
    grid->dispatch(plat::WM_KEYUP, plat::VK_DELETE, 1);
    EXPECT_EQ(members(), (std::vector<std::uint32_t>{added[0], added[2]}));
    EXPECT_EQ(grid->GetRowCount(), 3) << "the header and the two left";
}

TEST_F(ListEndToEnd, UserGroupListFollowsTheMarket) {
    CQuotation* list = openList(1600, 700);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pageShown(list, 0));
    // The group holds the first shares of each market, as a user's group may.
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    std::map<std::uint16_t, int> perMarket;
    std::vector<std::uint32_t> members;
    for (const auto& c : world_->commodities())
        if (c.kind == testkit::world::Kind::AShare && members.size() < 5 && perMarket[c.market]++ < 3)
            members.push_back(c.id);
    ASSERT_EQ(members.size(), 5u);
    ASSERT_GE(perMarket.size(), 2u);
    ModifyBlockCommodity(kSelfBlockFirst, {}, MODIFY_RESET_COMMODITY, kAppendPosition);
    for (std::uint32_t id : members) ASSERT_EQ(list->AddToSelfblock(id, kSelfBlockFirst), kSelfBlockFirst);
    ASSERT_TRUE(testkit::pumpUntil([&] { return host_->received(UM_SELFBLOCKCHANGED).size() == 5; }));

    list->fetchgoodsdata({0, kSelfBlockFirst});
    ASSERT_TRUE(testkit::pumpUntil([&] { return shownRows(list) == 5; }, std::chrono::seconds(30))) << shownRows(list);
    auto rows = [&] {
        std::vector<std::wstring> out;
        for (int row = 1; row <= 5; ++row)
            for (int col = 0; col < grid->GetColumnCount(); ++col) out.push_back(grid->GetItemText(row, col));
        return out;
    };
    // Wait for the first prices to settle in, then for the market to move them.
    const int last = CTitleGroupMgr::FindTitleIndex(kTitleLast, list->GetTitleGroup()->GetTitles());
    ASSERT_GE(last, 0);
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            for (int row = 1; row <= 5; ++row)
                if (number(grid->GetItemText(row, last)) == 0) return false;
            return true;
        },
        std::chrono::seconds(30)));
    const auto first = rows();
    EXPECT_TRUE(testkit::pumpUntil([&] { return rows() != first; }, std::chrono::seconds(30)))
        << "the group's rows change while the market moves";
}

}  // namespace
