// The quote list and its grid in an offscreen window over the recording data
// API: requests from scrolling, sorting and block switches, cell texts,
// flashes, linkage and the editing of custom-stock groups.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "first_rows_paint.h"
#include "highlighted_rows.h"
#include "list_fixture.h"
#include "qvserialize.h"
#include "ui/menu.h"

namespace {

using namespace qvquote;
using qvquote::test::ListFixture;

class QuoteList : public ListFixture {
protected:
    void ExpectAPushRepaintsOnlyTheChangedCells();
    void Push() {
        list_->DealCustomizedMessage(static_cast<int>(UM_QUOTATIONDATAPUSH),
                                     {reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(list_.get())),
                                      static_cast<plat::LParam>(kBlock)});
    }
};

TEST_F(QuoteList, RequestsTheWhollyVisibleRows) {
    ASSERT_TRUE(open(kBlock, 600));
    const int rowHeight = grid()->GetRowHeight(1);
    // One fixed row, 20 whole rows and a part of the 21st.
    const int height = grid()->GetRowHeight(0) + 20 * rowHeight + rowHeight / 2;
    list_->SetRect(plat::Rect{0, 0, 1400, height});
    ASSERT_TRUE(settle());
    const auto last = api_.sorts.back();
    ASSERT_EQ(grid()->clientRect().height(), height) << grid()->GetRowHeight(0) << " " << rowHeight;
    EXPECT_EQ(last.start, 0u);
    EXPECT_EQ(last.rows, 20);
    EXPECT_EQ(last.block, kBlock);
    EXPECT_EQ(last.sortTitle, 91);
    EXPECT_EQ(last.direction, 0u);
    EXPECT_TRUE(grid()->IsCellWhollyVisible(20, 3));
    EXPECT_FALSE(grid()->IsCellWhollyVisible(21, 3));
    // The part row is blank: its cells are not drawn.
    plat::Image shot = host_->grab();
    plat::Rect partial;
    grid()->GetCellRect(21, 1, partial);
    bool blank = true;
    for (int x = partial.left; x < partial.right; ++x)
        for (int y = partial.top; y < std::min(partial.bottom, height); ++y)
            blank = blank && shot.pixelColor(x, y) == grid()->GetGridBkColor();
    EXPECT_TRUE(blank) << "the last, partly visible row stays empty";
    EXPECT_EQ(grid()->GetItemText(20, 2).find(L"8:1019"), 0u) << "names are padded after the text";
    // A display length far beyond the text is padded at the length needed.
    const int wide = CTitleGroupMgr::FindTitleIndex(210, list_->GetTitleGroup()->GetTitles());
    list_->GetTitleGroup()->GetTitles()[static_cast<std::size_t>(wide)]->attribute = 60;
    const std::wstring padded = grid()->GetItemText(3, wide);
    EXPECT_EQ(padded.size(), 60u - 8u + 8u);
    EXPECT_EQ(padded.substr(padded.size() - 8), L"210:1002") << "numbers line up right";
}

TEST_F(QuoteList, HeaderClicksSortAndFlip) {
    ASSERT_TRUE(open(kBlock));
    const int rate = CTitleGroupMgr::FindTitleIndex(91, list_->GetTitleGroup()->GetTitles());
    const int change = CTitleGroupMgr::FindTitleIndex(90, list_->GetTitleGroup()->GetTitles());
    const int number = CTitleGroupMgr::FindTitleIndex(119, list_->GetTitleGroup()->GetTitles());
    struct Step {
        int column;
        int sortTitle;
        unsigned direction;
        bool asks;
    } steps[] = {
        {rate, 91, 1, true},   // the sort title flips
        {rate, 91, 0, true},   // and flips back
        {change, 90, 0, true}, // another title keeps the direction
        {number, 90, 0, false},
    };
    for (const Step& s : steps) {
        const std::size_t asked = api_.sorts.size();
        click(0, s.column);
        EXPECT_EQ(static_cast<int>(list_->GetCondition().m_nSortTitle), s.sortTitle) << s.column;
        EXPECT_EQ(list_->GetCondition().m_nDirection, s.direction) << s.column;
        EXPECT_EQ(api_.sorts.size() > asked, s.asks) << s.column;
    }
    EXPECT_EQ(grid()->GetItemText(0, change), L"涨跌\u2193");
    // The sort arrow shows in red at the end of its header.
    plat::Image shot = host_->grab();
    plat::Rect header;
    grid()->GetCellRect(0, change, header);
    bool red = false;
    for (int x = header.left; x < header.right; ++x)
        for (int y = header.top; y < header.bottom; ++y) red = red || shot.pixelColor(x, y) == plat::rgb(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(QuoteList, BlockSwitchesFollowTheShareAndTheGroups) {
    ASSERT_TRUE(open(kBlock));
    click(0, CTitleGroupMgr::FindTitleIndex(90, list_->GetTitleGroup()->GetTitles()));
    list_->fetchgoodsdata({0, kSelfBlockFirst + 2});
    EXPECT_EQ(api_.sorts.back().block, kSelfBlockFirst + 2);
    EXPECT_EQ(api_.sorts.back().sortTitle, 4096) << "a group shows in user order";
    EXPECT_EQ(api_.sorts.back().direction, 1u);
    EXPECT_EQ(api_.sorts.back().start, 0u);
    EXPECT_EQ(grid()->GetRowCount(), 11) << "ten members below the header";

    // A fixed block never follows the share.
    list_.reset();
    host_.reset();
    host_ = std::make_unique<test::PageHost>();
    ASSERT_TRUE(host_->open(800, 300));
    list_ = std::make_unique<CQuotation>();
    list_->Properties().FixedBlock = static_cast<int>(kFixedBlockBase + kBlock);
    ASSERT_TRUE(list_->Create(host_.get()));
    list_->SetRect({0, 0, 800, 300});
    QvShare share;
    share.block_id = kSelfBlockFirst;
    QvContent::SetShare(share);
    list_->fetchgoodsdata({});
    EXPECT_EQ(list_->GetCondition().m_nBlockID, kBlock);
    list_->fetchgoodsdata({0, kSelfBlockFirst + 1});
    EXPECT_EQ(list_->GetCondition().m_nBlockID, kBlock);
    EXPECT_EQ(list_->GetFixedBlock(), kBlock);
}

TEST_F(QuoteList, ReopenedListComesBackWithItsState) {
    ASSERT_TRUE(open(kBlock, 300));
    click(0, CTitleGroupMgr::FindTitleIndex(90, list_->GetTitleGroup()->GetTitles()));
    key(plat::VK_NEXT);
    const unsigned start = list_->GetCondition().m_nStartPos;
    ASSERT_GT(start, 0u) << grid()->GetScrollPos32(SB_VERT) << " rows " << grid()->GetRowCount() << " top "
                         << grid()->GetTopleftNonFixedCell().row << " h " << grid()->clientRect().height();
    click(static_cast<int>(start) + 3, 4);
    const int focus = grid()->GetFocusCell().row;
    list_.reset();
    host_.reset();

    struct Case {
        int savedFocus;  // -1: keep what the list had
        int expected;    // row selected by the first page
    } cases[] = {{-1, focus}, {1, static_cast<int>(start) + 1}};
    for (const Case& c : cases) {
        if (c.savedFocus >= 0) {
            QuoteListState state = CQuoteStatusMgr::Instance().LoadListState(kBlock);
            CQuoteStatusMgr::Instance().SaveListState(state.condition, c.savedFocus);
        }
        ASSERT_TRUE(open(kBlock, 300));
        EXPECT_EQ(static_cast<int>(list_->GetCondition().m_nSortTitle), 90);
        EXPECT_EQ(list_->GetCondition().m_nStartPos, start);
        EXPECT_EQ(grid()->GetFocusCell().row, c.expected) << "saved focus " << c.savedFocus;
        list_.reset();
        host_.reset();
    }
}

TEST_F(QuoteList, ChangedPricesFlashOnPushes) {
    ASSERT_TRUE(open(kBlock));
    const auto& titles = list_->GetTitleGroup()->GetTitles();
    const int rate = CTitleGroupMgr::FindTitleIndex(91, titles), name = CTitleGroupMgr::FindTitleIndex(8, titles);
    // A push whose page marks the rate and the name of the third row changed,
    // the rate showing `text`, the rows in the order `firstId` gives.
    auto push = [&](std::wstring text, std::uint32_t firstId) {
        api_.page = [text, firstId](const test::SortRequest& r) {
            auto page = test::makePage(r.titles, r.rows, r.start, firstId);
            for (std::size_t c = 0; c < r.titles.size(); ++c)
                if (r.titles[c].id == 91 || r.titles[c].id == 8) {
                    (*page->rows[2])[c].changed = true;
                    if (r.titles[c].id == 91 && !text.empty()) (*page->rows[2])[c].text = text;
                }
            return page;
        };
        list_->DealCustomizedMessage(static_cast<int>(UM_QUOTATIONDATAPUSH),
                                     {reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(list_.get())),
                                      static_cast<plat::LParam>(kBlock)});
        (void)grid()->grab();  // the repaint after the push asks for every cell
    };
    auto endFlashes = [&] {
        for (int tick = 0; tick < 5; ++tick) grid()->dispatch(plat::WM_TIMER, CGridCtrlEx::kFlashTimer);
        (void)grid()->grab();
    };

    (void)grid()->grab();  // the list as first shown
    push(L"1.25%", 1000);
    EXPECT_TRUE(grid()->IsFlashing(3, rate));
    EXPECT_FALSE(grid()->IsFlashing(3, name)) << "only prices flash";
    EXPECT_FALSE(grid()->IsFlashing(2, rate));
    // Ticks of 200 ms: gone after the fifth; StartFlash restarts the count.
    for (int tick = 0; tick < 4; ++tick) grid()->dispatch(plat::WM_TIMER, CGridCtrlEx::kFlashTimer);
    grid()->StartFlash(3, rate);
    for (int tick = 0; tick < 4; ++tick) grid()->dispatch(plat::WM_TIMER, CGridCtrlEx::kFlashTimer);
    EXPECT_TRUE(grid()->IsFlashing(3, rate));
    grid()->dispatch(plat::WM_TIMER, CGridCtrlEx::kFlashTimer);
    EXPECT_FALSE(grid()->IsFlashing(3, rate));
    (void)grid()->grab();
    EXPECT_FALSE(grid()->IsFlashing(3, rate)) << "the repaint at the flash's end starts it again";

    // The data service keeps a changed mark until the commodity's next
    // quote, and pushes of other goods fetch the page again: a flash starts
    // only where the shown text moved.
    struct Case {
        const char* what;
        std::wstring rate;      // the third row's rate; empty: the page's own
        std::uint32_t firstId;  // another first id: other goods in the rows
        bool flashes;
    } cases[] = {
        {"the same marked value fetched again", L"1.25%", 1000, false},
        {"a new rate of the same goods", L"1.30%", 1000, true},
        {"the rows re-sorted under their marks", L"", 1003, false},
        {"the first goods back with its moved rate", L"1.35%", 1000, true},
    };
    for (const Case& c : cases) {
        endFlashes();
        push(c.rate, c.firstId);
        bool any = false;
        for (int row = 1; row < grid()->GetRowCount() && row < 30; ++row) any = any || grid()->IsFlashing(row, rate);
        EXPECT_EQ(grid()->IsFlashing(3, rate), c.flashes) << c.what;
        EXPECT_EQ(any, c.flashes) << c.what;
    }
}

TEST_F(QuoteList, SignalsWaitingForTheUiThreadAreOneMessage) {
    // The data service may announce pages far faster than the UI thread
    // fetches them; a message per announcement would grow the queue without
    // end. One waiting message stands for all, and once the list took it the
    // next announcement posts again.
    ASSERT_TRUE(open(kBlock));
    const auto callback = reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(list_.get()));
    for (const bool push : {false, true}) {
        SCOPED_TRACE(push ? "push" : "pull");
        const std::uint32_t message = push ? UM_QUOTATIONDATAPUSH : UM_QUOTATIONDATAPULL;
        auto& signal = push ? api_.push[DATATYPE_SORT] : api_.pull[DATATYPE_SORT];
        auto announce = [&](int times) {
            std::thread service([&] {
                for (int i = 0; i < times; ++i) signal({kBlock}, DATATYPE_SORT, PERIOD_NONE, 0, 0, 0, 0, 0);
            });
            service.join();
        };
        posted(message);
        announce(200);
        const auto first = posted(message);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].wparam, callback);
        EXPECT_EQ(static_cast<std::uint32_t>(first[0].lparam), kBlock);
        announce(1);
        EXPECT_TRUE(posted(message).empty()) << "the first message still waits for the list";

        const std::size_t asked = api_.sorts.size();
        list_->DealCustomizedMessage(static_cast<int>(message),
                                     {callback, static_cast<plat::LParam>(kBlock)});
        ASSERT_EQ(api_.sorts.size(), asked + 1);
        EXPECT_TRUE(api_.sorts.back().passive);
        announce(1);
        EXPECT_EQ(posted(message).size(), 1u) << "an announcement after the fetch is not lost";
        list_->DealCustomizedMessage(static_cast<int>(message),
                                     {callback, static_cast<plat::LParam>(kBlock)});
    }
}

// Marks the grid's pixels, pushes the page again with row 3's high and rate
// changed, and checks that only those cells were painted again, as painting
// every cell paints them.
void QuoteList::ExpectAPushRepaintsOnlyTheChangedCells() {
    const auto& titles = list_->GetTitleGroup()->GetTitles();
    const int high = CTitleGroupMgr::FindTitleIndex(33, titles), rate = CTitleGroupMgr::FindTitleIndex(91, titles);
    (void)grid()->grab();  // paints what is invalid
    const plat::Color marker = plat::rgb(255, 0, 255);
    {
        plat::Canvas c = grid()->canvas();
        c.fillRect(grid()->clientRect(), marker);
    }
    // The page again, but row 3 has a new high and a changed rate.
    api_.page = [](const test::SortRequest& r) {
        auto page = test::makePage(r.titles, r.rows, r.start);
        for (std::size_t c = 0; c < r.titles.size(); ++c) {
            if (r.titles[c].id == 33) (*page->rows[2])[c].text = L"99.99";
            if (r.titles[c].id == 91) {
                (*page->rows[2])[c].text = L"-1.25%";
                (*page->rows[2])[c].changed = true;
            }
        }
        return page;
    };
    Push();
    const plat::Image kept = grid()->grab();
    auto rectOf = [&](int row, int col) {
        plat::Rect r;
        grid()->GetCellRect(row, col, r);
        return r;
    };
    auto marked = [&](int row, int col) {
        const plat::Rect r = rectOf(row, col);
        return kept.pixelColor(r.left + 1, r.top + 1) == marker;
    };
    EXPECT_FALSE(marked(3, high));
    EXPECT_FALSE(marked(3, rate));
    EXPECT_TRUE(marked(2, high)) << "the row above is as it was";
    EXPECT_TRUE(marked(4, rate)) << "the row below is as it was";
    EXPECT_TRUE(marked(0, high)) << "the header is as it was";
    EXPECT_TRUE(marked(3, std::max(high, rate) + 1)) << "the row's cells after the changes are as they were";
    EXPECT_TRUE(grid()->IsFlashing(3, rate));
    // What the changed cells show is what painting every cell shows.
    grid()->SetRetainedPaint(false);
    grid()->invalidate();
    const plat::Image straight = grid()->grab();
    for (int col : {high, rate}) {
        const plat::Rect r = rectOf(3, col);
        int differing = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) differing += kept.pixel(x, y) != straight.pixel(x, y);
        EXPECT_EQ(differing, 0) << "column " << col;
    }
}

TEST_F(QuoteList, APushRepaintsOnlyTheCellsThatChanged) {
    ASSERT_TRUE(open(kBlock));
    ExpectAPushRepaintsOnlyTheChangedCells();
}

// While the program waits for its first board the grid paints every cell
// straight onto the window, without its kept picture: the pushes after the
// board still repaint only what changed, and the cells show what they hold.
TEST_F(QuoteList, PushesAfterTheFirstBoardRepaintOnlyTheCellsThatChanged) {
    int reported = 0;
    SetFirstRowsPaintedHandler([&] { ++reported; });
    const std::shared_ptr<void> noHandlerAfter(nullptr, [](void*) { SetFirstRowsPaintedHandler(nullptr); });
    ASSERT_TRUE(open(kBlock));
    (void)grid()->grab();
    ASSERT_EQ(reported, 1) << "the board";
    // The first push after it paints the whole grid, the kept picture with it.
    Push();
    (void)grid()->grab();
    ExpectAPushRepaintsOnlyTheChangedCells();
}

// The terminal times its start to the first paint of a board with rows: a
// list painted before its rows came is not it, and it is reported once. The
// work put off for it waits until then, and work put off later runs at once.
TEST_F(QuoteList, FirstPaintWithRowsIsReportedOnceAndReleasesThePutOffWork) {
    int reported = 0, putOff = 0, putOffLater = 0;
    SetFirstRowsPaintedHandler([&] { ++reported; });
    AfterFirstRows([&] { ++putOff; });
    ASSERT_TRUE(open(0));
    host_->grab();
    // The paint without rows and whatever it posted are over.
    ASSERT_TRUE(testkit::pumpPosted());
    EXPECT_TRUE(FirstRowsPaintAwaited());
    EXPECT_EQ(reported, 0) << "no rows yet";
    EXPECT_EQ(putOff, 0) << "no rows yet";
    list_->fetchgoodsdata({0, kBlock});
    ASSERT_TRUE(settle());
    host_->grab();
    EXPECT_EQ(reported, 1) << "the first paint with rows";
    EXPECT_TRUE(testkit::pumpUntil([&] { return putOff == 1; })) << "the put-off work after the first rows";
    host_->grab();
    EXPECT_EQ(reported, 1) << "reported once";
    AfterFirstRows([&] { ++putOffLater; });
    EXPECT_TRUE(testkit::pumpUntil([&] { return putOffLater == 1; })) << "work put off once the rows showed";
    EXPECT_EQ(putOff, 1);
    SetFirstRowsPaintedHandler(nullptr);
}

// Each piece of put-off work waits its own three seconds: the timer of work
// put off earlier (another board's start, an earlier test) lets only that
// work go, not work put off after it.
TEST_F(QuoteList, PutOffWorkWaitsItsOwnTimeNotAnEarlierOnes) {
    int first = 0, second = 0;
    bool secondPutOff = false;
    SetFirstRowsPaintedHandler([] {});
    AfterFirstRows([&] { ++first; });
    // The second is put off by a timer of half the first's wait, far more
    // than a timer's slack later; the loop runs it before the first's timer,
    // however late both come.
    plat::Application::postTaskAfter(std::chrono::milliseconds(1500), [&] {
        EXPECT_EQ(first, 0) << "put off before the first's time is up";
        AfterFirstRows([&] { ++second; });
        secondPutOff = true;
    });
    ASSERT_TRUE(testkit::pumpUntil([&] { return first == 1; }, std::chrono::seconds(30)))
        << "the first work at the latest three seconds after it was put off";
    ASSERT_TRUE(secondPutOff);
    ASSERT_TRUE(testkit::pumpPosted());
    EXPECT_EQ(second, 0) << "put off a second and a half later, it waits on";
    NoteRowsPainted();
    EXPECT_TRUE(testkit::pumpUntil([&] { return second == 1; })) << "the rows let it go";
    SetFirstRowsPaintedHandler(nullptr);
}

TEST_F(QuoteList, KeysMoveTheFocusWithinTheGrid) {
    ASSERT_TRUE(open(kSelfBlockFirst, 600));
    grid()->SetFocusCell(-1, -1);
    grid()->SetSelectedRange(CCellRange());
    key(plat::VK_DOWN);
    EXPECT_EQ(grid()->GetFocusCell().row, 1) << "nothing selected: the first scrolled-in row";
    click(10, 4);
    key(plat::VK_DOWN);
    EXPECT_EQ(grid()->GetFocusCell().row, 1) << "wrapped from the last row";
    key(plat::VK_UP);
    EXPECT_EQ(grid()->GetFocusCell().row, 10) << "wrapped to the last row";
    grid()->SetWrapUpDown(false);
    key(plat::VK_DOWN);
    EXPECT_EQ(grid()->GetFocusCell().row, 10);
}

// Sorted by 涨幅, the rows change places as prices move and when the user
// sorts the other way: the highlight stays on the goods the user clicked,
// in whatever row it is now, and on no other goods while it is off the page.
TEST_F(QuoteList, SelectionFollowsItsGoodsThroughReSorts) {
    // The block's 40 goods by their rates (hundredths of a percent), sorted
    // as the server sorts them: the page asked for of that order.
    std::map<std::uint32_t, int> rates;
    for (std::uint32_t i = 0; i < 40; ++i) rates[1000 + i] = 900 - static_cast<int>(i) * 10;
    api_.page = [&](const test::SortRequest& r) {
        std::vector<std::uint32_t> order;
        for (const auto& [id, rate] : rates) order.push_back(id);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return r.direction == 0 ? rates[a] > rates[b] : rates[a] < rates[b];
        });
        const std::size_t first = std::min<std::size_t>(r.start, order.size());
        const std::size_t last = std::min<std::size_t>(first + static_cast<std::size_t>(std::max(r.rows, 0)), order.size());
        return test::makePageOf(r.titles, std::vector<std::uint32_t>(order.begin() + first, order.begin() + last), r.start);
    };
    ASSERT_TRUE(open(kBlock));
    const int rateColumn = CTitleGroupMgr::FindTitleIndex(91, list_->GetTitleGroup()->GetTitles());
    ASSERT_GE(rateColumn, 0);
    auto push = [&] { pushFromService(DATATYPE_SORT, *list_); };
    // The data rows drawn over another colour than the grid's background
    // (the pages mark no value changed: nothing flashes).
    auto highlighted = [&] {
        const CRange shown = list_->GetDataSource()->GetRange(grid());
        return test::highlightedRows(grid(), shown.first, shown.last, 4);
    };

    constexpr std::uint32_t kChosen = 1004;
    struct Step {
        const char* what;
        std::function<void()> act;
        int row;  // the chosen goods' row, -1 off the page
    } steps[] = {
        {"the user clicks the fifth row", [&] { click(5, 4); }, 5},
        {"a push lifts it above the goods before it", [&] { rates[kChosen] = rates[1003] + 5; push(); }, 4},
        {"a push lets another goods pass it", [&] { rates[1030] = 2000; push(); }, 5},
        {"a push without a change of order", [&] { rates[1039] -= 1; push(); }, 5},
        {"a header click sorts the other way", [&] { click(0, rateColumn); }, -1},
        {"a push brings it to the top of that order", [&] { rates[kChosen] = -2000; push(); }, 1},
        {"a header click sorts back", [&] { click(0, rateColumn); }, -1},
        {"a push while it is off the page", [&] { rates[1000] += 1; push(); }, -1},
        {"a push brings it back onto the page", [&] { rates[kChosen] = 5000; push(); }, 1},
    };
    for (const Step& s : steps) {
        s.act();
        if (s.row < 0) {
            EXPECT_FALSE(grid()->GetFocusCell().IsValid()) << s.what << ": row " << grid()->GetFocusCell().row;
            EXPECT_EQ(list_->GetCurrentCommodity(), 0u) << s.what;
            EXPECT_TRUE(highlighted().empty()) << s.what << ": no other goods is highlighted";
            EXPECT_EQ(list_->GetDataSource()->GetDataByID(grid(), kChosen, 6), nullptr) << s.what;
        } else {
            EXPECT_EQ(grid()->GetFocusCell().row, s.row) << s.what;
            EXPECT_EQ(list_->GetCurrentCommodity(), kChosen) << s.what;
            EXPECT_EQ(highlighted(), std::vector<int>{s.row}) << s.what;
        }
    }

    // The Down key at the last whole row pages on: the focus stays on the
    // row it moved to, whose goods arrives with the next page.
    const int last = list_->GetDataSource()->GetRange(grid()).last;
    click(last, 4);
    const std::uint32_t below = [&] {
        std::vector<std::uint32_t> order;
        for (const auto& [id, rate] : rates) order.push_back(id);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return rates[a] > rates[b]; });
        return order[static_cast<std::size_t>(last)];
    }();
    key(plat::VK_DOWN);
    EXPECT_EQ(grid()->GetFocusCell().row, last + 1);
    EXPECT_EQ(list_->GetCurrentCommodity(), below);
    push();
    EXPECT_EQ(grid()->GetFocusCell().row, last + 1) << "the moved-to row keeps the focus after the next push";
}

TEST_F(QuoteList, GroupRowsAreReorderedByKeysAndDrags) {
    struct Case {
        const char* what;
        unsigned direction;
        std::function<void(ListFixture&)> act;
        int type;           // -1: nothing sent
        unsigned position;
    } cases[] = {
        {"drag 2 onto 5, ascending", 1,
         [](ListFixture& f) {
             const auto from = plat::pointToLParam(f.centre(2, 4)), to = plat::pointToLParam(f.centre(5, 4));
             f.grid()->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, from);
             f.grid()->dispatch(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, to);
             f.grid()->dispatch(plat::WM_LBUTTONUP, 0, to);
         },
         3, 4},
        {"drag 2 onto 5, descending", 0,
         [](ListFixture& f) {
             const auto from = plat::pointToLParam(f.centre(2, 4)), to = plat::pointToLParam(f.centre(5, 4));
             f.grid()->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, from);
             f.grid()->dispatch(plat::WM_LBUTTONUP, 0, to);
         },
         3, 5},
        {"Shift+Down on 3, descending", 0, [](ListFixture& f) { f.click(3, 4), f.key(plat::VK_DOWN); }, 3, 6},
        {"Shift+Down on the last row", 1, [](ListFixture& f) { f.click(10, 4), f.key(plat::VK_DOWN); }, -1, 0},
        {"Shift+Up on the first row", 1, [](ListFixture& f) { f.click(1, 4), f.key(plat::VK_UP); }, -1, 0},
    };
    struct ShiftHeld {
        std::function<bool(int)> saved = CQuotationBase::KeyState();
        ShiftHeld() { CQuotationBase::KeyState() = [](int vk) { return vk == plat::VK_SHIFT; }; }
        ~ShiftHeld() { CQuotationBase::KeyState() = saved; }
    } shift;
    for (const Case& c : cases) {
        if (c.direction == 0) {
            // The group shown in descending user order, as a list closed so left it.
            CQuotationCondition descending;
            descending.m_nBlockID = kSelfBlockFirst;
            descending.m_nSortTitle = static_cast<eTitleID_T>(4096);
            descending.m_nDirection = 0;
            CQuoteStatusMgr::Instance().SaveListState(descending, 1);
        }
        ASSERT_TRUE(open(kSelfBlockFirst, 600));
        ASSERT_EQ(list_->GetCondition().m_nDirection, c.direction) << c.what;
        api_.modifies.clear();
        host_->got.clear();
        c.act(*this);
        if (c.type < 0) {
            EXPECT_TRUE(api_.modifies.empty()) << c.what;
            EXPECT_TRUE(posted(UM_SELFBLOCKCHANGED).empty()) << c.what;
        } else {
            ASSERT_EQ(api_.modifies.size(), 1u) << c.what;
            EXPECT_EQ(api_.modifies[0].type, c.type) << c.what;
            EXPECT_EQ(api_.modifies[0].position, c.position) << c.what;
            EXPECT_EQ(api_.modifies[0].block, kSelfBlockFirst) << c.what;
            const auto changed = posted(UM_SELFBLOCKCHANGED);
            ASSERT_EQ(changed.size(), 1u) << c.what;
            EXPECT_EQ(changed[0].wparam, kSelfBlockFirst) << c.what;
        }
        list_.reset();
        host_.reset();
        CQuoteStatusMgr::Instance().Clear();
    }
}

TEST_F(QuoteList, MenuAndDeleteKeyEditTheGroupShown) {
    api_.members[kSelfBlockFirst] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009};
    api_.members[kSelfBlockFirst + 1] = {1002};
    api_.commodities[1002].type = 4;
    api_.commodities[1003].type = 1;
    // The group's page is its members as they are now, in user order.
    api_.page = [&](const test::SortRequest& r) {
        const std::vector<std::uint32_t>& all = api_.members[r.block];
        const std::size_t first = std::min<std::size_t>(r.start, all.size());
        const std::size_t last = std::min<std::size_t>(first + static_cast<std::size_t>(std::max(r.rows, 0)), all.size());
        return test::makePageOf(r.titles, std::vector<std::uint32_t>(all.begin() + first, all.begin() + last), r.start);
    };
    ASSERT_TRUE(open(kSelfBlockFirst, 600));
    std::vector<plat::Menu> menus;
    int answer = ID_DEL_SELFBLOCK_FIRST;  // delete from the group shown
    plat::setMenuAnswerer([&](const plat::Menu& m, plat::Point) {
        menus.push_back(m);
        return answer;
    });
    const std::wstring third = grid()->GetItemText(4, 1);
    grid()->dispatch(plat::WM_RBUTTONUP, 0, plat::pointToLParam(centre(3, 4)));
    ASSERT_EQ(menus.size(), 1u);
    const plat::Menu& menu = menus[0];
    const auto* add = menu.items()[2].submenu.get();
    const auto* del = menu.items()[3].submenu.get();
    ASSERT_TRUE(add && del);
    ASSERT_EQ(add->items().size(), 3u);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(add->items()[static_cast<std::size_t>(g)].id, ID_ADD_SELFBLOCK_FIRST + g);
        EXPECT_EQ(del->items()[static_cast<std::size_t>(g)].id, ID_DEL_SELFBLOCK_FIRST + g);
        const bool member = g < 2;
        EXPECT_EQ((add->items()[static_cast<std::size_t>(g)].flags & plat::MF_GRAYED) != 0, member);
        EXPECT_EQ((del->items()[static_cast<std::size_t>(g)].flags & plat::MF_GRAYED) != 0, !member);
    }
    EXPECT_TRUE(menu.find(ID_COMPANY_INFO)->flags & plat::MF_GRAYED) << "type 4 has no company information";
    ASSERT_EQ(api_.modifies.size(), 1u);
    EXPECT_EQ(api_.modifies[0].type, 1);
    EXPECT_EQ(api_.modifies[0].ids, (std::vector<std::uint32_t>{1002}));
    EXPECT_EQ(grid()->GetRowCount(), 10) << "the row goes at once";
    EXPECT_EQ(posted(UM_SELFBLOCKCHANGED).size(), 1u);

    answer = ID_COMPANY_INFO;
    api_.commodities[1002].type = 1;
    grid()->dispatch(plat::WM_RBUTTONUP, 0, plat::pointToLParam(centre(3, 4)));
    EXPECT_FALSE(menus.back().find(ID_COMPANY_INFO)->flags & plat::MF_GRAYED) << "type 1 has it";
    const auto keys = posted(plat::WM_KEYUP);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wparam, VK_F10_KEY);

    // A refused edit changes nothing.
    answer = ID_ADD_SELFBLOCK_FIRST + 2;
    api_.modifyResult = MODIFY_RESULT_BLOCK_FULL;
    grid()->dispatch(plat::WM_RBUTTONUP, 0, plat::pointToLParam(centre(3, 4)));
    EXPECT_TRUE(posted(UM_SELFBLOCKCHANGED).empty());
    EXPECT_EQ(list_->AddToSelfblock(1003, kSelfBlockFirst + 2), 0u);
    api_.modifyResult = MODIFY_RESULT_OK;
    EXPECT_EQ(list_->AddToSelfblock(1003, kSelfBlockFirst + 2), kSelfBlockFirst + 2);
    EXPECT_EQ(list_->AddToSelfblock(1003, kBlock), 0u) << "only custom-stock groups";
    plat::setMenuAnswerer(nullptr);

    // The Delete key.
    click(2, 4);
    api_.modifies.clear();
    key(plat::VK_DELETE);
    ASSERT_EQ(api_.modifies.size(), 1u);
    EXPECT_EQ(api_.modifies[0].type, 1);
    EXPECT_EQ(grid()->GetRowCount(), 9);
    EXPECT_EQ(grid()->GetFocusCell().row, 2);
}

TEST_F(QuoteList, OpeningAndLinkage) {
    ASSERT_TRUE(open(kBlock));
    struct Linked : QvContent {
        explicit Linked(int type) { contentType = type; }
        void RecvLinkInfo(const link_message_info& info) override { got.push_back(info); }
        std::vector<link_message_info> got;
    } chart(5), other(0);
    list_->AddLinkInfo(std::vector<QvContent*>{&chart, &other});
    stBlock indexed;
    indexed.id = 0xFFFC0222;
    indexed.index_id = 1004;
    api_.blocks[indexed.id] = indexed;

    click(5, 4);
    EXPECT_EQ(list_->get_goods_info().goods_id, 1004u) << "the selection is the content's commodity";
    EXPECT_TRUE(chart.got.empty()) << "Emit off tells nobody";

    list_->SetEmitLinkage(true);
    list_->SetModifyShareRegion(true);
    click(5, 4);
    ASSERT_EQ(chart.got.size(), 1u);
    EXPECT_EQ(chart.got[0].goods_id, 1004u);
    EXPECT_EQ(chart.got[0].block_id, kBlock);
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(other.got[0].goods_id, 0u);
    EXPECT_EQ(other.got[0].block_id, indexed.id) << "a list hears the block the commodity is the index of";
    EXPECT_EQ(QvContent::GetShare().goods_id, 1004u);

    grid()->dispatch(plat::WM_LBUTTONDBLCLK, 0, plat::pointToLParam(centre(6, 4)));
    auto opened = posted(UM_OPENSTOCK);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].wparam, 1005u);
    EXPECT_EQ(static_cast<std::uint32_t>(opened[0].lparam), kBlock);
    key(plat::VK_RETURN);
    opened = posted(UM_OPENSTOCK);
    ASSERT_EQ(opened.size(), 1u);

    // The grid tells the view that it got the focus; the page hears it.
    grid()->dispatch(plat::WM_SETFOCUS);
    const auto focus = posted(QV_3WSETFOCUS);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].lparam, reinterpret_cast<plat::LParam>(static_cast<QvContent*>(list_.get())));
}

TEST_F(QuoteList, BorderFlagGoesThroughTheLayout) {
    ASSERT_TRUE(open(kBlock));
    const std::string file = (home_->root() / "layout.xml").string();
    list_->set_border(true);
    {
        QvSerialize out(file, 1);
        QvSerializeWrapper root(out, "Root", 0);
        QvSerializeWrapper node(out, "Node", 1);
        list_->Serialize(out);
    }
    CQuotation loaded;
    {
        QvSerialize in(file, 0);
        QvSerializeWrapper root(in, "Root", 0);
        QvSerializeWrapper node(in, "Node", 1);
        ASSERT_TRUE(node.IsOK());
        loaded.Serialize(in);
    }
    EXPECT_TRUE(loaded.get_border());
    const int lookups = CQuotationBase::ColorTableLookups();
    CQuotation another;
    EXPECT_EQ(CQuotationBase::ColorTableLookups(), lookups) << "the colour table is read once per process";
    EXPECT_EQ(lookups, 1);
}

}  // namespace
