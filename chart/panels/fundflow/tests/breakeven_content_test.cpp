// The 资金流向 content on a page window: goods, graphs, clicks, arrivals,
// the refresh timer, the 机构筹码 data source, and its picture.
#include "breakeven_content.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "breakeven_data.h"
#include "breakeven_graph.h"
#include "breakeven_view.h"
#include "button_strip.h"
#include "fund_flow_hooks.h"
#include "fund_flow_source.h"
#include "fundflow_fixture.h"
#include "fundflow_view.h"
#include "index_block.h"
#include "k_data.h"
#include "panelmanager/content_factory.h"
#include "qv_timer.h"
#include "testkit/support/wait_for.h"
#include "time_chart_data.h"
#include "time_sub_block.h"

namespace {

using fundflowtest::FundFlowFixture;

// Drives whole contents without a real page. A test makes a content through the panel factory,
// gives it a goods, and then plays the page's part: it answers the request held by service_, waits
// for the number posted to host_, and hands that number back to the content.
class BreakevenContentPage : public FundFlowFixture {
protected:
    // The shared goods and the refresh period are set through static calls and outlive a test, so
    // both go back to their neutral values here. Otherwise a 40 ms refresh or a goods left in the
    // share would reach the next test's contents.
    void TearDown() override {
        QvContent::SetShare(QvShare{});
        CBreakeven_Graph::set_RefreshPeriod(0);
        FundFlowFixture::TearDown();
    }

    // Makes the content by class name, as a registered panel, so the factory entry is tested too.
    // The function returns a value, which rules out the ASSERT macros; on failure it returns null
    // and the caller has to check.
    std::unique_ptr<CBreakeven_Content> makeContent(const plat::Rect& r) {
        std::unique_ptr<CBreakeven_Content> content(
            dynamic_cast<CBreakeven_Content*>(qvpanel::createContent("CBreakeven_Content")));
        EXPECT_NE(content, nullptr);
        if (!content) return content;
        // Create has to come before SetRect: a content without a window does not take a rectangle,
        // as the early content in the click test shows.
        EXPECT_TRUE(content->Create(&host_));
        content->SetRect(r);
        return content;
    }

    // Answers the latest request and hands the arrival to the content as the page does.
    void arriveAt(CBreakeven_Content& content) {
        // The count is taken before the answer, so that the wait ends on the new arrival and not
        // on one left from an earlier request.
        const std::size_t before = host_.arrivals.size();
        service_.answerLatest();
        ASSERT_TRUE(testkit::pumpUntil([&] { return host_.arrivals.size() > before; }));
        // The message carries the request number that was posted last. The content answers -1 even
        // when it takes the data.
        EXPECT_EQ(content.DealCustomizedMessage(45432, {host_.arrivals.back(), 0}), -1);
    }

    static WINDOWS_MSG at(int x, int y) {
        WINDOWS_MSG m;
        m.x = x;
        m.y = y;
        return m;
    }
};

TEST_F(BreakevenContentPage, ShowsTheSharedGoodsFundFlowAndSwitchesGraphs) {
    auto content = makeContent({0, 0, 340, 400});
    ASSERT_TRUE(content);
    EXPECT_EQ(content->get_ContentType(), 12);
    EXPECT_EQ(content->GetFixedWidth(), 340);
    // Goods 7 sits in the share alone, and the link passed to fetchgoodsdata is empty. The request
    // for code 600007 therefore shows that the content took its goods from the share.
    QvContent::SetShare(QvShare{7, 0});
    content->fetchgoodsdata({});
    ASSERT_EQ(service_.calls.size(), 1u);
    EXPECT_EQ(service_.calls[0].url, server_.baseUrl() + "/kmr/stocksdeals.ashx?code=600007");
    arriveAt(*content);
    auto* flow = dynamic_cast<CFundFlow_View*>(content->graph()->view());
    ASSERT_NE(flow, nullptr);
    ASSERT_EQ(flow->flow_Rows().size(), 12u);
    const auto f = routes_.servedDay("600007", days_.back());
    // Row 5, column 2 holds the net inflow. It is compared with the newest day the test server
    // serves, because the view shows the latest trading day.
    EXPECT_EQ(flow->flow_Rows()[5][2].value, f.netInflow());

    // The strip's one button is already selected: the graph stays.
    CBreakeven_Graph* before = content->graph();
    content->change_Graph(12);
    EXPECT_EQ(content->graph(), before);
    EXPECT_EQ(service_.calls.size(), 1u);

    content->change_Graph(11);
    EXPECT_EQ(content->get_ContentType(), 11);
    // Switching to the other graph asks for its own document at once, for the goods already set.
    ASSERT_EQ(service_.calls.size(), 2u);
    EXPECT_EQ(service_.calls[1].url, server_.baseUrl() + "/other/client/order_1.ashx?code=600007");
    arriveAt(*content);
    CBreakeven_Graph* graph = content->graph();
    auto* breakeven = dynamic_cast<CBreakeven_View*>(graph->view());
    ASSERT_NE(breakeven, nullptr);
    EXPECT_EQ(graph->get_Group(), 2);
    EXPECT_EQ(breakeven->rows().size(), 5u);
    const plat::Rect label = graph->label()->area;
    // The click points below are derived from the label strip, so a strip without height would
    // make them meaningless.
    ASSERT_GT(label.height(), 0);
    // Earn tab, then the same again, then the loss tab (the middle column is the right tab's).
    const int middle = label.left + label.width() / 2;
    // The graph starts in group 2. The first two clicks show that the left tab selects group 1 and
    // that repeating it keeps the group; the last two pin the border, where x == middle belongs to
    // group 2 and middle - 1 to group 1.
    const struct {
        int x;
        int group;
    } clicks[] = {{label.left + 5, 1}, {label.left + 5, 1}, {middle, 2}, {middle - 1, 1}};
    for (const auto& c : clicks) {
        EXPECT_EQ(content->DealStandardMessage(45002, at(c.x, label.top + 2)), 0);
        EXPECT_EQ(graph->get_Group(), c.group) << c.x;
        EXPECT_EQ(breakeven->total_Colour(), c.group == 1 ? 0x0000BEu : 0x00A62Bu);
    }

    // Going back fetches again, although this goods' fund flow was answered before: the third
    // request shows that the earlier answer is not reused.
    content->change_Graph(12);
    EXPECT_EQ(content->get_ContentType(), 12);
    ASSERT_EQ(service_.calls.size(), 3u);
    EXPECT_EQ(service_.calls[2].url, server_.baseUrl() + "/kmr/stocksdeals.ashx?code=600007");
}

TEST_F(BreakevenContentPage, RoutesClicksAndIgnoresEarlierAnswers) {
    EXPECT_FALSE(CBreakeven_Content().Create(nullptr));
    CBreakeven_Content early;
    early.SetRect({0, 0, 100, 100});
    EXPECT_TRUE(early.get_Rect().isEmpty());

    auto content = makeContent({10, 10, 350, 410});
    ASSERT_TRUE(content);
    // A goods id of 0 means no goods, so nothing is requested.
    content->RecvLinkInfo({0, 0});
    EXPECT_TRUE(service_.calls.empty());
    content->RecvLinkInfo({7, 0});
    ASSERT_EQ(service_.calls.size(), 1u);
    // The number is kept because the next goods brings a new request, and the late arrival has to
    // be announced under the old number.
    const int first = service_.calls[0].number;
    content->RecvLinkInfo({8, 0});
    ASSERT_EQ(service_.calls.size(), 2u);
    // The answer for the first goods comes late: dropped by the data object, the content still repaints.
    service_.answer(service_.calls[0]);
    EXPECT_EQ(content->DealCustomizedMessage(45432, {static_cast<plat::WParam>(first), 0}), -1);
    auto* flow = dynamic_cast<CFundFlow_View*>(content->graph()->view());
    EXPECT_TRUE(flow->flow_Rows().empty());
    // arriveAt answers the latest request, here the one for goods 8, and the rows must then carry
    // that goods' net inflow.
    arriveAt(*content);
    ASSERT_EQ(flow->flow_Rows().size(), 12u);
    EXPECT_EQ(flow->flow_Rows()[5][2].value, routes_.servedDay("000008", days_.back()).netInflow());

    // The content covers x 10 to 350 and y 10 to 410. A 45002 at (5, 5) or (360, 20) lies outside
    // and gets -1, one at (100, 100) gets 0. Code 45013 gets 0 even at (0, 0), so its position
    // does not count, and 45009 gets -1 even inside.
    const struct {
        int code;
        int x, y;
        int answer;
    } inputs[] = {{45002, 5, 5, -1}, {45002, 360, 20, -1}, {45002, 100, 100, 0}, {45013, 0, 0, 0}, {45009, 100, 100, -1}};
    for (const auto& c : inputs) EXPECT_EQ(content->DealStandardMessage(c.code, at(c.x, c.y)), c.answer) << c.code;
    // A click in a fund-flow graph changes nothing: it has no label.
    EXPECT_EQ(content->graph()->on_LButtonDown(100, 20), -1);
    EXPECT_EQ(content->get_ContentType(), 12);
}

TEST_F(BreakevenContentPage, RefreshesOnItsTimerAndRestartsItOnAGoodsChange) {
    // The period has to be set before the content is made, since its graph takes the period over
    // when it is created.
    CBreakeven_Graph::set_RefreshPeriod(40);
    auto content = makeContent({0, 0, 340, 400});
    ASSERT_TRUE(content);
    EXPECT_EQ(content->graph()->timer()->GetPeriod(), 40u);
    // The timer exists but stands still until there is a goods to ask for.
    EXPECT_FALSE(content->graph()->timer()->IsRunning());
    content->set_StockId(7);
    EXPECT_TRUE(content->graph()->timer()->IsRunning());
    // No request is answered here, so reaching three calls also shows that the timer goes on
    // asking while earlier requests are still open.
    ASSERT_TRUE(testkit::pumpUntil([&] { return service_.calls.size() >= 3; }));
    for (const auto& call : service_.calls) EXPECT_EQ(call.goods, 7u);
    content->set_StockId(8);
    // Checked without pumping events: the goods change itself places the request and does not wait
    // for the next tick.
    EXPECT_EQ(service_.calls.back().goods, 8u);
    // A period of 0 selects the default, so the content made next runs at kFundFlowRefreshMs. A
    // graph that was never created has no timer at all.
    CBreakeven_Graph::set_RefreshPeriod(0);
    EXPECT_EQ(CBreakeven_Graph().timer(), nullptr);
    auto later = makeContent({0, 0, 340, 400});
    EXPECT_EQ(later->graph()->timer()->GetPeriod(), kFundFlowRefreshMs);
}

TEST_F(BreakevenContentPage, WithheldAndGarbledAnswersShowTheirStatus) {
    // Both graphs are put through both failures: a withheld document is a failed transfer, a
    // garbled one arrives but cannot be read. The status text must tell the two apart.
    const struct {
        int graph;
        const char* document;
        bool withhold;
        const wchar_t* status;
    } cases[] = {{11, "/other/client/order_1.ashx", true, L"网络异常！"},
                 {11, "/other/client/order_1.ashx", false, L"数据获取异常！"},
                 {12, "/kmr/stocksdeals.ashx", true, L"网络异常！"},
                 {12, "/kmr/stocksdeals.ashx", false, L"数据获取异常！"}};
    for (const auto& c : cases) {
        auto content = makeContent({0, 0, 340, 400});
        content->change_Graph(c.graph);
        // The document is spoilt before the goods is set, so that the bad answer is the first one
        // this view gets. A failure status is shown only while the view has had nothing to show.
        if (c.withhold) routes_.withhold(c.document, true);
        else routes_.garble(c.document, true);
        content->RecvLinkInfo({7, 0});
        arriveAt(*content);
        EXPECT_EQ(content->graph()->view()->status_Text(), c.status) << c.document;
        // Both switches are cleared whichever was set, because routes_ is shared by all four
        // cases.
        routes_.withhold(c.document, false);
        routes_.garble(c.document, false);
        // A good answer afterwards is shown.
        content->graph()->on_Timer();
        // on_Timer is called directly to place the repeat request, which spares the test a wait
        // for the real period.
        arriveAt(*content);
        if (auto* flow = dynamic_cast<CFundFlow_View*>(content->graph()->view()))
            EXPECT_EQ(flow->flow_Rows().size(), 12u);
        else
            EXPECT_EQ(content->graph()->view()->rows().size(), 5u);
    }
}

TEST_F(BreakevenContentPage, IndicatorSourceFetchesMinutesOrDays) {
    const struct {
        int kind;
        std::string url;
    } cases[] = {{2, "/kmr/stockmins.ashx?code=600007&callback=callback"}, {1, "/kmr/stocksdeals.ashx?code=600007"}};
    for (const auto& c : cases) {
        // The source places its request while it is being made, so the address can be checked
        // right after the call. Kind 2 asks for minutes, kind 1 for days.
        auto source = make_FundFlowSource(&host_, 7, c.kind, 12);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->goods_Id(), 7u);
        ASSERT_FALSE(service_.calls.empty());
        EXPECT_EQ(service_.calls.back().url, server_.baseUrl() + c.url);
        const std::size_t before = host_.arrivals.size();
        ASSERT_TRUE(service_.answerLatest());
        ASSERT_TRUE(testkit::pumpUntil([&] { return host_.arrivals.size() > before; }));
        // on_DataComing takes the posted request number, and returns true here because the number
        // is the source's own and the answer can be read.
        EXPECT_TRUE(source->on_DataComing(static_cast<std::intptr_t>(host_.arrivals.back())));
    }
    // Of the two sources, only the day one needs the day file, hence a single download.
    EXPECT_EQ(served("/kmrdata/600007.bin"), 1);
}

// A "机构筹码" pane of either chart as the tests drive it: its goods, its
// fund-flow data and the page's delivery of 45432.
struct FundFlowPaneProbe {
    const char* name;
    // The two pane classes are reached through functions, so one set of checks runs on both. The
    // source is a function too, because it has to be asked for again after a goods change.
    std::function<void(int)> set_goods;
    std::function<CFundFlowSource*()> source;
    std::function<int(std::intptr_t)> deliver;
    std::string minutes_or_days;  // the request path of goods 7
};

TEST_F(BreakevenContentPage, FundFlowPanesTakeTheAnswerToTheirOwnRequestForTheirGoods) {
    CTimeChartData minutes(&host_);
    CTimeSubBlock time_pane;
    time_pane.create_SubBlock(&host_, L"机构筹码", &minutes);
    CK_Data days(&host_);
    // The period is set before the pane is created; with days as the period the pane asks for the
    // day document, where the time-share pane asks for minutes.
    days.set_Period(PERIOD_DAY);
    CIndex_Block kline_pane;
    kline_pane.create_Graph(&host_, &days, L"机构筹码");
    // The lambdas refer to the panes above by reference, so the panes have to outlive this table.
    const FundFlowPaneProbe panes[] = {
        {"time-share", [&](int id) { time_pane.set_StockId(id); }, [&] { return time_pane.fund_Flow(); },
         [&](std::intptr_t w) { return time_pane.DealCustomizedMessage(45432, w, 0); },
         "/kmr/stockmins.ashx?code=600007&callback=callback"},
        {"k-line", [&](int id) { kline_pane.set_StockId(id); }, [&] { return kline_pane.fund_Flow(); },
         [&](std::intptr_t w) { return kline_pane.DealCustomizedMessage(45432, w, 0); },
         "/kmr/stocksdeals.ashx?code=600007"},
    };
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.name);
        // The pane's data as the library's factory makes it, watched through its update signal.
        int updates = 0;
        // Counts the updates of the data the pane holds now. It has to be called again after each
        // goods change, or the count would miss the new goods' data.
        const auto watch = [&]() -> CBreakeven_Data* {
            auto* source = dynamic_cast<CFundFlowIndicatorSource*>(pane.source());
            if (source == nullptr) return nullptr;
            source->data().connect_Update([&updates] { ++updates; });
            return &source->data();
        };
        // The data object answers its request and posts 45432 to the page window.
        const auto answer = [&]() -> std::intptr_t {
            const std::size_t before = host_.arrivals.size();
            EXPECT_TRUE(service_.answerLatest());
            EXPECT_TRUE(testkit::pumpUntil([&] { return host_.arrivals.size() > before; }));
            // A lambda with a result cannot use ASSERT, so an empty arrival list gives -1 here
            // where back() would be undefined.
            return host_.arrivals.empty() ? -1 : static_cast<std::intptr_t>(host_.arrivals.back());
        };

        pane.set_goods(7);
        CBreakeven_Data* first = watch();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->goods_Id(), 7u);
        ASSERT_FALSE(service_.calls.empty());
        EXPECT_EQ(service_.calls.back().url, server_.baseUrl() + pane.minutes_or_days);
        const std::intptr_t first_request = answer();
        // What is posted is the request number of the pane's own data object. The pane recognises
        // its answers by this number.
        EXPECT_EQ(first_request, first->get_RequestNumber());
        // The goods id is no request number: nothing is taken.
        EXPECT_EQ(pane.deliver(7), -1);
        EXPECT_EQ(updates, 0);
        // The posted arrival, handed on as the page does, is taken and read.
        EXPECT_EQ(pane.deliver(first_request), -1);
        EXPECT_EQ(updates, 1);
        EXPECT_FALSE(first->records().empty());

        // Another goods: a late arrival for the goods left behind is not taken.
        updates = 0;
        pane.set_goods(8);
        CBreakeven_Data* second = watch();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->goods_Id(), 8u);
        // Passing on the number of the goods 7 request must leave the count at 0, although the
        // pane is again waiting for an answer.
        EXPECT_EQ(pane.deliver(first_request), -1);
        EXPECT_EQ(updates, 0);
        const std::intptr_t second_request = answer();
        // The numbers differ even between two data objects. If each object counted from the start,
        // the late arrival could pass for the new one.
        EXPECT_NE(second_request, first_request);
        EXPECT_EQ(pane.deliver(second_request), -1);
        EXPECT_EQ(updates, 1);
        EXPECT_FALSE(second->records().empty());
    }
}

// Draws both graphs side by side into one image for a person to look at. Only the saving is
// checked, not the pixels.
TEST_F(BreakevenContentPage, PanelPicture) {
    auto flow = makeContent({0, 0, 340, 420});
    auto breakeven = makeContent({340, 0, 680, 420});
    ASSERT_TRUE(flow && breakeven);
    flow->RecvLinkInfo({7, 0});
    arriveAt(*flow);
    breakeven->RecvLinkInfo({7, 0});
    // The fund-flow request placed by RecvLinkInfo stays unanswered. The switch places a newer
    // one, and that is the one arriveAt answers.
    breakeven->change_Graph(11);
    arriveAt(*breakeven);
    // Five pixels from the left edge of the strip lies on the left tab, so the picture shows group
    // 1 with that tab selected.
    breakeven->DealStandardMessage(45002, at(breakeven->graph()->label()->area.left + 5, breakeven->graph()->label()->area.top + 2));
    plat::Image shot(680, 420);
    shot.fill(IGetColor(L"BeiJingYanSe"));
    {
        // The canvas lives in its own block so that it is finished with the image before the image
        // is saved.
        plat::Canvas dc(shot);
        flow->Paint(&dc, {0, 0, 340, 420});
        breakeven->Paint(&dc, {340, 0, 680, 420});
    }
    ASSERT_TRUE(shot.save(std::string(PANELS_SHOT_DIR) + "fundflow_panel.png"));
}

}  // namespace
