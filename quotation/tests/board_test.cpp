// The ranking board over the recording data API: six lists from one full
// sort, the layout, the walk between lists by keys and the linkage.

#include <algorithm>
#include <array>
#include <functional>

#include "first_rows_paint.h"
#include "highlighted_rows.h"
#include "list_fixture.h"
#include "quotation_board.h"

namespace {

using namespace qvquote;

class Board : public test::ListFixture {
protected:
    void openBoard(int width = 1200, int height = 500) {
        api_.fullSort = [](const test::SortRequest& r) {
            auto page = std::make_shared<stQuoteListFetchData>();
            for (int g = 0; g < 6; ++g) {
                auto part = test::makePage(r.titles, 8, 0, 100u * static_cast<std::uint32_t>(g + 1));
                page->rows.insert(page->rows.end(), part->rows.begin(), part->rows.end());
                page->extra_ids.push_back(0x158001u + static_cast<std::uint32_t>(g));
            }
            page->count = static_cast<std::uint32_t>(page->rows.size());
            return page;
        };
        host_ = std::make_unique<test::PageHost>();
        ASSERT_TRUE(host_->open(width, height));
        board_ = std::make_unique<CQuotationBoard>();
        ASSERT_TRUE(board_->Create(host_.get()));
        board_->SetRect({0, 0, width, height});
        QvShare share;
        share.block_id = kBlock;
        QvContent::SetShare(share);
        board_->fetchgoodsdata({});
    }
    void TearDown() override {
        board_.reset();
        ListFixture::TearDown();
    }
    CGridCtrlEx* list(int i) { return board_->GetGridCtrl(i); }
    void press(CGridCtrlEx* g, int vk) {
        g->dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(vk), 1);
        g->dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(vk), 1);
    }
    int selectedList() {
        int found = -1;
        for (int i = 0; i < 6; ++i)
            if (list(i)->IsValid(list(i)->GetSelectedCellRange())) found = found == -1 ? i : -2;
        return found;
    }
    std::unique_ptr<CQuotationBoard> board_;
};

TEST_F(Board, SixListsFromOneFullSort) {
    openBoard();
    ASSERT_EQ(api_.sorts.size(), 1u);
    EXPECT_EQ(api_.sorts[0].block, kBlock);
    EXPECT_EQ(api_.sorts[0].titles.back().id, 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(board_->GetCaption(i)->GetCaption(), CQuotationBoard::CaptionText(i));
        EXPECT_EQ(list(i)->GetRowCount(), 8);
        EXPECT_EQ(list(i)->GetFixedRowCount(), 0);
        EXPECT_EQ(list(i)->GetItemText(7, 0), L"8:" + std::to_wstring(100 * (i + 1) + 7));
        EXPECT_EQ(board_->GetDataSource()->GetBlock(list(i)), 0x158001u + static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(std::wstring(CQuotationBoard::CaptionText(3)), L"今日跌幅排名");
}

// While the program waits for its first board, a page whose ranking board
// comes before its quote list asks for the list's page first: the data host
// sends the market one request at a time, and on a first start of the day
// the market takes seconds to rank a block six ways for the board, which
// would hold up the rows the user waits for.
TEST_F(Board, AtTheStartAQuoteListsPageIsAskedForBeforeTheRankings) {
    qvquote::SetFirstRowsPaintedHandler([] {});
    struct Reset {
        ~Reset() { qvquote::SetFirstRowsPaintedHandler(nullptr); }
    } reset;
    openBoard(1200, 300);
    list_ = std::make_unique<CQuotation>();
    ASSERT_TRUE(list_->Create(host_.get()));
    list_->SetRect(plat::Rect{0, 300, 1200, 500});
    list_->fetchgoodsdata({0, kBlock});
    auto firstOf = [this](bool fullSort) {
        for (std::size_t i = 0; i < api_.sorts.size(); ++i)
            if (api_.sorts[i].fullSort == fullSort && !api_.sorts[i].passive) return static_cast<int>(i);
        return -1;
    };
    ASSERT_TRUE(testkit::pumpUntil([&] { return firstOf(true) >= 0; }))
        << "the rankings are asked for after the list";
    ASSERT_GE(firstOf(false), 0);
    EXPECT_LT(firstOf(false), firstOf(true));
    EXPECT_EQ(api_.sorts[static_cast<std::size_t>(firstOf(true))].block, kBlock);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list(i)->GetRowCount(), 8) << "list " << i;
}

// At the start a quote list whose page did not come whole waits for it (the
// data host asks the market and announces the page): the rankings are asked
// for only once the list fetched it again and a grid painted, so that the
// host's answer to them comes after the list's page and not before the paint
// of its rows. A page with no list, or a list whose page came whole, has the
// rankings asked for as the page opens; and a page that comes empty (an empty
// block) lets them go as well.
TEST_F(Board, AtTheStartAListsPageOnItsWayIsFetchedBeforeTheRankings) {
    struct Case {
        const char* what;
        bool list;
        bool firstPageWhole;
        int membersLater;
    } cases[] = {
        {"no quote list", false, true, 40},
        {"the list's page came whole", true, true, 40},
        {"the list's page on its way", true, false, 40},
        {"the list's page on its way comes empty", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvquote::SetFirstRowsPaintedHandler([] {});
        struct Reset {
            ~Reset() { qvquote::SetFirstRowsPaintedHandler(nullptr); }
        } reset;
        bool arrived = c.firstPageWhole;
        int members = 40;
        api_.sorts.clear();
        api_.page = [&](const test::SortRequest& r) {
            if (!arrived) return std::make_shared<stQuoteListFetchData>();
            const int rows = std::max(0, std::min(r.rows, members - static_cast<int>(r.start)));
            return test::makePage(r.titles, rows, r.start);
        };
        openBoard(1200, 300);
        if (c.list) {
            list_ = std::make_unique<CQuotation>();
            ASSERT_TRUE(list_->Create(host_.get()));
            list_->SetRect(plat::Rect{0, 300, 1200, 500});
            list_->fetchgoodsdata({0, kBlock});
        }
        auto fullSorts = [&] {
            return std::count_if(api_.sorts.begin(), api_.sorts.end(), [](const test::SortRequest& r) { return r.fullSort; });
        };
        host_->grab();
        ASSERT_TRUE(testkit::pumpPosted());
        if (c.firstPageWhole) {
            EXPECT_EQ(fullSorts(), 1) << "asked for as the page opens";
        } else {
            EXPECT_EQ(fullSorts(), 0) << "asked for while the list's page is on its way";
            // The host announces the page from its own thread; the page's
            // host hands the message to the list.
            arrived = true;
            members = c.membersLater;
            api_.pull[DATATYPE_SORT]({kBlock}, DATATYPE_SORT, PERIOD_NONE, 0, 0, 0, 0, 0);
            const std::size_t listFetches = api_.sorts.size();
            EXPECT_EQ(fullSorts(), 0) << "asked for before the list's rows were painted";
            host_->grab();
            ASSERT_TRUE(testkit::pumpPosted());
            ASSERT_EQ(fullSorts(), 1) << "the rankings after the paint";
            EXPECT_TRUE(api_.sorts.back().fullSort);
            EXPECT_GE(api_.sorts.size(), listFetches + 1);
        }
        for (int i = 0; i < 6; ++i) EXPECT_EQ(list(i)->GetRowCount(), 8) << "list " << i;
        list_.reset();
        board_.reset();
        host_.reset();
    }
}

TEST_F(Board, LayoutOfThreeByTwo) {
    openBoard(300, 400);
    EXPECT_EQ(board_->GetFrame().width(), 294);
    const plat::Rect first = list(0)->geometryInParent(), last = list(2)->geometryInParent();
    EXPECT_EQ(first.width(), 96);
    EXPECT_EQ(last.right, board_->GetFrame().right - 1);
    EXPECT_EQ(first.top, board_->GetFrame().top + 1 + CQuotationBoard::kCaptionHeight);
    EXPECT_EQ(board_->GetSeparators().size(), 3u);
}

// Every column of every list stays in view, at a small window's width as at
// a full screen's, where the lists keep their columns' own widths.
TEST_F(Board, EveryColumnInViewAtEachWindowWidth) {
    for (const int width : {1280, 1920, 800}) {
        openBoard(width, 500);
        for (int i = 0; i < 6; ++i) {
            CGridCtrlEx* g = list(i);
            int total = 0;
            for (int c = 0; c < g->GetColumnCount(); ++c) {
                EXPECT_GT(g->GetColumnWidth(c), 0) << width << " list " << i << " column " << c;
                EXPECT_TRUE(g->IsCellWhollyVisible(0, c)) << width << " list " << i << " column " << c;
                total += g->GetColumnWidth(c);
            }
            EXPECT_LE(total, g->clientRect().width()) << width << " list " << i;
            if (width == 1920) {
                for (int c = 0; c < g->GetColumnCount(); ++c)
                    EXPECT_EQ(g->GetColumnWidth(c), board_->GetDefaultColumnSize(g, static_cast<unsigned>(c)).cx);
            }
        }
        board_.reset();
    }
}

TEST_F(Board, KeysWalkBetweenTheLists) {
    openBoard();
    struct Step {
        int from, row, key;
        int toList, toRow;
    } steps[] = {
        {0, 7, plat::VK_DOWN, 3, 0}, {3, 7, plat::VK_DOWN, 1, 0}, {5, 7, plat::VK_DOWN, 0, 0},
        {0, 0, plat::VK_UP, 5, 7},   {2, 4, plat::VK_RIGHT, 0, 4}, {0, 4, plat::VK_LEFT, 2, 4},
        {1, 3, plat::VK_DOWN, 1, 4},
    };
    for (const Step& s : steps) {
        list(s.from)->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(centreOf(list(s.from), s.row, 1)));
        list(s.from)->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(centreOf(list(s.from), s.row, 1)));
        ASSERT_EQ(selectedList(), s.from) << "a click clears the other lists";
        press(list(s.from), s.key);
        EXPECT_EQ(selectedList(), s.toList) << s.from << "/" << s.row << " key " << s.key;
        if (selectedList() >= 0) {
            EXPECT_EQ(list(selectedList())->GetSelectedCellRange().GetMinRow(), s.toRow) << s.from << "/" << s.row;
        }
    }
}

TEST_F(Board, SelectionGoesToLinkedContentsAndOpens) {
    openBoard();
    struct Linked : QvContent {
        void RecvLinkInfo(const link_message_info& info) override { got.push_back(info); }
        std::vector<link_message_info> got;
    } chart;
    board_->AddLinkInfo(&chart);
    list(4)->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(centreOf(list(4), 2, 1)));
    ASSERT_EQ(chart.got.size(), 1u);
    EXPECT_EQ(chart.got[0].goods_id, 502u);
    EXPECT_EQ(chart.got[0].block_id, kBlock);
    list(4)->dispatch(plat::WM_LBUTTONDBLCLK, 0, plat::pointToLParam(centreOf(list(4), 3, 1)));
    const auto opened = posted(UM_OPENSTOCK);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].wparam, 503u);
    EXPECT_EQ(static_cast<std::uint32_t>(opened[0].lparam), 0x158005u) << "the list's own block";

    // Data messages of the board come back to it through the page.
    const std::size_t asked = api_.sorts.size();
    board_->DealCustomizedMessage(static_cast<int>(UM_QUOTATIONDATAPULL), {reinterpret_cast<plat::WParam>(&chart), 1});
    EXPECT_EQ(api_.sorts.size(), asked) << "another content's message";
    board_->DealCustomizedMessage(static_cast<int>(UM_QUOTATIONDATAPULL),
                                  {reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(board_.get())), 1});
    ASSERT_EQ(api_.sorts.size(), asked + 1);
    EXPECT_TRUE(api_.sorts.back().passive);
}

// Each push re-sorts the six rankings: the highlighted row is the stock the
// user chose, in whatever row of its list the push puts it, in that list
// only, and no row at all while the stock is out of that ranking.
TEST_F(Board, SelectionFollowsItsStockThroughPushedReSorts) {
    std::array<std::vector<std::uint32_t>, 6> rankings;
    for (std::uint32_t g = 0; g < 6; ++g)
        for (std::uint32_t r = 0; r < 8; ++r) rankings[g].push_back(100 * (g + 1) + r);
    openBoard();
    api_.fullSort = [&](const test::SortRequest& r) {
        auto page = std::make_shared<stQuoteListFetchData>();
        for (const auto& ranking : rankings) {
            auto part = test::makePageOf(r.titles, ranking, 0);
            page->rows.insert(page->rows.end(), part->rows.begin(), part->rows.end());
        }
        page->count = static_cast<std::uint32_t>(page->rows.size());
        return page;
    };
    auto push = [&] { pushFromService(DATATYPE_FULLSORT, *board_); };
    auto swap = [&](int g, std::size_t a, std::size_t b) {
        std::swap(rankings[static_cast<std::size_t>(g)][a], rankings[static_cast<std::size_t>(g)][b]);
    };
    auto click = [&](int g, int row) {
        const auto at = plat::pointToLParam(centreOf(list(g), row, 1));
        list(g)->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        list(g)->dispatch(plat::WM_LBUTTONUP, 0, at);
    };
    // The (list, row) pairs drawn over another colour than the list's
    // background (the board flashes nothing).
    auto highlighted = [&] {
        std::vector<std::pair<int, int>> rows;
        for (int g = 0; g < 6; ++g)
            for (int row : test::highlightedRows(list(g), 0, CQuotationBoard::kRowsPerList - 1, 1)) rows.emplace_back(g, row);
        return rows;
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        int list;             // the list holding the selection, -1 none
        std::uint32_t stock;  // the stock selected there
    } steps[] = {
        {"the user clicks the fourth gainer", [&] { click(0, 3); }, 0, 103},
        {"a push swaps it with the stock below", [&] { swap(0, 3, 4); push(); }, 0, 103},
        {"a push swaps two other stocks", [&] { swap(0, 0, 1); push(); }, 0, 103},
        {"a push lifts it to the top", [&] {
             auto& r = rankings[0];
             std::rotate(r.begin(), std::find(r.begin(), r.end(), 103u), std::find(r.begin(), r.end(), 103u) + 1);
             push();
         }, 0, 103},
        {"it enters the risers' list too", [&] { rankings[1][2] = 103; push(); }, 0, 103},
        {"a push takes it out of the gainers", [&] { *std::find(rankings[0].begin(), rankings[0].end(), 103u) = 199; push(); }, -1, 0},
        {"a push while it is out", [&] { swap(0, 5, 6); push(); }, -1, 0},
        {"a push brings it back", [&] { rankings[0][6] = 103; push(); }, 0, 103},
        {"the user clicks the sixth range", [&] { click(2, 5); }, 2, 305},
        {"a push swaps it with the one above", [&] { swap(2, 4, 5); push(); }, 2, 305},
        // The Right key keeps the row number: the gainers' fifth row, 104.
        {"the Right key moves to the gainers", [&] { press(list(2), plat::VK_RIGHT); }, 0, 104},
        {"a push moves both stocks", [&] { swap(0, 4, 7); swap(2, 4, 0); push(); }, 0, 104},
    };
    for (const Step& s : steps) {
        s.act();
        for (int g = 0; g < 6; ++g) {
            if (g == s.list) continue;
            EXPECT_FALSE(list(g)->GetFocusCell().IsValid()) << s.what << ": list " << g;
            EXPECT_FALSE(list(g)->IsValid(list(g)->GetSelectedCellRange())) << s.what << ": list " << g;
        }
        if (s.list < 0) {
            EXPECT_TRUE(highlighted().empty()) << s.what << ": no other stock is highlighted";
            continue;
        }
        const auto& ranking = rankings[static_cast<std::size_t>(s.list)];
        const int row = static_cast<int>(std::find(ranking.begin(), ranking.end(), s.stock) - ranking.begin());
        ASSERT_LT(row, CQuotationBoard::kRowsPerList) << s.what;
        CGridCtrlEx* g = list(s.list);
        EXPECT_EQ(g->GetFocusCell().row, row) << s.what;
        const auto shown = board_->GetDataSource()->GetData(g, g->GetFocusCell().row, kTitleCommodityId);
        EXPECT_EQ(shown ? CommodityFromText(shown->text) : 0u, s.stock) << s.what;
        EXPECT_EQ(highlighted(), (std::vector<std::pair<int, int>>{{s.list, row}})) << s.what;
    }
    host_->invalidate(true);
    EXPECT_TRUE(host_->grab().save(QUOTATION_SHOT_DIR "board_selection_followed.png"));
}

}  // namespace
