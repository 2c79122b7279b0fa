// The time-share block over the stand-in data API: overlays on one
// percentage scale, routing of the minute-data messages, the data window
// and its keys, and the pictures of one day and of five days with overlays.
#include "time_chart_block.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/core/tests/served_fund_flow.h"
#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "graph_setting.h"
#include "legend.h"
#include "minute_fixture.h"
#include "panelmanager/qvcontent.h"
#include "quantcore/data/data_api.h"
#include "quantcore/language/compile.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_x_coordinate.h"
#include "time_line_hooks.h"
#include "time_share_inspect.h"
#include "time_share_ticks.h"
#include "time_sub_block.h"
#include "timeshare_messages.h"
#include "trade_marks.h"
#include "ui/image.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

using tstest::walk;

using tstest::kDates;
using tstest::kDay;

// The page window the block lives in: paints the block and the time axis,
// and hands WM_COMMAND to the block as the content does.
class BlockHost : public plat::Window {
public:
    CTimeChartBlock* block = nullptr;
    CTimeChartXCoordinateMgr<CTimeChartData>* axis = nullptr;
    std::vector<CTimeSubBlock*> subs;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COMMAND && block != nullptr) {
            block->DealCommandMessage(static_cast<int>(m.wparam & 0xFFFF));
            return 0;
        }
        if (m.id == plat::WM_PAINT && block != nullptr)
            if (plat::Canvas* dc = paintCanvas()) {
                dc->fillRect(clientRect(), IGetColor(L"BeiJingYanSe"));
                // Pane frames go first, then the block, the panes' contents and last the axis with
                // its grid lines, so what is painted later lies over what came before.
                for (auto* sub : subs) sub->draw_Frame(*dc);
                block->Paint(*dc, clientRect());
                for (auto* sub : subs) sub->Paint(*dc, clientRect());
                if (axis != nullptr) {
                    axis->Paint(*dc, clientRect());
                    axis->draw_GridLines(*dc, IGetColor(L"TimeBianKuangYanSe"));
                }
                ++paints;
                return 0;
            }
        return plat::Window::handleMessage(m);
    }
    bool repaint() {
        // The count is read before the window is invalidated, so an earlier paint cannot pass for
        // the new one. The result is false if no paint came while messages were pumped.
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    ~BlockHost() override { destroy(); }
};

class TimeBlock : public ::testing::Test {
protected:
    // Runs once for the suite: the formula tree is process-wide, and the panes get their
    // indicators, such as MACD and VOL1, from it by name. Tests that add a formula take it out
    // again through a guard.
    static void SetUpTestSuite() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    }
    void SetUp() override {
        testkit::uiApp();
        std::error_code ec;
        std::filesystem::copy_file(testkit::testFolders().testBin / "sys" / "Inspect.xml",
                                   home_.root() / "sys" / "Inspect.xml", ec);
        api.exchange(1, kDay);
        api.commodity(1, 1, 1, u"浦发银行");
        // 65538 is 0x10002, an id that does not fit in 16 bits. Its low word is 2, which no other
        // goods here uses, so a message that carries the low word alone can still be matched to
        // it.
        api.commodity(65538, 1, 1, u"招商银行");
        api.commodity(3, 1, 1, u"工商银行");
        api.commodity(4, 1, 1, u"中国平安");
        api.commodity(5, 1, 1, u"贵州茅台");
        // The process keeps one store of drawn lines, and a block files its
        // lines there when it goes (after a test's own clean-up): every test
        // starts without lines, so none carries over into a later picture.
        auto& store = CDrawLineSerialize::instance();
        for (std::uint32_t id : {1u, 3u, 4u, 5u, 65538u})
            for (const char* name : {kTimeGraphLinesName, "MACD", "VOL1"}) {
                store.set_serialize_data(id, PERIOD_TIMESHARE, name, {});
                store.show_hide(id, PERIOD_TIMESHARE, true);
            }
        ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 1000, 560), plat::ws::Frameless | plat::ws::Visible));
    }
    // Days of goods id, ending with today, from a walk.
    void serve(std::uint32_t id, int days, int start) {
        std::vector<stMinute_T> minutes;
        // Takes the last entries of kDates, so days must be 1 to 5: 2 gives i = 3 and 4, the dates
        // 20261211 and 20261214. The start price rises by one percent per index, so for 1000 these
        // days start near 1030 and 1040, and the seed differs by goods and day.
        for (int i = 5 - days; i < 5; ++i) {
            const auto d = walk(kDates[i], kDay, start + i * start / 100, id * 10 + static_cast<unsigned>(i));
            minutes.insert(minutes.end(), d.begin(), d.end());
        }
        // The previous close handed over is the plain start, not the last close of an earlier day,
        // so a walk of 1000 is measured against 1000.
        api.answer(id, minutes, start);
    }
    // Brings the block up for goods 1. The answer must already be queued by serve, or the fetch
    // finds nothing. The number of days is set before the goods, and the graph's own range is
    // updated before the block's. The default bottom of 520 leaves 40 rows of the 560-row window
    // free below the block; tests with panes can pass a smaller one.
    void open(int days, int bottom = 520) {
        block.Create(&host);
        host.block = &block;
        block.main_Data()->set_RequestedDays(days);
        block.set_StockId(1);
        block.set_Rect({0, 0, 1000, bottom});
        block.set_CursorArea({0, 0, 1000, bottom});
        block.main_Graph()->update_Range();
        block.update_Range();
    }
    // A sub-chart of the indicator under the block, in rows top..bottom.
    std::unique_ptr<CTimeSubBlock> sub(const std::wstring& name, int top, int bottom) {
        // The pane computes over the block's own minute data, so the block must be opened first.
        // The caller owns the pane while the host keeps a plain pointer for painting. Add panes
        // from top to bottom, since shot takes the lowest edge from the last one.
        auto s = std::make_unique<CTimeSubBlock>();
        s->create_SubBlock(&host, name, block.main_Data());
        s->set_StockId(1);
        s->set_Rect({0, top, 1000, bottom});
        s->reload_Graph();
        host.subs.push_back(s.get());
        return s;
    }
    void shot(const std::string& name) {
        CTimeChartXCoordinateMgr<CTimeChartData> axis(&host, block.main_Data());
        plat::Rect strip = block.graph_rect;
        if (!host.subs.empty()) strip.bottom = host.subs.back()->graph_rect.bottom;
        axis.set_Rect(strip);
        host.axis = &axis;
        ASSERT_TRUE(host.repaint());
        plat::Image picture = host.grab();
        if (block.inspect() != nullptr && block.inspect()->is_Shown()) {
            plat::Canvas dc(picture);
            // The data window is a window of its own and is missing from the host's picture, so
            // its picture is drawn in by hand, moved from screen to client coordinates of the
            // host.
            const plat::Point at = host.screenToClient(block.inspect()->window().windowRect().topLeft());
            dc.drawImage(block.inspect()->window().grab(), at.x, at.y);
        }
        host.axis = nullptr;
        host.subs.clear();
        ASSERT_TRUE(picture.save(std::string(TIMESHARE_SHOT_DIR) + name));
    }
    // The order of these members matters: they are destroyed from the last to the first, so the
    // block goes while its host window and the test API still exist, and the API is installed
    // before the block is built.
    testkit::UiHome home_;
    tstest::MinuteApi api;
    BlockHost host;
    CTimeChartBlock block;
};

// The picture is saved for viewing, not compared. What the test checks is the record count, 120
// minutes of each half day making 240, and that a left axis exists exactly when the placement
// setting is 1.
TEST_F(TimeBlock, OneDayPicture) {
    serve(1, 1, 1000);
    open(1);
    ASSERT_EQ(block.main_Data()->chart_Records().size(), 240u);
    EXPECT_EQ(block.left_Axis() != nullptr, CGraphSetting::instance().axis_placement == 1);
    shot("timeshare_one_day.png");
}

TEST_F(TimeBlock, OverlaysShareOnePercentageScaleAndKeepTheirColours) {
    serve(1, 1, 1000);
    open(1);
    for (std::uint32_t id : {65538u, 3u, 4u}) serve(id, 1, 5000);
    // Goods 5 gets an answer as well, so its refusal below comes from the limit of three overlays
    // and not from lacking data.
    serve(5, 1, 5000);
    EXPECT_FALSE(block.add_ModalStock(0));
    for (std::uint32_t id : {65538u, 3u, 4u}) ASSERT_TRUE(block.add_ModalStock(id)) << id;
    EXPECT_FALSE(block.add_ModalStock(5));
    EXPECT_EQ(block.modal_Count(), 3u);

    // Main and overlays map the same relative range.
    const auto* main = block.main_Graph();
    // Closes are in cents, the graph's range in currency. If the main previous close is 1000 and
    // its high 10.50, up is 0.05; an overlay that closed at 5000 must then have a high of 52.50 to
    // share the scale.
    const double p = block.main_Data()->get_PrevClose() / 100.0;
    const double up = (main->high() - p) / p;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* g = block.modal_Graph(i);
        const double po = g->data()->get_PrevClose() / 100.0;
        EXPECT_NEAR((g->high() - po) / po, up, 1e-6) << i;
        EXPECT_EQ(g->view()->line_Colour(), IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(i + 1)));
    }
    std::wstring name;
    block.get_ModalStockName(3, name);
    EXPECT_EQ(name, L"工商银行");

    ASSERT_TRUE(block.delete_ModalStock(65538));
    EXPECT_FALSE(block.delete_ModalStock(65538));
    std::vector<int> ids;
    block.get_ModalStockIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 4}));
    // Colours belong to the position, not to the goods: with 65538 gone, goods 3 moves from the
    // second colour to the first and goods 4 from the third to the second.
    EXPECT_EQ(block.modal_Graph(0)->view()->line_Colour(), IGetColor(L"DieJiaShangPinYanSe1"));
    EXPECT_EQ(block.modal_Graph(1)->view()->line_Colour(), IGetColor(L"DieJiaShangPinYanSe2"));

    block.select_ModalStock(4);
    // Deleting gives back the id that was selected. The second call returns 0 although goods 3 is
    // still there, because nothing is selected any more.
    EXPECT_EQ(block.delete_SelectedModalStock(), 4u);
    EXPECT_EQ(block.delete_SelectedModalStock(), 0u);
    EXPECT_TRUE(block.delete_ModalStocks());
    EXPECT_EQ(block.modal_Count(), 0u);
}

TEST_F(TimeBlock, MinuteMessagesReachTheGraphOfTheirGoods) {
    serve(1, 1, 1000);
    open(1);
    serve(65538, 1, 5000);
    ASSERT_TRUE(block.add_ModalStock(65538));
    // Opening and overlaying have fetched already; the log is emptied so that the calls counted
    // next come from the message alone.
    api.calls.clear();
    // A pushed minute of the overlay (id above 65535: only its low bits travel).
    api.answer(65538, {tstest::minute(tstest::at(20261214, 1459), 5100)}, 5000);
    // The low word of the last argument is 65538 & 0xFFFF = 2, and the single fetch that follows
    // must be for the full id 65538. A low word of 77, matching no graph, gives -1.
    EXPECT_EQ(block.DealCustomizedMessage(UM_TIMEDATACOMING, 0x10000, (11 << 16) | (65538 & 0xFFFF)), 0);
    ASSERT_EQ(api.calls.size(), 1u);
    EXPECT_EQ(api.calls[0].id, 65538u);
    EXPECT_EQ(api.calls[0].days, 1);
    EXPECT_EQ(block.DealCustomizedMessage(UM_TIMEDATACOMING, 0, (11 << 16) | 77), -1);
    EXPECT_EQ(block.DealCustomizedMessage(45302, 0, 0), -1);

    // While a line is drawn the first message waits; the second is dropped.
    block.set_Drawing(true);
    // Both messages return -1 and fetch nothing during the drawing. set_Drawing(false) replays the
    // held one: two fetches, main goods first, then the overlay. Had the second message been
    // replayed as well, a further fetch would be expected in the log, which counts fetches even
    // when no answer is queued.
    api.calls.clear();
    EXPECT_EQ(block.DealCustomizedMessage(UM_TIMECLEARCOMING, 1, 0), -1);
    EXPECT_EQ(block.DealCustomizedMessage(UM_TIMEDATACOMING, 0, (11 << 16) | 1), -1);
    EXPECT_TRUE(api.calls.empty());
    block.set_Drawing(false);
    ASSERT_EQ(api.calls.size(), 2u);  // the new day refetches every graph
    EXPECT_EQ(api.calls[0].id, 1u);
    EXPECT_EQ(api.calls[1].id, 65538u);
    EXPECT_FALSE(api.calls[0].request);
}

TEST_F(TimeBlock, DataWindowOpensFromTheKeysAndWraps) {
    serve(1, 1, 1000);
    open(1);
    WINDOWS_MSG key;
    key.nChar = plat::VK_LEFT;
    EXPECT_EQ(block.DealStandardMessage(45009, key), 0);
    // The window may come only after messages have been pumped, so wait for it before anything
    // reads inspect().
    ASSERT_TRUE(testkit::pumpUntil([&] { return block.inspect() != nullptr; }));
    auto* data = block.main_Data();
    EXPECT_EQ(data->cursor_position(), 239);  // opened on the last minute
    EXPECT_TRUE(block.inspect()->is_Shown());
    const auto& rows = block.inspect()->window().rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].text, L"12-14 14:59");

    key.nChar = plat::VK_RIGHT;
    block.DealStandardMessage(45009, key);
    EXPECT_EQ(data->cursor_position(), 0);  // past the last wraps to the first
    // Left from bar 0 wraps back to 239, and once more left gives 238, so the wrap works both ways
    // and a plain step still moves by one.
    key.nChar = plat::VK_LEFT;
    block.DealStandardMessage(45009, key);
    EXPECT_EQ(data->cursor_position(), 239);
    block.DealStandardMessage(45009, key);
    EXPECT_EQ(data->cursor_position(), 238);

    // A move outside the cursor area hides the window.
    WINDOWS_MSG move;
    move.x = 500;
    // The cursor area set in open ends at row 520, so row 540 lies outside it. The window is
    // hidden but still exists; the inspect command then removes it and sets the cursor position
    // back to -1.
    move.y = 540;
    EXPECT_EQ(block.DealStandardMessage(45007, move), 0);
    EXPECT_FALSE(block.inspect()->is_Shown());
    block.DealCommandMessage(UM_GRAPHINSPECT);
    EXPECT_EQ(block.inspect(), nullptr);
    EXPECT_EQ(data->cursor_position(), -1);
}

TEST_F(TimeBlock, HoverTipCursorLabelAndThePrintedChart) {
    serve(1, 1, 1000);
    open(1);
    ASSERT_TRUE(host.repaint());
    const auto& points = block.main_Graph()->view()->price_Points();
    ASSERT_EQ(points.size(), 240u);
    const auto move = [&](plat::Point p) {
        WINDOWS_MSG m;
        m.x = p.x;
        m.y = p.y;
        return block.DealStandardMessage(45007, m);
    };

    // On the price line the tip shows that minute; off it the tip goes.
    const struct {
        // Bar numbers skip the midday break: 100 is 09:30 plus 100 minutes, 11:10, while 238 is
        // 118 minutes after 13:00, 14:58.
        int minute;
        const wchar_t* time;
    } on_line[] = {{0, L"12-14 09:30"}, {100, L"12-14 11:10"}, {238, L"12-14 14:58"}};
    for (const auto& c : on_line) {
        move(points[static_cast<std::size_t>(c.minute)]);
        CTimeShareBuoy* tip = block.main_Graph()->buoy();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->is_Shown()) << c.minute;
        EXPECT_EQ(tip->shown_Index(), c.minute);
        ASSERT_FALSE(tip->window().rows().empty());
        EXPECT_EQ(tip->window().rows()[0].text, c.time);
    }
    const plat::Rect graph = block.main_Graph()->rect();
    // Picks the edge farther from the line: a point in the upper half gives a row near the bottom,
    // otherwise one near the top. The mouse is then about half the graph's height or more away
    // from the line at that column.
    const int far_row = points[100].y < (graph.top + graph.bottom) / 2 ? graph.bottom - 3 : graph.top + 3;
    move({points[100].x, far_row});
    EXPECT_FALSE(block.main_Graph()->buoy()->is_Shown());
    move(points[100]);
    ASSERT_TRUE(block.main_Graph()->buoy()->is_Shown());
    WINDOWS_MSG leave;
    block.DealStandardMessage(45013, leave);
    EXPECT_FALSE(block.main_Graph()->buoy()->is_Shown());
    // A graph with its tips off never shows one.
    block.main_Graph()->hover_tips = false;
    move(points[100]);
    EXPECT_FALSE(block.main_Graph()->buoy()->is_Shown());
    block.main_Graph()->hover_tips = true;

    // The price axis labels the mouse row with its price: the range's ends
    // at the graph's top and bottom, none outside the block.
    CTime_BlockYCtrl* axis = block.left_Axis();
    ASSERT_NE(axis, nullptr);
    ASSERT_EQ(axis->kind(), TIME_AXIS_PRICE);
    const int digits = block.main_Data()->get_PriceDigits();
    move({graph.left + 10, graph.top});
    EXPECT_EQ(axis->cursor_Point().y, graph.top);
    EXPECT_EQ(axis->cursor_Text(graph.top), format_AxisLabel(block.main_Graph()->high(), block.main_Graph()->high(), false, digits));
    EXPECT_EQ(axis->cursor_Text(graph.bottom), format_AxisLabel(block.main_Graph()->low(), block.main_Graph()->high(), false, digits));
    EXPECT_TRUE(axis->cursor_Text(graph.bottom + 5).empty());
    // Thirty rows below the block the axis forgets the mouse position; {-1, -1} is its mark for no
    // cursor.
    move({graph.left + 10, block.block_rect.bottom + 30});
    EXPECT_EQ(axis->cursor_Point(), (plat::Point{-1, -1}));

    // With the data window open the screen shows the cross-hair; the printed
    // chart does not, and equals the screen without the data window.
    const auto painted = [&](bool print) {
        plat::Image picture(1000, 560);
        picture.fill(IGetColor(L"BeiJingYanSe"));
        plat::Canvas dc(picture);
        if (print) block.Print(dc, {0, 0, 1000, 560});
        else block.Paint(dc, {0, 0, 1000, 560});
        return picture;
    };
    move({graph.left + 10, (graph.top + graph.bottom) / 2});
    // Taken with the mouse already in place but before the data window opens, so the cross-hair is
    // the difference looked for later.
    const plat::Image plain = painted(false);
    WINDOWS_MSG key;
    key.nChar = plat::VK_LEFT;
    block.DealStandardMessage(45009, key);
    ASSERT_TRUE(testkit::pumpUntil([&] { return block.inspect() != nullptr; }));
    const plat::Point cross = block.inspect()->point();
    ASSERT_TRUE(graph.contains(cross));
    const plat::Image screen = painted(false), printed = painted(true);
    // The sample lies on the cross-hair's row, halfway between the graph's left edge and the
    // vertical line, so it can meet the horizontal line only.
    const int row = cross.y, column = (graph.left + cross.x) / 2;
    EXPECT_NE(screen.pixel(column, row), plain.pixel(column, row)) << "the cross-hair crosses the screen";
    EXPECT_EQ(printed.pixel(column, row), plain.pixel(column, row)) << "and not the printed chart";
    block.DealCommandMessage(UM_GRAPHINSPECT);
}

TEST_F(TimeBlock, DottedSubChartLinesDrawTheirMarks) {
    // An indicator drawing circles on the close: far more pixels in its
    // colour than a curve through the same points could cover.
    CFormula* formula = new_formula_of_kind(0);
    formula->set_name(L"TS圆点");
    formula->m_strSource = L"C1:CLOSE,CIRCLEDOT,COLORRED;";
    int line_start = 0, stop = 0, error_line = 0;
    ASSERT_EQ(complieFormula(formula, line_start, stop, error_line), 0);
    CFormulaTree::instance()->AddFormula(formula);
    // Takes the formula out of the process-wide tree also after a failed ASSERT. It is declared
    // before the pane, so the pane is destroyed first.
    struct FormulaRemoval {
        ~FormulaRemoval() { CFormulaTree::instance()->remove_formula(L"TS圆点"); }
    } formula_removal;
    serve(1, 2, 1000);
    open(2, 300);
    auto sar = sub(L"TS圆点", 300, 520);
    ASSERT_FALSE(sar->data()->lines().empty());
    ASSERT_NE(sar->high(), kEmptyDouble);
    const auto points = sar->line_Points(0);
    ASSERT_FALSE(points.empty());
    // Counts the pixels a one-pixel line through the points needs: the longer of the two distances
    // plus one per segment. From (10, 50) to (12, 53) that is 3 + 1 = 4. Segments with an end at a
    // negative row are left out.
    long curve = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].y >= 0 && points[i - 1].y >= 0)
            curve += std::max(std::abs(points[i].x - points[i - 1].x), std::abs(points[i].y - points[i - 1].y)) + 1;
    plat::Image picture(1000, 560);
    picture.fill(IGetColor(L"BeiJingYanSe"));
    {
        plat::Canvas dc(picture);
        sar->Paint(dc, {0, 0, 1000, 560});
    }
    long red = 0;
    const plat::Rect area = sar->graph_rect;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const std::uint32_t argb = picture.pixel(x, y);
            if (((argb >> 16) & 0xFF) > 200 && ((argb >> 8) & 0xFF) < 60 && (argb & 0xFF) < 60) ++red;
        }
    EXPECT_GT(red, 2 * curve) << "circles, not a curve";
}

// Fund-flow data standing in for the fundamentals library's: records the
// arrivals handed to it.
class TsFundFlowRecorder : public CFundFlowSource {
public:
    // Keeps a reference to the caller's vector, so that vector must outlive the source; the test
    // declares it before the pane that holds the source.
    TsFundFlowRecorder(std::uint32_t goods, std::vector<std::intptr_t>& arrivals) : goods_(goods), arrivals_(arrivals) {}
    std::uint32_t goods_Id() const override { return goods_; }
    bool on_DataComing(std::intptr_t request_number) override {
        arrivals_.push_back(request_number);
        return true;
    }

private:
    std::uint32_t goods_;
    std::vector<std::intptr_t>& arrivals_;
};

TEST_F(TimeBlock, FundFlowPaneTakesItsDataAndArrivalsThroughTheHook) {
    struct Made {
        std::uint32_t goods;
        int kind, value;
    };
    std::vector<Made> made;
    std::vector<std::intptr_t> arrivals;
    set_FundFlowFactory([&](plat::Window* host_window, std::uint32_t goods, int kind, int value) {
        EXPECT_EQ(host_window, &host);
        made.push_back({goods, kind, value});
        return std::make_unique<TsFundFlowRecorder>(goods, arrivals);
    });
    // The factory captures this test's locals by reference, so it must be gone before they are.
    // The guard is declared after them and thus runs first.
    struct FactoryReset {
        ~FactoryReset() { set_FundFlowFactory(nullptr); }
    } factory_reset;
    serve(1, 1, 1000);
    open(1, 300);
    auto pane = sub(kFundFlowPaneName, 300, 520);
    ASSERT_NE(pane->fund_Flow(), nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].goods, 1u);
    EXPECT_EQ(made[0].kind, 2);
    EXPECT_EQ(made[0].value, 12);

    // Every arrival reaches its data with its request number, which decides.
    for (const std::intptr_t number : {40, 41, 1}) {
        EXPECT_EQ(pane->DealCustomizedMessage(UM_BREAKEVENDATACOMING, number, 0), -1);
        ASSERT_FALSE(arrivals.empty());
        EXPECT_EQ(arrivals.back(), number);
    }
    // A new goods gets its own data; other panes get none.
    pane->set_StockId(3);
    // The pane asks the factory again instead of reusing the source of goods 1, hence the second
    // entry; the VOL1 pane leaves the count at two.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(pane->fund_Flow()->goods_Id(), 3u);
    auto volume = sub(L"VOL1", 520, 560);
    EXPECT_EQ(volume->fund_Flow(), nullptr);
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(TimeBlock, InstitutionPaneDrawsThreeLinesFilledFromTheFirstRecordsMinute) {
    // Today's minute records (date 0), as the fund-flow answer gives them,
    // with a gap at 10:02; goods 3 answers request 8, goods 1 request 7.
    const auto record = [](int hhmm, double buy, double sell) {
        return stInstitutionFlow{hhmm * 100000LL, buy, sell, true};
    };
    std::map<std::uint32_t, std::vector<stInstitutionFlow>> served = {
        {1u,
         {record(1000, 1250000, 500000), record(1001, 250000, 750000), record(1003, 4096, 0),
          record(1300, 0, 65536), record(1459, 8000000, 2000000)}},
        {3u, {record(1400, 300, 100)}}};
    // Request numbers tie an answer to its goods: 7 for goods 1, 8 for any other. An arrival with
    // another number must fill nothing, as the checks below show.
    set_FundFlowFactory([&](plat::Window*, std::uint32_t goods, int, int) {
        return std::make_unique<ServedFundFlow>(goods, goods == 1 ? 7 : 8, served[goods]);
    });
    struct FactoryReset {
        ~FactoryReset() { set_FundFlowFactory(nullptr); }
    } factory_reset;
    serve(1, 1, 1000);
    serve(3, 1, 3000);
    open(1, 300);
    auto pane = sub(kFundFlowPaneName, 300, 520);
    ASSERT_EQ(pane->data()->get_LineNames(), (std::vector<std::wstring>{L"机构买入", L"机构卖出", L"筹码净流入"}));
    // Bar of a minute of the one-day chart: 09:30 .. 11:29, 13:00 .. 14:59.
    const auto bar_of = [](int hhmm) {
        // In minutes since midnight: 1001 is 601, so bar 601 - 570 = 31; 1400 is 840, so bar 120 +
        // 840 - 780 = 180. The 120 is the number of morning bars.
        const int minute = (hhmm / 100) * 60 + hhmm % 100;
        return minute < 13 * 60 ? minute - (9 * 60 + 30) : 120 + minute - 13 * 60;
    };
    struct Expected {
        int bar;
        double buy, sell;
    };
    // A minute without a record has no figure: the empty value, not 0.
    const auto check = [&](const std::vector<Expected>& expected, const char* when) {
        for (int line = 0; line < 3; ++line) {
            ASSERT_EQ(pane->line_Points(line).size(), 240u) << when << " line " << line;
            for (int bar = 0; bar < 240; ++bar) {
                // A bar starts as empty and gets a figure only where a record names it, so the gap
                // at 10:02, bar 32, has to stay empty between two filled bars. The third line is
                // buy minus sell: -500000 at 10:01. The figures are whole numbers below 16777216,
                // so the exact comparison holds in float as well.
                double want = static_cast<double>(kEmptyFloat);
                for (const auto& e : expected)
                    if (e.bar == bar) want = line == 0 ? e.buy : line == 1 ? e.sell : e.buy - e.sell;
                ASSERT_EQ(pane->data()->get_Value(line, bar, L""), want) << when << " line " << line << " bar " << bar;
            }
        }
    };
    // Before an answer, and on another request's answer: no figures at all.
    check({}, "before the answer");
    EXPECT_EQ(pane->DealCustomizedMessage(UM_BREAKEVENDATACOMING, 6, 0), -1);
    check({}, "after another request's answer");
    EXPECT_EQ(pane->DealCustomizedMessage(UM_BREAKEVENDATACOMING, 7, 0), -1);
    check({{bar_of(1000), 1250000, 500000},
           {bar_of(1001), 250000, 750000},
           {bar_of(1003), 4096, 0},
           {bar_of(1300), 0, 65536},
           {bar_of(1459), 8000000, 2000000}},
          "after the answer");

    // Another goods: the former figures go at once, and the former goods'
    // late answer is refused; only the new goods' own answer fills.
    block.set_StockId(3);
    block.main_Graph()->update_Range();
    // The block has switched first, because the pane computes over the block's minutes; now the
    // pane gets its goods and is reloaded.
    pane->set_StockId(3);
    pane->reload_Graph();
    check({}, "after the goods switch");
    EXPECT_EQ(pane->DealCustomizedMessage(UM_BREAKEVENDATACOMING, 7, 0), -1);
    check({}, "after the former goods' late answer");
    EXPECT_EQ(pane->DealCustomizedMessage(UM_BREAKEVENDATACOMING, 8, 0), -1);
    check({{bar_of(1400), 300, 100}}, "after the new goods' answer");
}

// The figures of a minute come once it has ended: the pane asks again for
// each new minute the time-share gets, never twice for one minute, and
// waits for an unanswered request (a newer one would leave its answer
// untaken) unless two minutes went by without it.
TEST_F(TimeBlock, InstitutionPaneAsksOnceForEachNewMinute) {
    std::vector<std::intptr_t> requests;
    set_FundFlowFactory([&](plat::Window*, std::uint32_t goods, int, int) {
        // Each request makes a new source, so the length of this list is the number of requests
        // and its last entry the newest number, counted from 1. The records are empty: the test is
        // about when the pane asks, not what it draws.
        requests.push_back(static_cast<std::intptr_t>(requests.size()) + 1);
        return std::make_unique<ServedFundFlow>(goods, requests.back(), std::vector<stInstitutionFlow>{});
    });
    struct FactoryReset {
        ~FactoryReset() { set_FundFlowFactory(nullptr); }
    } factory_reset;
    const std::vector<stMinute_T> day = walk(kDates[4], kDay, 1000, 10);
    const auto minutes = [&](std::size_t n) {
        return std::vector<stMinute_T>(day.begin(), day.begin() + static_cast<std::ptrdiff_t>(n));
    };
    api.answer(1, minutes(30), 1000);
    open(1, 300);
    auto pane = sub(kFundFlowPaneName, 300, 520);
    ASSERT_EQ(requests.size(), 1u);
    struct Step {
        const char* what;
        std::size_t minutes;     // the time-share's minutes pushed, or
        std::intptr_t answer;    // the answer to this request number
        // The total of requests so far, the first one from opening the pane included. In each step
        // either minutes or answer is 0, and a non-zero answer picks the message that is sent.
        std::size_t asked;
    };
    // Request 1 goes out with 30 minutes held. Minute 31 waits for its answer, then request 2 is
    // made. Minute 32 waits again, and minute 33 gives request 2 up for request 3. The late answer
    // 2 changes nothing, answer 3 finds minute 33 already asked for, and minute 34 makes request 4
    // at once.
    const Step steps[] = {
        {"the newest minute again", 30, 0, 1},
        {"a new minute while the request is unanswered", 31, 0, 1},
        {"its answer: the new minute is asked at once", 0, 1, 2},
        {"the same minute pushed again", 31, 0, 2},
        {"a new minute, the request unanswered", 32, 0, 2},
        {"a second one: the unanswered request is given up", 33, 0, 3},
        {"the given-up request's late answer is not taken", 0, 2, 3},
        {"the answer: nothing new to ask", 0, 3, 3},
        {"a new minute, nothing outstanding", 34, 0, 4},
    };
    for (const Step& s : steps) {
        if (s.answer != 0) {
            pane->DealCustomizedMessage(UM_BREAKEVENDATACOMING, s.answer, 0);
        } else {
            // A push is answered from the newest minute held on.
            const auto held = static_cast<std::ptrdiff_t>(block.main_Data()->chart_Records().size());
            // The newest held minute is sent again together with the new ones: with 30 held and 31
            // wanted, the answer has elements 29 and 30. The record count checked below shows that
            // the repeated minute is not added twice.
            api.answer(1, {day.begin() + held - 1, day.begin() + static_cast<std::ptrdiff_t>(s.minutes)}, 1000);
            block.DealCustomizedMessage(UM_TIMEDATACOMING, 0x10000, (11 << 16) | 1);
            ASSERT_EQ(block.main_Data()->chart_Records().size(), s.minutes) << s.what;
        }
        EXPECT_EQ(requests.size(), s.asked) << s.what;
    }
}

TEST_F(TimeBlock, TradingSystemSignalsMarkTheirMinutes) {
    CFormula* formula = new_formula_of_kind(FORMULA_TRADE_SYSTEM);
    formula->set_name(L"TS交易");
    formula->m_strSource = L"M:=MA(CLOSE,5);ENTERLONG:CROSS(CLOSE,M);EXITLONG:CROSS(M,CLOSE);";
    int line_start = 0, stop = 0, error_line = 0;
    ASSERT_EQ(complieFormula(formula, line_start, stop, error_line), 0);
    CFormulaTree::instance()->AddFormula(formula);
    struct FormulaRemoval {
        ~FormulaRemoval() { CFormulaTree::instance()->remove_formula(L"TS交易"); }
    } formula_removal;
    serve(1, 1, 1000);
    open(1, 300);
    auto system = sub(L"TS交易", 300, 520);
    const auto& lines = system->data()->lines();
    // The line is searched by name, so the test does not depend on the order of the formula's
    // outputs; -1 means it was not found.
    int enter = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] && lines[i]->m_strName == L"ENTERLONG") enter = static_cast<int>(i);
    ASSERT_GE(enter, 0);
    plat::Image picture(1000, 560);
    picture.fill(IGetColor(L"BeiJingYanSe"));
    {
        plat::Canvas dc(picture);
        system->Paint(dc, {0, 0, 1000, 560});
    }
    // Every long entry puts its red mark just below its signal's row.
    const auto points = system->line_Points(enter);
    const auto& minutes = *block.main_Data();
    int signals = 0, marked = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Entry 0 of points belongs to the bar get_FirstIndex names, while get_Value wants the
        // bar's number in the whole data, so the first index is added.
        const int bar = minutes.get_FirstIndex() + static_cast<int>(i);
        if (system->data()->get_Value(enter, bar, L"") != 1.0) continue;
        ++signals;
        ASSERT_GE(points[i].y, system->graph_rect.top);
        const std::uint32_t argb = picture.pixel(points[i].x, points[i].y + kSignalOffset);
        if (((argb >> 16) & 0xFF) > 200 && ((argb >> 8) & 0xFF) < 80 && (argb & 0xFF) < 80) ++marked;
    }
    // Without a single signal the next line would compare 0 with 0 and prove nothing.
    ASSERT_GT(signals, 0);
    EXPECT_EQ(marked, signals);
}

TEST_F(TimeBlock, SubChartsComputeOverTheMinutes) {
    // A futures contract: its amount field carries the open interest.
    api.commodity(9, 1, 22, u"沪铜");
    std::vector<stMinute_T> minutes = walk(20261214, kDay, 5000, 9);
    // Rises by one per minute, so bar 239 must carry 1000 + 239 = 1239, the value checked for
    // OPEN_INTEREST.
    for (std::size_t i = 0; i < minutes.size(); ++i) minutes[i].open_interest = 1000 + static_cast<int>(i);
    api.answer(9, minutes, 5000);
    // The block is brought up by hand because open would set goods 1. The panes from sub still get
    // goods 1, but their figures come from the block's minutes, those of goods 9.
    block.Create(&host);
    host.block = &block;
    block.set_StockId(9);
    block.set_Rect({0, 0, 1000, 300});
    block.main_Graph()->update_Range();
    struct Case {
        const wchar_t* name;
        int lines;
    };
    for (const Case& c : {Case{L"VOL1", 1}, Case{L"MACD", 3}, Case{L"VOLRATE", 1}, Case{L"OPEN_INTEREST", 1}}) {
        auto s = sub(c.name, 300, 420);
        ASSERT_EQ(static_cast<int>(s->data()->lines().size()), c.lines) << c.name;
        EXPECT_NE(s->high(), kEmptyDouble) << c.name;
        const auto points = s->line_Points(0);
        ASSERT_EQ(points.size(), 240u) << c.name;
        // The right edge of each minute's slot.
        EXPECT_EQ(points[0].x - block.main_Graph()->view()->price_Points()[0].x, 1) << c.name;
        const double last = s->data()->get_Value(0, 239, L"");
        if (std::wstring(c.name) == L"VOL1") { EXPECT_EQ(last, static_cast<double>(minutes[239].volume)); }
        if (std::wstring(c.name) == L"OPEN_INTEREST") { EXPECT_EQ(last, 1239.0); }
        if (std::wstring(c.name) == L"VOLRATE") {
            double sum = 0;
            for (const auto& m : minutes) sum += static_cast<double>(m.volume);
            // The last volume over the mean volume of the day's 240 minutes: 6600 against a mean
            // of 5500 would give 1.2.
            EXPECT_NEAR(last, minutes[239].volume / (sum / 240), 1e-3);
        }
        // The pane dies at the end of this round, so the host has to drop its pointer first.
        host.subs.clear();
    }
}

TEST_F(TimeBlock, FiveDaysWithOverlaysAndTheDataWindowPicture) {
    serve(1, 5, 1000);
    open(5, 340);
    auto macd = sub(L"MACD", 340, 430);
    auto volume = sub(L"VOL1", 430, 520);
    ASSERT_EQ(block.main_Data()->get_ShowDays(), 5);
    serve(65538, 5, 5000);
    serve(3, 5, 3000);
    ASSERT_TRUE(block.add_ModalStock(65538));
    ASSERT_TRUE(block.add_ModalStock(3));
    WINDOWS_MSG key;
    key.nChar = plat::VK_LEFT;
    block.DealStandardMessage(45009, key);
    ASSERT_TRUE(testkit::pumpUntil([&] { return block.inspect() != nullptr; }));
    // The window opens on the last of 1200 bars, 1199; 300 steps left lead to 899. That is bar 179
    // of the fourth day, 59 minutes after 13:00, so the legend must read 13:59.
    for (int i = 0; i < 300; ++i) block.DealStandardMessage(45009, key);
    EXPECT_TRUE(block.line_Manager().lines().empty()) << "no drawn line of an earlier test";
    shot("timeshare_five_days.png");
    // The indicator's legend shows its title and the values at the cursor minute.
    ASSERT_NE(macd->legend(), nullptr);
    EXPECT_EQ(volume->legend(), nullptr);
    const auto& cells = macd->legend()->shown_View()->cells;
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].text.rfind(L"MACD(12,26,9)  13:59 DIF:", 0), 0u) << plat::text::toUtf8(cells[0].text);
    EXPECT_EQ(cells[1].text.rfind(L"DEA:", 0), 0u);
}



// The process keeps one store of drawn lines: tests that draw start and end
// with no lines and shown lines for the goods they use.
struct TimeLinesStoreReset {
    std::vector<std::string> blocks;
    std::vector<std::uint32_t> goods;
    // Lines are kept per goods and pane name, the shown state per goods without a pane name, so
    // the second call stands outside the inner loop.
    void clear() const {
        auto& store = CDrawLineSerialize::instance();
        for (auto id : goods) {
            for (const auto& name : blocks) store.set_serialize_data(id, PERIOD_TIMESHARE, name, {});
            store.show_hide(id, PERIOD_TIMESHARE, true);
        }
    }
    // Declared ahead of the panes in a test, so its destructor runs after theirs and clears the
    // lines they file on the way out.
    TimeLinesStoreReset(std::vector<std::string> b, std::vector<std::uint32_t> g)
        : blocks(std::move(b)), goods(std::move(g)) {
        clear();
    }
    ~TimeLinesStoreReset() { clear(); }
};

// A segment over the minutes `back` slots before the newest to the newest one.
CLineData timeSegment(const CTimeChartData& data, int newest, int back, double from, double to) {
    CLineData line;
    line.type = 1;
    line.line_width = 1;
    line.color = plat::rgb(255, 0, 255);
    // Point x counts slots back from the anchor's time: with newest 239 and back 120 the first end
    // stands at bar 119, 11:29, and the second, x = 0, at bar 239. Being tied to a time, the line
    // finds its minutes again after the data is reloaded.
    line.points = {{static_cast<double>(back), from, 0, 0}, {0, to, 0, 0}};
    line.anchor_ref = {0, 0, static_cast<double>(data.get_TimeOfIndex(newest)), 0};
    line.draw_state = 2;
    return line;
}

TEST_F(TimeBlock, DrawnLinesStandOnTheirMinutesAndReturnPerCommodity) {
    TimeLinesStoreReset reset({kTimeGraphLinesName, "MACD"}, {1, 3});
    // Answers for the first showing and the way back.
    for (int k = 0; k < 3; ++k) {
        serve(1, 1, 1000);
        serve(3, 1, 5000);
    }
    open(1);
    auto macd = sub(L"MACD", 520, 700);
    const auto& data = *block.main_Data();
    ASSERT_EQ(data.chart_Records().size(), 240u);
    // The main line runs from the range's low to its high, so its newest end must meet the top
    // edge of the graph, which is checked below within 2 rows.
    const double high = block.main_Graph()->high(), low = block.main_Graph()->low();
    ASSERT_NE(block.line_Manager().add_Line(timeSegment(data, 239, 120, low, high)), nullptr);
    ASSERT_NE(macd->line_Manager().add_Line(timeSegment(data, 239, 60, macd->low(), macd->high())), nullptr);
    block.set_Rect({0, 0, 1000, 520});
    ASSERT_TRUE(host.repaint());
    // The newest end stands on the newest minute's price point, at the top of the range.
    auto ends = [](CDrawLineManager& m) {
        // Gives no points unless there is exactly one line, so the size check of 2 also catches a
        // lost or doubled line.
        return m.lines().size() == 1 ? m.lines()[0]->record.pixel_points : std::vector<plat::Point>{};
    };
    plat::Point newest;
    ASSERT_TRUE(block.main_Graph()->index_to_Point(239, newest));
    auto main_ends = ends(block.line_Manager());
    ASSERT_EQ(main_ends.size(), 2u);
    EXPECT_NEAR(main_ends[1].x, newest.x, 5);
    EXPECT_NEAR(main_ends[1].y, block.graph_rect.top, 2);
    EXPECT_LT(main_ends[0].x, main_ends[1].x - 100);

    // Away to another commodity: its own (no) lines in both panes; back: the lines again.
    block.set_StockId(3);
    macd->set_StockId(3);
    EXPECT_TRUE(block.line_Manager().lines().empty());
    EXPECT_TRUE(macd->line_Manager().lines().empty());
    block.set_StockId(1);
    macd->set_StockId(1);
    ASSERT_EQ(block.line_Manager().lines().size(), 1u);
    ASSERT_EQ(macd->line_Manager().lines().size(), 1u);
    // The ranges are worked out again for goods 1 before painting, because goods 3, with prices
    // near 5000, had its own.
    block.main_Graph()->update_Range();
    block.update_Range();
    block.set_Rect({0, 0, 1000, 520});
    ASSERT_TRUE(host.repaint());
    main_ends = ends(block.line_Manager());
    ASSERT_EQ(main_ends.size(), 2u);
    EXPECT_NEAR(main_ends[1].x, newest.x, 5);

    // Hiding follows the stored state of the commodity; delete all empties one pane only.
    CDrawLineSerialize::instance().show_hide(1, PERIOD_TIMESHARE, false);
    EXPECT_EQ(block.DealCommandMessage(chart::kCmdHideLinesCell), -1);
    EXPECT_FALSE(block.line_Manager().lines()[0]->record.visible);
    EXPECT_EQ(macd->DealCommandMessage(chart::kCmdDrawLineDeleteAll), -1);
    EXPECT_TRUE(macd->line_Manager().lines().empty());
    EXPECT_EQ(block.line_Manager().lines().size(), 1u);
}

TEST_F(TimeBlock, LineDrawingHoldsDataAndAnchorsOutsideTheDaysFail) {
    serve(1, 1, 1000);
    open(1);
    auto vol = sub(L"VOL1", 520, 700);
    // The manager's drawing state holds the block's data messages until the line is done.
    block.line_Manager().sig_DrawState(DRAW_STATE_BEGIN);
    EXPECT_TRUE(block.is_Drawing());
    api.calls.clear();
    EXPECT_EQ(block.DealCustomizedMessage(UM_TIMEDATACOMING, 0, (11 << 16) | 1), -1);
    EXPECT_TRUE(api.calls.empty());
    // The end of the drawing sends the held message on, which shows as the one fetch. The pane's
    // own manager switches the pane's state in the same way.
    block.line_Manager().sig_DrawState(DRAW_STATE_END);
    EXPECT_FALSE(block.is_Drawing());
    EXPECT_EQ(api.calls.size(), 1u);
    vol->line_Manager().sig_DrawState(DRAW_STATE_BEGIN);
    EXPECT_TRUE(vol->is_Drawing());
    vol->line_Manager().sig_DrawState(DRAW_STATE_END);
    EXPECT_FALSE(vol->is_Drawing());

    const auto* data = block.main_Data();
    struct Case {
        double x;
        bool ok;
    };
    // x is a bar position: 239.7 still lies in the last bar and comes back as 239, while -1 and
    // 2400 fall outside the 240 bars and must fail.
    for (const Case& c : {Case{0, true}, Case{239.7, true}, Case{-1, false}, Case{240 * 10, false}}) {
        CFeedport out{c.x, 12.5, 0, 0};
        EXPECT_EQ(time_PointToAnchor(data, CFeedport{c.x, 12.5, 0, 0}, out), c.ok) << c.x;
        EXPECT_EQ(out.value2, 12.5) << "the value is kept whatever the time";
        if (!c.ok) continue;
        CFeedport back{};
        ASSERT_TRUE(time_AnchorToPoint(data, out, back)) << c.x;
        EXPECT_EQ(back.x, static_cast<int>(c.x));
        EXPECT_EQ(back.y, 12.5);
    }
    CFeedport unknown{};
    // A time outside the loaded day has no bar, so the call fails, yet the value 7 is still handed
    // over in y.
    EXPECT_FALSE(time_AnchorToPoint(data, CFeedport{0, 0, static_cast<double>(tstest::at(20200101, 930)), 7}, unknown));
    EXPECT_EQ(unknown.y, 7);
    EXPECT_FALSE(time_PointToAnchor(nullptr, CFeedport{}, unknown));
}

}  // namespace
