// The K-line and time-share pair: the chart TYPE chooses, the tabs switching
// the chart and keeping commodity, rectangle and TYPE, the header band's
// name, link messages that change nothing, and a picture.
#include <memory>

#include <gtest/gtest.h>

#include "button_strip.h"
#include "composite_fixture.h"
#include "k_time_multi_content.h"
#include "theme.h"
#include "ui/image.h"

namespace {

using composite_test::BlockApi;
using composite_test::CompositePage;

// A linked pane that keeps what it was told.
struct PairLinkListener : QvContent {
    // Holds just the latest link message; a later one overwrites it.
    link_message_info got;
    void RecvLinkInfo(const link_message_info& info) override { got = info; }
};

// Both commodities get a name and minute data, so either chart kind can show either of them. The
// panel is dropped in TearDown, while the data API and the home folder still exist.
class PairContent : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // K-line charts write their commodity into the shared goods.
        QvContent::SetShare(QvShare{});
        composite_test::copy_SysData(home_.root());
        qvtheme::load(home_.root() / "sys" / "theme.ini");
        // Needed before any K-line chart is made; it loads the formula file once per process and
        // fails the test if nothing was loaded.
        composite_test::load_Formulas();
        api_.exchange(1, tstest::kDay);
        api_.commodity(1, 1, 1, u"浦发银行");
        api_.commodity(2, 1, 1, u"招商银行");
        // Five days of minutes, each day starting a little higher: from 1020 the days start at
        // 1020, 1030, 1040, 1050 and 1060. A commodity that is not served gets a null answer from
        // the minute request.
        api_.serve_Minutes(1, 1020);
        api_.serve_Minutes(2, 1530);
        ASSERT_TRUE(page_.open(1280, 760));
    }
    void TearDown() override { page_.panel.reset(); }
    // TYPE is written before Create so that the first chart already follows it. The pair is handed
    // to the panel and not deleted by the tests. It starts on commodity 1 of block 77, which the
    // later checks rely on.
    KTimeMultiContent* open(int type) {
        auto* pair = new KTimeMultiContent;
        pair->properties()->TYPE = type;
        EXPECT_TRUE(pair->Create(&page_));
        page_.panel->SetContent(pair);
        page_.panel->SetRect(page_.clientRect());
        pair->RecvLinkInfo({1, 77});
        return pair;
    }
    static int tab_Id(const KTimeMultiContent& pair, const wchar_t* caption) {
        for (const auto& e : pair.tabs()->entries())
            if (e.caption == caption) return e.id;
        return -1;
    }
    // Sends a press at the middle of the tab with that caption and returns the pair's answer. It
    // returns right after the press, so the loop does not go on over entries the switch may have
    // changed. -2 means no such tab, which keeps it apart from the -1 a handler can answer.
    static int click_Tab(KTimeMultiContent& pair, const wchar_t* caption) {
        for (const auto& e : pair.tabs()->entries())
            if (e.caption == caption) {
                WINDOWS_MSG m;
                m.x = (e.rect.left + e.rect.right) / 2;
                m.y = (e.rect.top + e.rect.bottom) / 2;
                return pair.DealStandardMessage(45001, m);
            }
        return -2;
    }

    // Members are destroyed in reverse order, so the page goes before the API whose installed
    // functions hold a pointer to it.
    testkit::UiHome home_{COMPOSITE_SKIN_DIR};
    BlockApi api_;
    CompositePage page_;
};

TEST_F(PairContent, TypeChoosesTheFirstChart) {
    // Each row is a TYPE and the kind of chart expected: 2 gives the time-share chart (8), while
    // 0, 1 and 7 all give the K-line chart (5).
    const std::pair<int, int> rows[] = {{2, 8}, {0, 5}, {1, 5}, {7, 5}};
    for (const auto& [type, kind] : rows) {
        KTimeMultiContent* pair = open(type);
        ASSERT_NE(pair->inner(), nullptr);
        // The qualified name calls the base version, so an override in the chart's class cannot
        // change the answer.
        EXPECT_EQ(pair->inner()->QvContent::get_ContentType(), kind) << type;
        // The tab of the chart shown is the selected one.
        for (const auto& e : pair->tabs()->entries())
            if (e.kind == 1) { EXPECT_EQ(e.state == 2, e.id == kind) << type; }
        // Empties the pane before the next round puts a new pair in it.
        page_.panel->clearNode();
    }
    // A chart tab's id equals the content kind of its chart, which is why the loop above can
    // compare the two directly.
    EXPECT_EQ(tab_Id(*open(0), L"分时图"), 8);
}

TEST_F(PairContent, TabsSwitchTheChartKeepingCommodityAndType) {
    KTimeMultiContent* pair = open(0);
    EXPECT_EQ(pair->goods_Name(), L"浦发银行");
    QvContent* kline = pair->inner();
    EXPECT_EQ(kline->get_goods_info().goods_id, 1u);
    EXPECT_EQ(kline->get_Rect().top, pair->get_Rect().top + KTimeMultiContent::kHeaderHeight);

    EXPECT_EQ(click_Tab(*pair, L"K线图"), 0);  // the selected tab changes nothing
    EXPECT_EQ(pair->inner(), kline);

    click_Tab(*pair, L"分时图");
    ASSERT_NE(pair->inner(), nullptr);
    EXPECT_EQ(pair->inner()->QvContent::get_ContentType(), 8);
    EXPECT_EQ(pair->inner()->get_goods_info().goods_id, 1u);
    // The chart may begin lower than the inner rectangle but not above it, while the left edges
    // must match.
    EXPECT_GE(pair->inner()->get_Rect().top, pair->inner_Rect().top);
    EXPECT_EQ(pair->inner()->get_Rect().left, pair->inner_Rect().left);
    EXPECT_EQ(pair->properties()->TYPE, 0);  // the tabs leave TYPE as loaded

    // A link with no commodity or the one shown changes nothing; another takes.
    QvContent* time = pair->inner();
    pair->RecvLinkInfo({0, 77});
    pair->RecvLinkInfo({1, 77});
    EXPECT_EQ(pair->current_Goods(), 1u);
    pair->RecvLinkInfo({2, 77});
    EXPECT_EQ(pair->goods_Name(), L"招商银行");
    // Read through the pointer taken before the link, so the chart already on show took commodity
    // 2.
    EXPECT_EQ(time->get_goods_info().goods_id, 2u);

    // The K-line chart must now show commodity 2, given while the other chart was up. The chart is
    // asked for again through inner(), since the earlier pointer may not outlive the switches.
    click_Tab(*pair, L"K线图");
    EXPECT_EQ(pair->inner()->QvContent::get_ContentType(), 5);
    EXPECT_EQ(pair->inner()->get_goods_info().goods_id, 2u);
}

TEST_F(PairContent, ChangeOfCommodityMessageRenamesAndTellsTheLinks) {
    KTimeMultiContent* pair = open(2);
    PairLinkListener listener;
    pair->AddLinkInfo(&listener);
    // The record carries commodity 2 and block 88, and both must reach the linked pane as well as
    // the pair's own goods.
    pair->DealCustomizedMessage(45430, {2, 88});
    EXPECT_EQ(pair->goods_Name(), L"招商银行");
    EXPECT_EQ(listener.got.goods_id, 2u);
    EXPECT_EQ(listener.got.block_id, 88u);
    EXPECT_EQ(pair->get_goods_info().block_id, 88u);
    // Without a record the name stays.
    pair->DealCustomizedMessage(45430, {99, 88});
    EXPECT_EQ(pair->goods_Name(), L"招商银行");
}

TEST_F(PairContent, PictureOfThePair) {
    KTimeMultiContent* pair = open(2);
    // Waits for a fresh paint before the grab; the same is needed again after the tab switch, or
    // the second picture could still show the first chart.
    ASSERT_TRUE(page_.repaint());
    EXPECT_TRUE(page_.grab().save(composite_test::shot_Folder() / "kcontent_pair.png"));
    click_Tab(*pair, L"K线图");
    ASSERT_TRUE(page_.repaint());
    EXPECT_TRUE(page_.grab().save(composite_test::shot_Folder() / "kcontent_pair_kline.png"));
}

}  // namespace
