// The status-bar quote strip over a recording data API: where its cells
// go, how a change shows, what it asks of the data service and how it
// follows arrivals and the pointer.

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "minute_thumbnail_dlg.h"
#include "panel_codes.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "quotestrip/quote_status.h"
#include "quotestrip/quote_status_item.h"
#include "quotestrip/quote_strip_data_api.h"
#include "quotestrip/quote_strip_layout.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/recording_window.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

// Each row gives the inputs and the expected number of cells and share. The share is a whole
// division, so pixels can stay unused at the right: 750 / 4 = 187 leaves 2.
TEST(QuotestripLayout, ItemsShareTheWidthOrTheFirstThatFitDo) {
    struct Row {
        std::size_t items;
        int itemWidth;
        int width;
        int shown;
        int share;
    } rows[] = {
        {5, 150, 600, 3, 200},  // 750 > 600: 5 - (150 / 150 + 1) = 3 cells
        {5, 150, 601, 4, 150},  // 5 - (149 / 150 + 1) = 4 cells
        {5, 150, 900, 5, 180},  // all fit: even shares
        {5, 150, 750, 4, 187},  // exactly the need is not "fits"
        {2, 500, 300, 1, 300},  // not even one fits: the first takes it all
        {3, 0, 300, 3, 100},    // no measured width: even shares
        {4, 150, 0, 0, 0},      // no room: nothing shown
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.items << " x " << r.itemWidth << " in " << r.width);
        // The strip starts at x 10 and y 2, so a layout that counted from 0 instead of from the
        // strip's corner would fail.
        const plat::Rect strip{10, 2, 10 + r.width, 27};
        const auto cells = QuoteStripCellRects(r.items, r.itemWidth, strip);
        ASSERT_EQ(cells.size(), r.items);
        for (int k = 0; k < static_cast<int>(r.items); ++k) {
            if (k >= r.shown) {
                EXPECT_TRUE(cells[k].isEmpty()) << k;
                continue;
            }
            // Row one, second cell: x = 10 + 200 = 210, so the cell runs from 211 to 402 (210 +
            // 200 - 8).
            const int x = strip.left + k * r.share;
            EXPECT_EQ(cells[k], (plat::Rect{x + 1, 2, x + r.share - 8, 27})) << k;
        }
    }
    EXPECT_TRUE(QuoteStripCellRects(0, 150, plat::Rect{0, 0, 600, 20}).empty());
}

// Covers the three directions (0 unchanged, 1 fall, 2 rise) and a fall whose text is empty, which
// must come through the dropping of the sign unharmed.
TEST(QuotestripLayout, ChangeShowsItsDirection) {
    struct Row {
        int direction;
        const wchar_t* text;
        const wchar_t* shown;
        const wchar_t* colour;
        int arrow;
        int offset;
    } rows[] = {
        {1, L"-0.35", L"0.35", L"XiaDieYanSe", 1, 12},  // the green arrow says the minus
        {2, L"0.42", L"0.42", L"ShangZhangYanSe", 2, 12},
        {0, L"0.00", L"0.00", L"PingPanYanSe", 0, 4},
        {1, L"", L"", L"XiaDieYanSe", 1, 12},  // nothing to drop
    };
    for (const Row& r : rows) {
        stTitleFetchData change;
        change.direction = r.direction;
        change.text = r.text;
        const QuoteStripChangeLook look = QuoteStripLookOfChange(change);
        EXPECT_EQ(look.text, r.shown) << r.text;
        EXPECT_EQ(look.colorKey, r.colour) << r.text;
        EXPECT_EQ(look.arrow, r.arrow) << r.text;
        EXPECT_EQ(look.offset, r.offset) << r.text;
    }
}

// The data service as the strip sees it: a group's members, answers to the
// quote fetches and the two arrival signals.
struct QuotestripRecordingApi {
    using Signal = boost::signals2::signal<DataArrivalSignature>;
    // One quote fetch as the strip asked for it, with each title reduced to its id.
    struct Fetch {
        std::vector<std::uint32_t> titles;
        std::vector<std::uint32_t> ids;
        bool refresh;
    };
    // Handed out as the same shared vector at every ask, so a test that pushes to it also changes
    // what the strip was given. Null plays a group the data service cannot answer for.
    std::shared_ptr<std::vector<std::uint32_t>> members;
    std::vector<std::vector<std::uint32_t>> blockAsks;
    std::vector<Fetch> fetches;
    // What every fetch returns until a test replaces it; null, as at the start, is a fetch that
    // gives nothing.
    std::shared_ptr<stQuoteListFetchData> answer;
    std::vector<std::uint32_t> addRefs;
    std::vector<std::uint32_t> releases;
    // Pull and push registrations land in this one list, so a strip that connects both leaves two
    // entries.
    std::vector<eDataType_T> registered;
    Signal pull;
    Signal push;
    boost::signals2::signal<EventNoticeSignature> notices;

    // The entries capture this, so the recorder has to outlive the time its table is installed;
    // the fixture's TearDown puts the default table back before the recorder goes.
    QuoteStripDataApi table() {
        QuoteStripDataApi api;
        api.fetchBlockCommodity = [this](std::vector<std::uint32_t> blocks) {
            blockAsks.push_back(blocks);
            return members;
        };
        api.fetchTitleListData = [this](std::vector<stTitleDesc> titles, std::vector<std::uint32_t> ids, bool refresh) {
            Fetch f{{}, ids, refresh};
            // The strip has to ask for its titles with format 0; a different one fails the test
            // that caused the fetch.
            for (const stTitleDesc& t : titles) {
                EXPECT_EQ(t.format, 0u);
                f.titles.push_back(t.id);
            }
            fetches.push_back(f);
            return answer;
        };
        api.attendAddRef = [this](std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
            EXPECT_EQ(type, DATATYPE_QUOTE);
            EXPECT_EQ(period, PERIOD_NONE);
            addRefs.push_back(id);
        };
        api.attendRelease = [this](std::uint32_t id, eDataType_T, eTimePeriod_T) { releases.push_back(id); };
        // Connects to a real signal and returns its connection, so a test can fire arrivals at the
        // strip and count the slots still connected after its end.
        api.pullRegister = [this](eDataType_T type, const DataArrivalSlot& slot) {
            registered.push_back(type);
            return pull.connect(slot);
        };
        api.pushRegister = [this](eDataType_T type, const DataArrivalSlot& slot) {
            registered.push_back(type);
            return push.connect(slot);
        };
        api.eventNoticeRegister = [this](const EventNoticeSlot& slot) { return notices.connect(slot); };
        return api;
    }
};

// Builds a fetch answer from rows of (text, direction) pairs. Rows go in the order of the
// commodities asked for and the pairs in the order of the titles: name, price, change. An answer
// may hold fewer rows than there were commodities, which several tests use.
std::shared_ptr<stQuoteListFetchData> quotestripAnswer(const std::vector<std::vector<std::pair<const wchar_t*, int>>>& rows) {
    auto answer = std::make_shared<stQuoteListFetchData>();
    for (const auto& row : rows) {
        auto cells = std::make_shared<std::vector<stTitleFetchData>>();
        for (const auto& [text, direction] : row) {
            stTitleFetchData cell;
            cell.text = text;
            cell.direction = direction;
            cells->push_back(cell);
        }
        answer->rows.push_back(cells);
    }
    answer->count = static_cast<std::uint32_t>(answer->rows.size());
    return answer;
}

// Gives each test a host window, a home folder with the pictures and scripts, and the recording
// API with the group 11, 12, 13. The strip itself is not made until a test calls open(), so a test
// can first change members and answer, which creation already reads.
class QuotestripContentTest : public ::testing::Test {
protected:
    // The thumbnail's chart computes formulas: offline, from the built ones.
    static void SetUpTestSuite() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string()));
    }
    // The data API is set for the whole process, so the default goes back for the suites that
    // follow.
    static void TearDownTestSuite() { quantcore::data::setDataApi(quantcore::data::feedportDataApi()); }
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        // With an error code the copies report a failure instead of throwing, and it is not looked
        // at, so a missing file does not stop the set-up here.
        std::error_code ec;
        const fs::path sys = testkit::testFolders().testBin / "sys";
        fs::copy(sys / "pic", home_->root() / "sys" / "pic", fs::copy_options::recursive, ec);
        fs::copy_file(sys / "Handle.cur", home_->root() / "sys" / "Handle.cur", ec);
        fs::copy(sys / "scripts", home_->root() / "sys" / "scripts", fs::copy_options::recursive, ec);
        // The thumbnail asks nothing of a data service here.
        setChartDataApi(ChartDataApi{});
        api_.members = std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{11, 12, 13});
        // Has to be in place before open(), because the strip reads its group and registers its
        // slots while it is created.
        setQuoteStripDataApi(api_.table());
        ASSERT_TRUE(host_.open());
        // Away from the screen's origin, so client and screen coordinates differ and a thumbnail
        // placed with the wrong kind shows up.
        host_.move(plat::Rect::fromSize(100, 500, 900, 40));
    }
    void TearDown() override {
        // The strip goes first: its end releases its commodities through the installed table, and
        // a table may be changed only while no strip exists. A test that has already reset it
        // leaves nothing to do here.
        strip_.reset();
        setQuoteStripDataApi(feedportQuoteStripDataApi());
        setChartDataApi(feedportChartDataApi());
        // Whatever reached the data service here leaves no service behind
        // for the next test to meet.
        testkit::endFeedhostService();
        home_.reset();
    }
    // Creates the strip before giving it a rectangle. The returned pointer is owned by strip_ and
    // ends with it.
    CQvQuote_Status* open(plat::Rect r = plat::Rect{0, 0, 900, 30}) {
        strip_ = std::make_unique<CQvQuote_Status>();
        strip_->Create(&host_);
        strip_->SetRect(r);
        return strip_.get();
    }
    // at() throws for a title the item lacks, where operator[] would add an empty cell and hide
    // the mistake.
    std::wstring text(std::size_t item, int title) const { return strip_->Items()[item]->cells.at(title).text; }
    // A mouse message at a point in the host's client coordinates, the same ones the item cells
    // use.
    static WINDOWS_MSG at(int x, int y) {
        WINDOWS_MSG m;
        m.x = x;
        m.y = y;
        return m;
    }

    std::unique_ptr<testkit::UiHome> home_;
    QuotestripRecordingApi api_;
    testkit::RecordingMainWindow host_;
    std::unique_ptr<CQvQuote_Status> strip_;
};

TEST_F(QuotestripContentTest, ReadsTheFirstGroupOnceAndFetchesItsQuotes) {
    // Two rows for three commodities: the second has an empty price, and the third commodity gets
    // no row at all.
    api_.answer = quotestripAnswer({{{L"浦发银行", 0}, {L"10.52", 2}, {L"0.12", 2}},
                                    {{L"招商银行", 0}, {L"", 1}, {L"-0.30", 1}}});
    open();
    EXPECT_EQ(api_.registered, (std::vector<eDataType_T>{DATATYPE_QUOTE, DATATYPE_QUOTE}));
    EXPECT_EQ(api_.blockAsks, (std::vector<std::vector<std::uint32_t>>{{0xFFFD0001u}}));
    EXPECT_EQ(api_.addRefs, (std::vector<std::uint32_t>{11, 12, 13}));
    ASSERT_EQ(api_.fetches.size(), 1u);
    EXPECT_EQ(api_.fetches[0].titles, (std::vector<std::uint32_t>{8, 39, 90}));
    EXPECT_EQ(api_.fetches[0].ids, (std::vector<std::uint32_t>{11, 12, 13}));
    // The first fetch goes without refresh; the one that follows an arrival message sets it.
    EXPECT_FALSE(api_.fetches[0].refresh);
    ASSERT_EQ(strip_->Items().size(), 3u);
    EXPECT_EQ(text(0, 8), L"浦发银行");
    EXPECT_EQ(strip_->Items()[0]->cells.at(39).direction, 2);
    EXPECT_EQ(text(1, 39), L"--") << "an empty value shows as --";
    EXPECT_EQ(text(1, 90), L"-0.30");
    EXPECT_EQ(text(2, 8), L"上证指数") << "a commodity without a row keeps its starting cells";
    EXPECT_EQ(strip_->Items()[2]->cells.at(90).direction, 2);

    // A fetch that gives nothing leaves what is shown.
    api_.answer = nullptr;
    strip_->fetchgoodsdata({});
    EXPECT_EQ(text(0, 8), L"浦发银行");
    // Later members of the group do not reach the strip.
    api_.members->push_back(14);
    strip_->fetchgoodsdata({});
    EXPECT_EQ(api_.blockAsks.size(), 1u);
    // The new member went into the very vector the strip was handed, so 3 ids here also show that
    // the strip keeps its own copy.
    EXPECT_EQ(api_.fetches.back().ids.size(), 3u);

    strip_.reset();
    // The releases mirror the references added at creation, one for each commodity.
    EXPECT_EQ(api_.releases, (std::vector<std::uint32_t>{11, 12, 13}));
    EXPECT_EQ(api_.pull.num_slots(), 0u) << "the slots are gone with the strip";
    EXPECT_EQ(api_.push.num_slots(), 0u);
}

TEST_F(QuotestripContentTest, ArrivalsPostTheirMessageAndTheMessageFetchesAgain) {
    api_.answer = quotestripAnswer({{{L"浦发银行", 0}, {L"10.52", 2}, {L"0.12", 2}}});
    open();
    // Any quote arrival of the process, from the callback thread.
    std::thread([&] { api_.pull(std::vector<std::uint32_t>{77}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, 0); }).join();
    // Fired after the thread has been joined, so the pull's message is posted first and the order
    // checked below is fixed.
    api_.push(std::vector<std::uint32_t>{12}, DATATYPE_QUOTE, PERIOD_NONE, 0, 0, 0, 0, 0);
    // The slots only post, so the messages reach the host when the loop is pumped.
    ASSERT_TRUE(testkit::pumpUntil([&] { return host_.received(CQvQuote_Status::UM_STAQUOTEDATACOMING).size() == 2; }));
    const auto got = host_.received(CQvQuote_Status::UM_STAQUOTEDATACOMING);
    // wparam tells the kind of arrival, 0 for pull and 1 for push, and lparam carries the
    // commodity. 77 is not in the group, yet its arrival is posted too.
    EXPECT_EQ(got[0].wparam, 0u);
    EXPECT_EQ(got[0].lparam, 77);
    EXPECT_EQ(got[1].wparam, 1u);
    EXPECT_EQ(got[1].lparam, 12);

    api_.answer = quotestripAnswer({{{L"浦发银行", 0}, {L"10.60", 2}, {L"0.20", 2}}});
    // The test hands the message to the strip itself, as the host here just records what it
    // receives. The result is -1 although the strip acts on it.
    EXPECT_EQ(strip_->DealCustomizedMessage(CQvQuote_Status::UM_STAQUOTEDATACOMING, {0, 77}), -1);
    EXPECT_TRUE(api_.fetches.back().refresh);
    EXPECT_EQ(text(0, 39), L"10.60");
    EXPECT_EQ(strip_->DealCustomizedMessage(45426, {0, 0}), -1);
    // One fetch from open() and one from the message above.
    EXPECT_EQ(api_.fetches.size(), 2u) << "other messages fetch nothing";

    // A market's new trading day (its old quotes dropped) asks again at
    // once; other notices do not.
    std::thread([&] {
        api_.notices(static_cast<eEventNoticeType_T>(200), 1, nullptr, std::string(), 0);
        api_.notices(NOTICE_MARKET_NEWDAY, 1, nullptr, std::string(), 0);
    }).join();
    // The two data messages from before plus one for the new trading day.
    ASSERT_TRUE(testkit::pumpUntil([&] { return host_.received(CQvQuote_Status::UM_STAQUOTEDATACOMING).size() == 3; }));
    strip_.reset();
    EXPECT_EQ(api_.notices.num_slots(), 0u);
}

// The service answers with a null group, so there is nothing to subscribe, fetch or lay out, and
// pointer moves are left unhandled.
TEST_F(QuotestripContentTest, AnEmptyGroupShowsNothing) {
    api_.members = nullptr;
    open();
    EXPECT_TRUE(strip_->Items().empty());
    EXPECT_TRUE(api_.fetches.empty());
    EXPECT_TRUE(strip_->StripRect().isEmpty()) << "no layout without items";
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSEMOVE, at(20, 10)), -1);
}

TEST_F(QuotestripContentTest, AGroupEmptyAtCreationIsReadAgainAsQuotesArrive) {
    // The data service learns the user's groups after the strip is made.
    api_.members = nullptr;
    open(plat::Rect{0, 0, 900, 30});
    ASSERT_TRUE(strip_->Items().empty());
    api_.members = std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{11, 12});
    api_.answer = quotestripAnswer({{{L"浦发银行", 0}, {L"10.52", 2}, {L"0.12", 2}}});
    // Quotes keep arriving; the group is read again once the second is over.
    ASSERT_TRUE(testkit::pumpUntil([&] {
        // Sent again at each turn of the pump. The strip reads its group at most once a second, so
        // the early messages leave it empty and a later one fills it.
        strip_->DealCustomizedMessage(CQvQuote_Status::UM_STAQUOTEDATACOMING, {1, 77});
        return !strip_->Items().empty();
    }));
    // One read at creation and one that found the members; the messages in between did not ask.
    EXPECT_EQ(api_.blockAsks.size(), 2u);
    EXPECT_EQ(api_.addRefs, (std::vector<std::uint32_t>{11, 12}));
    EXPECT_EQ(text(0, 39), L"10.52");
    EXPECT_EQ(strip_->StripRect(), (plat::Rect{0, 0, 900, 30})) << "laid out in the rectangle given before";
    EXPECT_FALSE(strip_->Items()[0]->cell.isEmpty());
    // With members it reads its group no more.
    api_.members->push_back(13);
    strip_->DealCustomizedMessage(CQvQuote_Status::UM_STAQUOTEDATACOMING, {1, 77});
    EXPECT_EQ(api_.blockAsks.size(), 2u);
}

// Follows one pointer through the strip: onto a cell, across to another, beside its text, below
// the strip and off the bar. The steps build on one another, so their order matters.
TEST_F(QuotestripContentTest, RestingOnACellShowsTheThumbnailAboveIt) {
    open();
    ASSERT_EQ(strip_->Items().size(), 3u);
    const CQuoteStatusItem& first = *strip_->Items()[0];
    const CQuoteStatusItem& last = *strip_->Items()[2];
    // If the last cell is shown, all three are, and each has a share of 900 / 3 = 300: the first
    // cell runs from 1 to 292, the last from 601 to 892.
    ASSERT_FALSE(last.cell.isEmpty());
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSEMOVE, at(first.cell.left + 3, 10)), 0);
    EXPECT_TRUE(strip_->Captured());
    EXPECT_EQ(plat::Window::capture(), host_.handle());
    EXPECT_TRUE(first.hovered);
    EXPECT_EQ(strip_->HoveredCommodity(), 11u);
    CQvMinuteTimeThumbnailDlg* thumb = strip_->Thumbnail();
    ASSERT_NE(thumb, nullptr);
    const plat::Point cellCorner = host_.clientToScreen(plat::Point{first.cell.left, first.cell.top});
    // The thumbnail is placed as soon as the pointer enters: 10 pixels left of the cell's corner,
    // its bottom on the cell's top. It becomes visible later, when the hover timer has run.
    EXPECT_EQ(thumb->windowRect(), plat::Rect::fromSize(cellCorner.x - 10, cellCorner.y - CQvMinuteTimeThumbnailDlg::kHeight,
                                                         CQvMinuteTimeThumbnailDlg::kWidth, CQvMinuteTimeThumbnailDlg::kHeight));
    ASSERT_TRUE(testkit::pumpUntil([&] { return thumb->isVisible() && !strip_->HoverTimerRunning(); }))
        << "the thumbnail shows once the pointer rested";

    // Near the window's right edge the thumbnail stays inside it.
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSEMOVE, at(last.cell.left + 3, 10)), 0);
    EXPECT_EQ(strip_->HoveredCommodity(), 13u);
    EXPECT_EQ(thumb->windowRect().right, host_.windowRect().right);
    EXPECT_EQ(thumb->windowRect().bottom, host_.clientToScreen(plat::Point{0, last.cell.top}).y);

    // Beside the text, inside the cell, is not on the item.
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSEMOVE, at(last.cell.left + last.GetWidth() + 1, 10)), -1);
    EXPECT_FALSE(strip_->Captured());
    EXPECT_FALSE(thumb->isVisible());
    EXPECT_EQ(plat::Window::capture(), 0u);

    // The bottom 4 pixels of the strip count as outside it.
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSEMOVE, at(first.cell.left + 3, 10)), 0);
    // The strip is 30 high, so y 28 falls into the bottom band that begins at 26, although x is
    // still on the item.
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSEMOVE, at(first.cell.left + 3, 28)), -1);
    EXPECT_FALSE(strip_->Captured());
    EXPECT_FALSE(strip_->HoverTimerRunning());
    EXPECT_EQ(plat::Window::capture(), 0u);

    // Leaving the bar ends the hover and clears the hovered mark.
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSEMOVE, at(first.cell.left + 3, 10)), 0);
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSELEAVE, WINDOWS_MSG{}), -1);
    EXPECT_FALSE(strip_->Captured());
    EXPECT_FALSE(first.hovered);
    EXPECT_EQ(plat::Window::capture(), 0u);
    // A second leave finds no hover to end and must give the same answer.
    EXPECT_EQ(strip_->DealStandardMessage(UM_MOUSELEAVE, WINDOWS_MSG{}), -1);
}

}  // namespace
