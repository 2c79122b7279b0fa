// The status bar's news line: the headline fragment read anchor by anchor,
// the worker that fetches it and stops at once, and the line in the main
// frame's status bar showing, rotating and opening the headlines of the
// local news server.

#include "news/status_news.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "news/news_fetcher.h"
#include "news/news_fragment.h"
#include "newsbox_fixture.h"
#include "panel_codes.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/image.h"

namespace {

using newsbox::NewsLink;

// parseNewsAnchors takes the fragment as GBK bytes, so the UTF-8 literals of these tests pass
// through wide text first.
std::string newsGbk(const std::string& utf8) { return plat::text::toGbk(plat::text::fromUtf8(utf8)); }

TEST(NewsFragment, ReadsCompleteAnchorsAndDropsBrokenOnesWithoutShiftingTheRest) {
    struct Row {
        const char* name;
        std::string fragment;
        std::vector<NewsLink> expected;
    };
    const std::vector<Row> rows = {
        {"both quotation styles, CR LF", "<a href='http://a/1'>甲</a>\r\n<a href=\"http://a/2\">乙</a>\r\n",
         {{L"http://a/1", L"甲"}, {L"http://a/2", L"乙"}}},
        {"&amp; becomes &", "<a href='http://a/?x=1&amp;y=2'>A&amp;B</a>", {{L"http://a/?x=1&y=2", L"A&B"}}},
        {"a line without its closing tag is dropped, the next still pairs",
         "<a href='http://a/1'>断开\n<a href='http://a/2'>完整</a>\n", {{L"http://a/2", L"完整"}}},
        {"an anchor whose title runs into the next anchor is dropped",
         "<a href='http://a/1'>一 <a href='http://a/2'>二</a>", {{L"http://a/2", L"二"}}},
        {"text outside anchors and empty titles are ignored",
         "头条\n<a href='http://a/1'></a>\n<a href='http://a/2'>二</a> 尾巴\n", {{L"http://a/2", L"二"}}},
        {"unclosed quote and missing bracket", "<a href='http://a/1>x</a>\n<a href=http://a/2>y</a>\n<a href='u'>z</a>",
         {{L"u", L"z"}}},
        {"empty", "", {}},
    };
    // EXPECT rather than ASSERT, so a failing row does not hide the ones after it; the row's name
    // tells which one failed.
    for (const Row& row : rows) EXPECT_EQ(newsbox::parseNewsAnchors(newsGbk(row.fragment)), row.expected) << row.name;
}

// Links are dealt out by position: 1 to 3, 4 to 6 and 7 to 9. Eleven are two more than the groups
// hold, and the sizes of three show that 10 and 11 are left out.
TEST(NewsFragment, GroupsTakeThreeLinksEachWithTheirPrefixes) {
    std::vector<NewsLink> links;
    for (int i = 1; i <= 11; ++i) links.push_back({L"http://n/" + std::to_wstring(i), L"t" + std::to_wstring(i)});
    const newsbox::NewsGroups groups = newsbox::groupNewsLinks(links);
    ASSERT_EQ(groups[0].size(), 3u);
    ASSERT_EQ(groups[1].size(), 3u);
    ASSERT_EQ(groups[2].size(), 3u);
    EXPECT_EQ(groups[0][0].title, L"【微博】t1");
    EXPECT_EQ(groups[1][0], (NewsLink{L"http://n/4", L"【财经要闻】t4"}));
    EXPECT_EQ(groups[2][2], (NewsLink{L"http://n/9", L"t9"}));

    // With five links the first group is full, the second gets only 4 and 5, and the third stays
    // empty instead of borrowing from the others.
    links.resize(5);
    const newsbox::NewsGroups shortGroups = newsbox::groupNewsLinks(links);
    EXPECT_EQ(shortGroups[1].size(), 2u);
    EXPECT_TRUE(shortGroups[2].empty());
}

TEST(NewsFragment, OnlyWebAddressesOpen) {
    // The scheme is compared without regard to case, and an address that has none, relative or
    // empty, is refused like a foreign scheme.
    const std::pair<const wchar_t*, bool> rows[] = {
        {L"http://news/a", true}, {L"HTTPS://news/a", true}, {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false}, {L"/relative/page.html", false}, {L"", false}};
    for (const auto& [url, web] : rows) EXPECT_EQ(newsbox::isNewsWebAddress(url), web) << plat::text::toUtf8(url);
}

// gtest makes a new fixture object for each test, so the server, the clock and the recorded pages
// are not shared between tests.
class StatusNewsTest : public ::testing::Test {
protected:
    // home_ is built before SetUp runs, so the server has already tried to start; a failed
    // assertion here skips the test's body.
    void SetUp() override { ASSERT_TRUE(home_.started()); }
    // The frame's news line once it shows the first fetch's headlines.
    QvStatusNews* openNewsLine() {
        // Returns null when the status bar has no news line or no headlines come within 20
        // seconds, so callers must assert on the result. The frame owns the returned content.
        home_.openFrame();
        QvStatusNews* news = home_.statusContent<QvStatusNews>();
        if (!news) return nullptr;
        // The wait pumps messages instead of sleeping, because the fetch starts only after the
        // first board is painted on this thread.
        if (!testkit::pumpUntil([&] { return news->ShownTitles().has_value(); }, std::chrono::seconds(20))) return nullptr;
        return news;
    }
    // A click in the middle of a box of the status bar's window.
    void click(const plat::Rect& box) {
        // The press and release go to the bar's window, not straight to the content, so they are
        // routed as a real click is. A box from x 100 to 300 is clicked at x 200.
        plat::Window* bar = home_.frame()->GetStatusBar();
        const plat::LParam at = plat::pointToLParam({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
        bar->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        bar->dispatch(plat::WM_LBUTTONUP, 0, at);
    }
    // The index counts from 0 while the titles count from 1, so index 3 is title 4.
    std::wstring title(int index, const std::wstring& prefix) const {
        return prefix + plat::text::fromUtf8(testkit::StatusNewsRoutes::editionTitles(0)[static_cast<std::size_t>(index)]);
    }

    newsbox_test::NewsboxHome home_;
};

TEST_F(StatusNewsTest, ShowsTwoHeadlinesRotatesEverySixSecondsAndOpensTheClickedOne) {
    QvStatusNews* news = openNewsLine();
    ASSERT_NE(news, nullptr) << "the news line did not show the server's headlines";
    // The period arrives through the ticker's start, so this also shows that the line uses the
    // fixture's clock and not a real timer.
    EXPECT_EQ(home_.clock().period, QvStatusNews::kRotatePeriodMs);
    // Titles 4 and 7 first, then 5 and 8, 6 and 9, and 4 and 7 again.
    const std::vector<std::pair<int, int>> cycle = {{3, 6}, {4, 7}, {5, 8}, {3, 6}};
    // Four steps over three indexes: the last one checks the wrap back to 0, and its own tick then
    // leaves the line at index 1.
    for (std::size_t step = 0; step < cycle.size(); ++step) {
        EXPECT_EQ(news->ShownTitles()->first, title(cycle[step].first, L"【财经要闻】")) << step;
        EXPECT_EQ(news->ShownTitles()->second, title(cycle[step].second, L"")) << step;
        // At 5999 ms no tick has run; the single millisecond added below completes the 6000 and
        // rotates the line.
        home_.clock().advance(QvStatusNews::kRotatePeriodMs - 1);
        EXPECT_EQ(news->ShownTitles()->first, title(cycle[step].first, L"【财经要闻】")) << "rotated early " << step;
        home_.clock().advance(1);
    }

    // The line is at index 1 now (titles 5 and 8): the right one opens.
    home_.webDialogs.clear();
    WINDOWS_MSG over;
    over.x = news->RightBox().left + 4;
    over.y = news->RightBox().top + 4;
    // The content is called directly here because its return value is the check: 0 when it takes
    // the move, -1 when it does not.
    EXPECT_EQ(news->DealStandardMessage(UM_MOUSEMOVE, over), 0) << "the hand shows over a headline";
    click(news->RightBox());
    // The click only posts the request to open the page, so nothing is recorded until messages are
    // pumped.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !home_.webDialogs.empty(); }));
    EXPECT_EQ(home_.webDialogs[0].first, L"财经");
    // Title 8 is the third group's entry at index 1: 2 * 3 + 1 = 7 counted from 0. The word 财经
    // reaches the hook apart from the address.
    const std::string expected = home_.server().baseUrl() + "/news/0/8.html?from=scroll&n=8";
    EXPECT_EQ(plat::text::toUtf8(home_.webDialogs[0].second), expected);
    WINDOWS_MSG outside;
    outside.x = news->get_Rect().right + 50;
    outside.y = news->RightBox().top + 2;
    EXPECT_EQ(news->DealStandardMessage(UM_LBUTTONUP, outside), -1);

    // The line in the status bar, its pane and a margin around it.
    const plat::Image shot = home_.frame()->GetStatusBar()->grab();
    const plat::Rect line = news->get_Rect();
    // The picture is saved for looking at; no check depends on it.
    shot.copy(plat::Rect{0, 0, line.right + 16, line.bottom + 4}).save(MAINPANELS_SHOT_DIR "news_line.png");
}

TEST_F(StatusNewsTest, AHeadlineThatIsNoWebAddressShowsButDoesNotOpen) {
    // Link 4 is the first of the second group, so the file address lands in the left box at index
    // 0, and link 7 in the right one.
    std::string fragment;
    for (int i = 1; i <= 9; ++i)
        fragment += "<a href='" + std::string(i == 4 ? "file:///etc/passwd" : "http://news.example/" + std::to_string(i)) +
                    "'>标题" + std::to_string(i) + "</a>\n";
    // Must come before the frame is opened: openNewsLine returns as soon as the first fetch's
    // headlines show.
    home_.routes().setFragment(newsGbk(fragment));
    QvStatusNews* news = openNewsLine();
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->ShownTitles()->first, L"【财经要闻】标题4");
    WINDOWS_MSG over;
    over.x = news->LeftBox().left + 5;
    over.y = news->LeftBox().top + 3;
    EXPECT_EQ(news->DealStandardMessage(UM_MOUSEMOVE, over), -1) << "no hand over a headline that does not open";
    click(news->LeftBox());
    // The right headline opens; the left one's click came first and posted nothing.
    click(news->RightBox());
    ASSERT_TRUE(testkit::pumpUntil([&] { return !home_.webDialogs.empty(); }));
    // Posted messages are handled in order, so a page from the left click would have been recorded
    // ahead of this one.
    ASSERT_EQ(home_.webDialogs.size(), 1u);
    EXPECT_EQ(home_.webDialogs[0].second, L"http://news.example/7");
}

TEST_F(StatusNewsTest, ShortGroupsShowNothingAndNewsArrivingLaterKeepsTheIndex) {
    // No wait for the server's headlines here: the test hands in its own groups through SetNews.
    home_.openFrame();
    QvStatusNews* news = home_.statusContent<QvStatusNews>();
    ASSERT_NE(news, nullptr);
    // Five links: groups of three, two and none.
    std::vector<NewsLink> five;
    for (int i = 1; i <= 5; ++i) five.push_back({L"http://n/" + std::to_wstring(i), L"t" + std::to_wstring(i)});
    news->SetNews(newsbox::groupNewsLinks(five));
    // Index 0 exists in the first two groups but not in the empty third, and a pair is shown only
    // when all three have it.
    EXPECT_FALSE(news->ShownTitles().has_value());
    WINDOWS_MSG m;
    m.x = news->LeftBox().left + 2;
    m.y = news->LeftBox().top + 2;
    EXPECT_EQ(news->DealStandardMessage(UM_LBUTTONUP, m), -1);
    // A tick while the third group is empty must pass without harm and still bring up no pair.
    home_.clock().advance(QvStatusNews::kRotatePeriodMs);
    EXPECT_FALSE(news->ShownTitles().has_value());
}

TEST(NewsFetcher, DeliversTheServersFragmentAndStopsAtOnceWhileATransferHangs) {
    testkit::HttpServer server;
    testkit::StatusNewsRoutes routes;
    routes.addRoutes(server);
    ASSERT_TRUE(server.start());

    // The callback runs on the worker's thread, hence the lock. Both variables are declared
    // outside the fetcher's scope so that they outlive it.
    std::mutex lock;
    std::vector<newsbox::NewsGroups> delivered;
    {
        newsbox::NewsFetcher fetcher(server.baseUrl() + testkit::StatusNewsRoutes::kScroll, [&](newsbox::NewsGroups g) {
            std::lock_guard<std::mutex> guard(lock);
            delivered.push_back(std::move(g));
        });
        ASSERT_TRUE(testkit::waitFor([&] { return fetcher.passes() >= 1; }, std::chrono::seconds(20)));
        // Waiting for the next period, it ends at once.
    }
    // The fetcher is gone by now, so the list is read without the lock. One entry means one pass:
    // no second fetch ran before the end.
    ASSERT_EQ(delivered.size(), 1u);
    // The third group starts at link 7, index 6 counted from 0, and its titles carry no prefix.
    EXPECT_EQ(delivered[0][2][0].title, plat::text::fromUtf8(testkit::StatusNewsRoutes::editionTitles(0)[6]));

    // A server that does not answer: the worker ends long before the
    // transfer's 20-second time-out and the stalled answer's 30 seconds.
    auto hanging = std::make_unique<newsbox::NewsFetcher>(server.baseUrl() + testkit::StatusNewsRoutes::kStall,
                                                          [](newsbox::NewsGroups) {});
    // Without this wait the fetcher could be destroyed before its request was sent, and the test
    // would not cover a hanging transfer.
    ASSERT_TRUE(testkit::waitFor([&] { return routes.stallRequested(); }, std::chrono::seconds(20)));
    const auto before = std::chrono::steady_clock::now();
    hanging.reset();
    // Ten seconds is below both time-outs, so passing means the transfer was broken off and did
    // not simply run out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    routes.release();
    server.stop();
}

}  // namespace
