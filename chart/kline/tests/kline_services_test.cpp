// What the K-line block and the indicator sub-block offer their content:
// indicators that stand in for the candles, the user's saved parameters
// and the usage count of cloud formulas, overlay selection, formula
// look-ups, a signal's bar range, and indicators added over a sub-block's
// own.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../timeshare/tests/minute_fixture.h"
#include "chart/drawtools/cursor_control.h"
#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/tool_registry.h"
#include "chart_routes.h"
#include "evaldesk/fml_params.h"
#include "explain_dialog.h"
#include "index_block.h"
#include "info_mine.h"
#include "k_data.h"
#include "kline_block.h"
#include "kline_fixture.h"
#include "kline_pane.h"
#include "legend.h"
#include "quantcore/data/cloud/index_statistics.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "self_graph_data.h"
#include "text/text.h"
#include "time_chart_data.h"
#include "ui/message.h"

namespace {

using klinetest::kGoods;
using klinetest::key;
using klinetest::Pane;
using klinetest::pointer;

// Formulas made here go into the process-wide formula tree as raw pointers while the fixture stays
// their owner, so a test can change a formula's fields through the returned pointer before a block
// loads it by name.
class KLineServicesTest : public klinetest::ChartFixture {
protected:
    // The order matters: the saved parameters and the tree are looked up by the formula's address,
    // so both are cleared while the formula is still alive, and only then does added_ free it. The
    // base fixture goes last.
    void TearDown() override {
        for (auto& f : added_) {
            CFmlParams::instance()->DeleteItemByFml(f.get(), 0, -1);
            CFormulaTree::instance()->RemoveFormula(f.get());
        }
        added_.clear();
        // The tool bar is the process's; a test that showed it takes it down.
        CDrawLineTools::instance().destroy_Tools();
        // Like the tool bar, the cursor clip and the explanation dialog do not belong to a test's
        // pane, so they are reset here even when a test stopped at a failed assertion.
        drawtools::clip_Cursor(std::nullopt);
        CExplainDialog::instance().hide_Dialog();
        klinetest::ChartFixture::TearDown();
    }
    // A copy of a system indicator under a name no other test uses.
    CIndicator* addCopy(const std::wstring& of, const std::wstring& name) {
        const CFormula* source = CFormulaTree::instance()->GetFoumulaByName(of);
        EXPECT_NE(source, nullptr);
        if (source == nullptr) return nullptr;
        auto copy = std::make_unique<CIndicator>();
        copy->CopyFrom(source);
        // The name is set after CopyFrom, so nothing the copy brings along can replace it.
        copy->set_name(name);
        // The raw pointer is taken before the move. It stays good afterwards, since moving a
        // unique_ptr, or growing the vector that holds it, does not move the formula itself.
        CIndicator* raw = copy.get();
        CFormulaTree::instance()->AddFormula(raw);
        added_.push_back(std::move(copy));
        return raw;
    }
    // Owns the formulas the tree refers to. An entry must leave the tree before it is freed, which
    // is why TearDown walks this list before clearing it.
    std::vector<std::unique_ptr<CFormula>> added_;
};

TEST_F(KLineServicesTest, AnIndicatorWithTheMainChartFlagStandsInForTheCandles) {
    struct Case {
        const wchar_t* name;
        int main_chart;
        bool candles;
    };
    // The same MA formula is used twice, differing in the flag alone: with 1 the candles hide,
    // with 0 they stay. The second row shows that adding an indicator does not hide them by
    // itself.
    const Case cases[] = {{L"主图测试甲", 1, false}, {L"主图测试乙", 0, true}};
    for (const Case& c : cases) {
        CIndicator* f = addCopy(L"MA", c.name);
        ASSERT_NE(f, nullptr);
        // The flag is written to the copy in the tree before either pane below loads the formula
        // by name.
        f->m_nMainChart = c.main_chart;
        // Named in the properties at creation, and added later.
        Pane created;
        created.window.create(nullptr, plat::Rect::fromSize(0, 0, 800, 500), plat::ws::Frameless);
        // The names are handed over as a list in which a comma ends the entry, the form get_IndexM
        // also returns, so a single name must give exactly one indicator.
        created.kline.create_Graphs(&created.window, std::wstring(c.name) + L",");
        ASSERT_EQ(created.kline.indicators().size(), 1u) << c.name;
        EXPECT_EQ(created.kline.main_graph()->view()->visible, c.candles) << c.name;

        Pane pane;
        pane.create(800, 500);
        // A pane made the usual way starts with its candles visible, so a change seen after
        // add_MainIndex comes from the added formula.
        EXPECT_TRUE(pane.kline.main_graph()->view()->visible);
        ASSERT_TRUE(pane.kline.add_MainIndex(c.name));
        EXPECT_EQ(pane.kline.main_graph()->view()->visible, c.candles) << c.name;
        ASSERT_TRUE(pane.kline.delete_Formula(c.name));
        EXPECT_TRUE(pane.kline.main_graph()->view()->visible) << "the candles come back with the indicator gone";
        // The second removal finds no such indicator any more and reports it with false.
        EXPECT_FALSE(pane.kline.delete_Formula(c.name));
    }
}

TEST_F(KLineServicesTest, SavedParametersReplaceTheFormulasWhenTheyStillFit) {
    struct Case {
        const wchar_t* name;
        std::vector<float> saved;
        std::vector<float> shown;
    };
    // MA has four parameters (5, 10, 20, 60); a record of another count is stale.
    const Case cases[] = {
        {L"参数测试甲", {7, 14, 28, 56}, {7, 14, 28, 56}},
        {L"参数测试乙", {7, 14}, {5, 10, 20, 60}},
    };
    for (const Case& c : cases) {
        CIndicator* f = addCopy(L"MA", c.name);
        ASSERT_NE(f, nullptr);
        // The case table rests on this count: four saved values fit and are shown, two do not and
        // leave 5, 10, 20, 60 in force.
        ASSERT_EQ(f->m_wParamCount, 4);
        // The record is handed to CFmlParams and not freed here; TearDown has it removed through
        // the formula's address. It is filled and added before the pane loads the formula, because
        // the parameters are read from the graph right after add_MainIndex.
        auto* item = new CFmlParamsItem(f, 1, -1);
        item->m_nValueCount = static_cast<int>(c.saved.size());
        for (std::size_t i = 0; i < c.saved.size(); ++i) item->m_fValues[i] = c.saved[i];
        CFmlParams::instance()->AddItem(item);

        Pane pane;
        pane.create(800, 500);
        ASSERT_TRUE(pane.kline.add_MainIndex(c.name));
        const CSelf_GraphCore* graph = pane.kline.indicators().back().get();
        EXPECT_EQ(graph->data()->get_Params(), c.shown) << c.name;
    }
}

TEST_F(KLineServicesTest, ShowingACloudFormulaCountsOneUse) {
    // Each run names its formula anew: a use waiting to be sent is not queued twice.
    static int run = 0;
    const std::wstring name = L"云统计" + std::to_wstring(++run);
    CIndicator* cloud = addCopy(L"MA", name);
    ASSERT_NE(cloud, nullptr);
    cloud->set_cloud(true);
    // A copy without the cloud flag serves as the control. Its result is not checked here, but a
    // failed copy would show when add_MainIndex is asked for the name.
    addCopy(L"MA", name + L"本地");

    Pane pane;
    pane.create(800, 500);
    // The queue belongs to the process and may already hold uses from earlier tests, so the test
    // compares with this starting count and not with fixed numbers.
    const std::size_t before = index_statistics::instance().pending();
    ASSERT_TRUE(pane.kline.add_MainIndex(name + L"本地"));
    EXPECT_EQ(index_statistics::instance().pending(), before) << "a formula of the tree is not counted";
    ASSERT_TRUE(pane.kline.add_MainIndex(name));
    EXPECT_EQ(index_statistics::instance().pending(), before + 1);
    // The two questions differ: the first is answered by the cloud flag of a shown formula, the
    // second needs a cloud group to have been named, which a plain add_MainIndex does not do.
    EXPECT_TRUE(pane.kline.has_CloudIndicator());
    EXPECT_FALSE(pane.kline.has_CloudFormula()) << "no cloud group was named";
}

TEST_F(KLineServicesTest, OverlaysAreSelectedNamedAndRemovedBySelection) {
    Pane pane;
    pane.create(1000, 600);
    CK_Block& block = pane.kline;
    ASSERT_TRUE(block.add_ModalStock(kGoods + 1));
    ASSERT_TRUE(block.add_ModalStock(kGoods + 2));
    // Overlays are numbered from 0 in the order they were added, so the second one answers 1, and
    // an id that is not overlaid answers -1.
    EXPECT_EQ(block.get_ModalIndex(kGoods + 2), 1);
    EXPECT_EQ(block.get_ModalIndex(kGoods + 9), -1);
    std::wstring name = L"unchanged";
    // For an unknown id the string passed in is left as it was. The marker text proves this, where
    // an empty string could not tell "untouched" from "cleared".
    block.get_ModalName(kGoods + 9, name);
    EXPECT_EQ(name, L"unchanged");
    block.get_ModalName(kGoods + 1, name);
    EXPECT_EQ(name, block.overlays()[0]->data()->get_StockName());

    EXPECT_EQ(block.delete_SelectedModalStock(), 0u) << "nothing selected";
    // The candles and the indicator are selected by hand first, so the test can see both that an
    // unknown id leaves the selection alone and that a known one clears every other graph's.
    block.main_graph()->view()->selected = true;
    block.indicators()[0]->view()->selected = true;
    block.select_ModalStock(kGoods + 9);
    EXPECT_TRUE(block.main_graph()->view()->selected) << "an id not overlaid changes nothing";
    block.select_ModalStock(kGoods + 2);
    EXPECT_FALSE(block.main_graph()->view()->selected);
    EXPECT_FALSE(block.indicators()[0]->view()->selected);
    EXPECT_FALSE(block.overlays()[0]->view()->selected);
    EXPECT_TRUE(block.overlays()[1]->view()->selected);
    // The return value is the id of the overlay removed, with 0 standing for nothing removed, as
    // checked above.
    EXPECT_EQ(block.delete_SelectedModalStock(), static_cast<std::uint32_t>(kGoods + 2));
    EXPECT_EQ(block.get_ModalDataList(), std::vector<int>{kGoods + 1});
}

TEST_F(KLineServicesTest, FormulaLookupsAndRenaming) {
    Pane pane;
    pane.create(1000, 600);
    CK_Block& block = pane.kline;
    ASSERT_NE(block.find_FormulaGraph(0), nullptr);
    EXPECT_EQ(block.find_FormulaGraph(2), nullptr);
    std::vector<std::wstring> names;
    block.get_MainFormulaNames(names);
    EXPECT_EQ(names, std::vector<std::wstring>{L"MA"});
    EXPECT_FALSE(block.has_CloudIndicator());

    CSelf_GraphCore* ma = block.indicators()[0].get();
    // The reference list is written straight into the graph's data instead of coming from a
    // formula that uses another commodity. A match needs both the id and the period, so the checks
    // change one of them at a time.
    ma->data()->get_refCommodity() = {{kGoods + 5, static_cast<int>(PERIOD_DAY)}};
    EXPECT_TRUE(block.has_RefCommodity(kGoods + 5, PERIOD_DAY));
    EXPECT_FALSE(block.has_RefCommodity(kGoods + 5, PERIOD_WEEK));
    EXPECT_FALSE(block.has_RefCommodity(kGoods + 6, PERIOD_DAY));

    block.rename_Formula(L"MA", L"");
    EXPECT_EQ(block.get_IndexM(), L"MA,") << "an empty name renames nothing";
    block.rename_Formula(L"MA", L"EXPMA");
    EXPECT_EQ(block.get_IndexM(), L"EXPMA,");
    // Renaming is checked through the name list alone. The values are read only after the formula
    // has been updated under its new name and the window painted.
    block.update_Formula(L"EXPMA");
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_FALSE(block.indicators()[0]->view()->get_Series().empty()) << "the renamed indicator is computed";
}

// Clicks the tool's cell on the drawing tool bar, shown for the window.
void klinePickDrawingTool(plat::Window& owner, int type) {
    CDrawLineTools& bar = CDrawLineTools::instance();
    for (int group = 0; group <= 8; ++group) {
        const auto items = CDrawLineTools::tool_List(group, kToolHostKLine);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].command != chart::drawLineCommand(type)) continue;
            bar.create_Tools(group, &owner, kToolHostKLine);
            bar.set_Position(true, 1300, 0);
            const int index = static_cast<int>(i);
            // Cells stand three to a row at a pitch of 29 pixels, and 14 leads to a cell's middle.
            // Index 4 is column 1, row 1, so its centre is at x = margin + 29 + 14 = margin + 43
            // and y = 46 + 29 + 14 = 89.
            const plat::Point centre{bar.margin + (index % 3) * 29 + 14, 46 + (index / 3) * 29 + 14};
            plat::send(bar.window()->handle(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(centre));
            ASSERT_EQ(bar.selected_DrawingType(), type);
            return;
        }
    }
    FAIL() << "no cell for type " << type;
}

TEST_F(KLineServicesTest, APickedToolDrawsOnTheKLineBlockAndDeleteTakesTheLineFirst) {
    Pane pane;
    pane.create(1200, 700);
    CK_Block& block = pane.kline;
    // The command opens the cross-hair, so the press below has something to end.
    block.DealCommandMessage(45110);
    ASSERT_TRUE(block.cross_hair_on);
    klinePickDrawingTool(pane.window, 1);
    const plat::Rect r = block.inner_rect;
    // Both points are offsets from the block's inner rectangle, so the drag stays within the chart
    // area whatever the axes and legend take up.
    const plat::Point from{r.left + 200, r.top + 150}, to{r.left + 500, r.top + 250};
    EXPECT_EQ(block.DealStandardMessage(UM_LBUTTONDOWN, pointer(from.x, from.y)), 0);
    EXPECT_FALSE(block.cross_hair_on) << "a press the tool takes ends the cross-hair";
    block.DealStandardMessage(UM_MOUSEMOVE, pointer(to.x, to.y));
    block.DealStandardMessage(UM_LBUTTONUP, pointer(to.x, to.y));
    ASSERT_EQ(block.line_manager().lines().size(), 1u);
    EXPECT_EQ(CDrawLineTools::instance().get_SelectedType(), 0) << "the finished line lets the tool go";

    // Grabbed again, the line goes with Delete while the indicator stays.
    const plat::Point middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
    EXPECT_EQ(block.DealStandardMessage(UM_LBUTTONDOWN, pointer(middle.x, middle.y)), 0);
    block.DealStandardMessage(UM_LBUTTONUP, pointer(middle.x, middle.y));
    EXPECT_EQ(block.DealStandardMessage(UM_KEYUP, key(46)), 0);
    EXPECT_TRUE(block.line_manager().lines().empty());
    EXPECT_EQ(block.indicators().size(), 1u);
}

TEST_F(KLineServicesTest, AnIndicatorLeavingTakesItsExplanationAlong) {
    Pane pane;
    pane.create(1000, 600);
    CExplainDialog& explain = CExplainDialog::instance();
    auto shown = [&](const std::wstring& name) { return explain.entries().count(name) != 0; };
    for (const wchar_t* name : {L"MA", L"VOL", L"MACD"}) explain.set_Indicator({stExplainItem::makeText(L"说明")}, name);
    explain.show_At({600, 100});
    // Showing the dialog may take effect only once messages have run, so the test pumps them until
    // it is visible. Otherwise the removals below could be tried against a dialog not yet open.
    ASSERT_TRUE(testkit::pumpUntil([&] { return explain.isVisible(); }));
    // From the main graph, and from a sub-block changing its indicator.
    ASSERT_TRUE(pane.kline.delete_Formula(L"MA"));
    EXPECT_FALSE(shown(L"MA"));
    // The message carries a bare pointer to the characters, so the string is a named local that
    // outlives the call.
    const std::wstring kdj = L"KDJ";
    pane.macd.DealCustomizedMessage(45302, 0, reinterpret_cast<std::intptr_t>(kdj.c_str()));
    EXPECT_FALSE(shown(L"MACD"));
    EXPECT_TRUE(shown(L"VOL")) << "the others stay";
}

TEST_F(KLineServicesTest, ASignalsRangeShowsAtLeastTwentyBarsFromFiveBefore) {
    Pane pane;
    pane.create(1000, 600);
    CK_Data* bars = pane.kline.main_graph()->data();
    const int count = bars->get_Count();
    // The fixed bar numbers reach 140 and the last case counts back 45 from the newest bar; 200
    // bars keep all of them inside the data.
    ASSERT_GE(count, 200);
    auto time_of = [&](int bar) { return static_cast<std::int64_t>(bars->get_FetchData()->items[static_cast<std::size_t>(bar)].time); };
    struct Case {
        int start, end;  // bar indexes; -1: a time no bar has
        int first, last;
    };
    // Worked through: 100 - 5 = 95 already leaves enough bars up to 140. For 100..105 the same
    // lead would show just 11 bars, so the start moves back to 105 - 20 = 85. For 3..10 both sums
    // fall below zero and the start stays at 0.
    const Case cases[] = {
        {100, 140, 95, 140},    // long: five bars of lead
        {100, 105, 85, 105},    // short: twenty bars before the end
        {3, 10, 0, 10},         // not before the first bar
        {count - 40, -1, count - 45, count - 1},  // an end not held: the newest bar
    };
    // All cases run on one pane, so each range also has to replace the one left by the case
    // before.
    for (const Case& c : cases) {
        const std::int64_t end = c.end >= 0 ? time_of(c.end) : 20991231000000000LL;
        pane.kline.show_Range(L"MA", time_of(c.start), end);
        EXPECT_EQ(bars->get_FirstIndex(), c.first) << c.start << ".." << c.end;
        EXPECT_EQ(bars->get_LastIndex(), c.last) << c.start << ".." << c.end;
    }
}

TEST_F(KLineServicesTest, ASignalsRangeIsMarkedByTheIndicatorOfItsFormulasKind) {
    // The main-graph indicator of the named formula's kind takes the
    // signal's bars: a formula on the price scale marks them on its first
    // line (placement 1) or the first and the last on two lines (2). A
    // formula of another kind names no indicator of the chart.
    auto trading = std::make_unique<CTradeSystem>();
    trading->set_name(L"交易信号");
    CFormulaTree::instance()->AddFormula(trading.get());
    added_.push_back(std::move(trading));
    struct Case {
        const wchar_t* name;
        int placement;
        std::vector<std::pair<int, int>> marked;  // (line, bar) at 1.0
    } cases[] = {
        {L"信号一", 1, {{0, 100}, {0, 140}}},
        {L"信号二", 2, {{0, 100}, {1, 140}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::text::toUtf8(c.name));
        CIndicator* formula = addCopy(L"MA", c.name);
        ASSERT_NE(formula, nullptr);
        formula->m_nMainOverlay = c.placement;
        // Named by the signal (the chart shows it), or by another indicator
        // the chart does not show: the shown one of that kind marks.
        for (const wchar_t* named : {c.name, L"KDJ"}) {
            SCOPED_TRACE(plat::text::toUtf8(named));
            Pane pane;
            pane.create(1000, 600);
            ASSERT_TRUE(pane.kline.add_MainIndex(c.name));
            CK_Data* bars = pane.kline.main_graph()->data();
            auto time_of = [&](int bar) {
                return static_cast<std::int64_t>(bars->get_FetchData()->items[static_cast<std::size_t>(bar)].time);
            };
            // KDJ is not on this chart, yet the look-up returns the shown indicator because it
            // goes by the formula's kind. The name check below confirms which graph was found.
            CSelf_GraphCore* graph = pane.kline.find_SameTypeIndex(named, L"");
            ASSERT_NE(graph, nullptr);
            ASSERT_EQ(graph->data()->get_IndexName(), std::wstring_view(c.name));
            const CSelfGraph_Data* signal = graph->data();
            const auto lines = signal->get_LineNames();
            // The loop below reads lines[1] even for placement 1, so two line names must exist.
            ASSERT_GE(lines.size(), 2u);
            pane.kline.show_Range(L"交易信号", time_of(100), time_of(140));
            // Bar 120 still holds the formula's own non-zero value at this point. After the right
            // signal the same bar must read 0.0, so this check also shows that the zeros below
            // come from the marking.
            EXPECT_NE(signal->get_Value(0, 120, lines[0]), 0.0) << "a trading system's signal marked an indicator";
            pane.kline.show_Range(named, time_of(100), time_of(140));
            EXPECT_EQ(bars->get_FirstIndex(), 95);
            EXPECT_EQ(bars->get_LastIndex(), 140);
            // The bars chosen are the two ends, one between them, and the neighbours just outside,
            // so a mark that is off by one or fills the whole range is caught.
            for (int line : {0, 1})
                for (int bar : {99, 100, 120, 140, 141}) {
                    const bool marked =
                        std::find(c.marked.begin(), c.marked.end(), std::pair{line, bar}) != c.marked.end();
                    const double value = signal->get_Value(line, bar, lines[static_cast<std::size_t>(line)]);
                    if (marked) {
                        EXPECT_EQ(value, 1.0) << line << " " << bar;
                    } else if (line == 0 || c.placement == 2) {
                        EXPECT_EQ(value, 0.0) << line << " " << bar;
                    }
                }
            // A new run of the formula keeps the marks.
            ASSERT_TRUE(graph->update_Range());
            EXPECT_EQ(signal->get_Value(0, 100, lines[0]), 1.0);
        }
    }
}

TEST_F(KLineServicesTest, ASubBlockDrawsAddedIndicatorsAndDeletesOnlyThoseSelected) {
    Pane pane;
    pane.create(1200, 700);
    CIndex_Block& vol = pane.vol;
    EXPECT_FALSE(vol.add_Graph(L""));
    ASSERT_TRUE(vol.add_Graph(L"MA"));
    ASSERT_EQ(vol.added_graphs().size(), 1u);
    // Held by reference on purpose: the same list is read again after the deletion below and must
    // have shrunk by then. The block's own title comes first, the added one second.
    const auto& items = vol.legend()->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].second->name, L"MA");
    // The paint comes before the series and the title's rectangle are read, since the click below
    // depends on where the title was laid out.
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_FALSE(vol.added_graphs()[0]->view()->get_Series().empty()) << "the added indicator is computed";

    // A click on the added title selects it alone.
    const plat::Rect r = items[1].second->rect;
    // The smaller of left and right is used, so the click lands 4 pixels inside the title even if
    // the rectangle runs from right to left.
    EXPECT_EQ(vol.DealStandardMessage(UM_LBUTTONUP, pointer(std::min(r.left, r.right) + 4, (r.top + r.bottom) / 2)), 0);
    EXPECT_TRUE(vol.added_graphs()[0]->view()->selected);
    EXPECT_FALSE(vol.graph()->view()->selected);

    // Delete with the block's own indicator selected removes nothing.
    vol.added_graphs()[0]->view()->selected = false;
    vol.graph()->view()->selected = true;
    EXPECT_EQ(vol.DealStandardMessage(UM_KEYDOWN, key(46)), 0);
    EXPECT_EQ(vol.added_graphs().size(), 1u);
    // Now both indicators are selected, and the key removes the added one while the block's own
    // VOL stays, as the legend confirms.
    vol.added_graphs()[0]->view()->selected = true;
    EXPECT_EQ(vol.DealStandardMessage(UM_KEYDOWN, key(46)), 0);
    EXPECT_TRUE(vol.added_graphs().empty());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].second->name, L"VOL");
    EXPECT_FALSE(vol.delete_SelectedGraph());

    // The pane's close button stands in its corner; a pane that cannot be
    // closed shows none (the frame and grid under it stay).
    auto corner = [&] {
        EXPECT_TRUE(pane.window.repaint());
        return pane.window.grab();
    };
    ASSERT_FALSE(vol.close_rect.isEmpty());
    const plat::Image with_button = corner();
    vol.closable = false;
    const plat::Image without = corner();
    // Counts the pixels that change when the button goes. The limit asks for a visible difference
    // without fixing the button's exact look.
    int differing = 0;
    for (int y = vol.close_rect.top; y < vol.close_rect.bottom; ++y)
        for (int x = vol.close_rect.left; x < vol.close_rect.right; ++x)
            differing += with_button.pixelColor(x, y) != without.pixelColor(x, y);
    EXPECT_GT(differing, 10);
}

TEST_F(KLineServicesTest, SubBlockChangeMessageRefreshesAndReferences) {
    Pane pane;
    pane.create(1200, 700);
    CIndex_Block& macd = pane.macd;
    // The change message carries the cloud group in wParam; none here.
    const std::wstring kdj = L"KDJ";
    EXPECT_EQ(macd.DealCustomizedMessage(45302, 0, reinterpret_cast<std::intptr_t>(kdj.c_str())), 0);
    EXPECT_EQ(macd.get_BlockName(), kdj);
    EXPECT_TRUE(macd.get_Data()->cloud_group().empty());
    const std::wstring group = L"测试组";
    // The block already shows KDJ, so the message is answered with 0 but the new group is ignored;
    // a group is taken over only along with a change of indicator, as the RSI step shows.
    EXPECT_EQ(macd.DealCustomizedMessage(45302, reinterpret_cast<std::intptr_t>(group.c_str()),
                                         reinterpret_cast<std::intptr_t>(kdj.c_str())),
              0);
    EXPECT_TRUE(macd.get_Data()->cloud_group().empty()) << "the same indicator is not switched again";
    const std::wstring rsi = L"RSI";
    macd.DealCustomizedMessage(45302, reinterpret_cast<std::intptr_t>(group.c_str()),
                               reinterpret_cast<std::intptr_t>(rsi.c_str()));
    EXPECT_EQ(macd.get_Data()->cloud_group(), group);
    // Changing by name alone drops the group that came with RSI.
    macd.change_Indicator(L"MACD");
    EXPECT_TRUE(macd.get_Data()->cloud_group().empty());
    // A pane made for a cloud group's formula keeps the group from the start.
    CIndex_Block grouped;
    // This block borrows the pane's window and the main graph's data. It is declared after the
    // pane and so is destroyed before them.
    grouped.create_Graph(&pane.window, pane.kline.main_graph()->data(), L"云组指标", group);
    EXPECT_EQ(grouped.get_Data()->cloud_group(), group);
    EXPECT_EQ(grouped.get_BlockName(), L"云组指标");

    macd.get_Data()->get_refCommodity() = {{kGoods + 3, static_cast<int>(PERIOD_DAY)}};
    EXPECT_TRUE(macd.has_RefCommodity(kGoods + 3, PERIOD_DAY));
    EXPECT_FALSE(macd.has_RefCommodity(kGoods + 4, PERIOD_DAY));

    // Refreshing recomputes every pane but the financial analysis one.
    int computed = 0;
    // The slot writes to a local by reference. It is disconnected at the end because the pane was
    // declared earlier and outlives the counter, so a late signal must not reach it.
    auto counter = macd.get_Data()->connect_TypeSignal([&](int) { ++computed; });
    macd.refresh_Unless_Financial();
    EXPECT_GT(computed, 0);
    ASSERT_TRUE(pane.window.repaint());
    EXPECT_FALSE(macd.graph()->view()->get_Series().empty());
    counter.disconnect();
}

TEST_F(KLineServicesTest, LegendRefreshRedrawsItsItemsInsideTheLegendOnly) {
    Pane pane;
    pane.create(1200, 700);
    CIndex_Block& vol = pane.vol;
    // The first paint lays out the legend; the rectangle, cells and text area used below are read
    // after it.
    ASSERT_TRUE(pane.window.repaint());
    CGraphLegendControlBase& legend = *vol.legend();
    const plat::Rect area = legend.get_Rect();
    ASSERT_FALSE(area.isEmpty());
    // A colour the chart is not expected to draw, compared exactly, so any pixel still carrying it
    // was not painted over.
    const plat::Color stale = plat::rgb(255, 0, 255);
    // Stale pixels over the legend and a band below it, drawn outside paint.
    auto smear = [&] {
        // Draws straight onto the window outside a paint, reaching 10 pixels below the legend to
        // show whether a refresh spills over.
        plat::Canvas dc = pane.window.canvas();
        ASSERT_TRUE(dc.isValid());
        dc.fillRect({area.left, area.top, area.right, area.bottom + 10}, stale);
    };
    auto staleIn = [&](const plat::Image& shot, const plat::Rect& r) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) count += shot.pixelColor(x, y) == stale;
        return count;
    };
    CLegend_View& first = *legend.items()[0].second;
    ASSERT_FALSE(first.cells.empty());
    const plat::Rect text = first.text_area;
    ASSERT_FALSE(text.isEmpty());

    smear();
    legend.refresh();
    const plat::Image refreshed = pane.window.grab();
    EXPECT_EQ(staleIn(refreshed, text), 0) << "the item's texts are drawn again at once";
    // The band checked is rows bottom + 2 to bottom + 7, six rows kept 2 pixels clear of the
    // legend and of the smear's lower edge. All of its width times 6 pixels must still be stale.
    EXPECT_EQ(staleIn(refreshed, {area.left, area.bottom + 2, area.right, area.bottom + 8}),
              (area.right - area.left) * 6)
        << "nothing is drawn below the legend";

    // Until the first item has texts there is nothing to draw.
    const std::vector<stLegendCell> cells = first.cells;
    first.cells.clear();
    smear();
    legend.refresh();
    EXPECT_EQ(staleIn(pane.window.grab(), text), (text.right - text.left) * (text.bottom - text.top));
    first.cells = cells;
}

TEST_F(KLineServicesTest, MissingAndShareableMainGraphFormulas) {
    static int run = 0;
    const std::wstring suffix = std::to_wstring(++run);
    CIndicator* shared = addCopy(L"BOLL", L"共享检查" + suffix);
    CIndicator* missing = addCopy(L"MA", L"缺失检查" + suffix);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(missing, nullptr);
    shared->set_cloud(true);

    Pane pane;
    pane.create(1000, 600);
    CK_Block& block = pane.kline;
    struct Step {
        const wchar_t* what;
        std::function<void()> act;
        bool missing, marked;
    };
    // The steps build on one another in a single block, so their order matters. An assertion
    // failing inside a step ends that step only, and the checks after it still run.
    const Step steps[] = {
        {L"a system indicator", [] {}, false, false},
        {L"a cloud formula of the tree", [&] { ASSERT_TRUE(block.add_MainIndex(shared->GetName())); }, false, true},
        // One indicator per kind: each new one takes the place of the last.
        {L"a formula since taken out of the tree",
         [&] {
             ASSERT_TRUE(block.add_MainIndex(missing->GetName()));
             // Only the tree forgets the formula. The object lives on in added_, so its name can
             // still be read in the next step, and TearDown will ask the tree to remove it once
             // more.
             CFormulaTree::instance()->RemoveFormula(missing);
         },
         true, false},
        {L"the missing one gone", [&] { ASSERT_TRUE(block.delete_Indicator(missing->GetName())); }, false, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(block.has_MissingFormula(), step.missing) << plat::text::toUtf8(step.what);
        EXPECT_EQ(block.has_MarkedFormula(), step.marked) << plat::text::toUtf8(step.what);
    }
}

TEST_F(KLineServicesTest, EveryBlockAnswersItsCursorPointThroughTheBase) {
    Pane pane;
    pane.create(1200, 700);
    // The blocks are reached through const references to the base class, so the call has to find
    // each block's own answer from there.
    const CBasic_Block& kline = pane.kline;
    const CBasic_Block& vol = pane.vol;
    // Left opens the cross-hair on the newest shown bar.
    pane.kline.DealStandardMessage(UM_KEYDOWN, key(37));
    ASSERT_TRUE(pane.kline.cross_hair_on);
    const CK_Data* bars = pane.kline.main_graph()->data();
    // bar_Point counts from the first bar shown, not from the start of the data, hence the
    // difference of the two indexes.
    EXPECT_EQ(kline.get_CursorPoint(), pane.kline.bar_Point(bars->get_LastIndex() - bars->get_FirstIndex()));
    // A block without a cross-hair of its own answers the mouse.
    EXPECT_EQ(vol.get_CursorPoint(), pane.window.screenToClient(plat::Window::cursorPos()));
    // A block not yet given a window has nothing to convert the mouse position with and answers
    // the origin.
    CIndex_Block unplaced;
    EXPECT_EQ(static_cast<const CBasic_Block&>(unplaced).get_CursorPoint(), (plat::Point{0, 0}));
}

TEST_F(KLineServicesTest, SubBlockLinesFollowItsPeriodAndSmallGraphsTakeNone) {
    auto& store = CDrawLineSerialize::instance();
    // Empties the stored lines of both periods before the test and again on leaving it, even after
    // a failed assertion. It is declared before the pane, so it is destroyed after it and also
    // clears whatever the pane's blocks store on their way out.
    struct ClearPeriodLines {
        CDrawLineSerialize& store;
        void clear() {
            for (eTimePeriod_T period : {PERIOD_DAY, PERIOD_WEEK}) store.set_serialize_data(kGoods, period, "VOL", {});
        }
        ~ClearPeriodLines() { clear(); }
    } clean{store};
    clean.clear();
    Pane pane;
    pane.create(1200, 700);
    CIndex_Block& vol = pane.vol;
    // The stock is set before the line is added, so the line is kept under the same id that the
    // guard above clears.
    vol.set_StockId(kGoods);
    CLineData line;
    line.type = 1;
    line.line_width = 1;
    line.points = {{40, 0, 0, 0}, {0, 0, 0, 0}};
    line.draw_state = 2;
    ASSERT_NE(vol.line_manager().add_Line(line), nullptr);

    const struct {
        eTimePeriod_T period;
        std::size_t lines;
    } periods[] = {{PERIOD_WEEK, 0}, {PERIOD_DAY, 1}, {PERIOD_WEEK, 0}, {PERIOD_DAY, 1}};
    for (const auto& p : periods) {
        vol.set_Period(p.period);
        EXPECT_EQ(vol.line_manager().lines().size(), p.lines) << p.period;
    }

    // A small graph's block takes no lines, whenever it is told.
    EXPECT_TRUE(vol.large_Graph());
    EXPECT_FALSE(vol.line_manager().disabled);
    vol.set_LargeGraph(false);
    EXPECT_TRUE(vol.line_manager().disabled);
    vol.set_LargeGraph(true);
    EXPECT_FALSE(vol.line_manager().disabled);
    CIndex_Block small;
    // Here the flag is set before the block has its graph, the reverse of the order above, and
    // must still hold after creation.
    small.set_LargeGraph(false);
    small.create_Graph(&pane.window, pane.kline.main_graph()->data(), L"VOL");
    EXPECT_TRUE(small.line_manager().disabled);
}

TEST_F(KLineServicesTest, SubBlockAnchorsOverMinuteDataCarryTheMinutesTime) {
    tstest::MinuteApi api;
    api.exchange(1, tstest::kDay);
    api.commodity(1, 1, 1, u"Bank");
    auto minutes = tstest::day(20261214, tstest::kDay, 1000);
    // Only the first 30 minutes are served, so positions from 30 on belong to the day but have no
    // bar.
    minutes.resize(30);  // 09:30 .. 09:59
    api.answer(1, minutes, 990);
    klinetest::PaneWindow window;
    ASSERT_TRUE(window.create(nullptr, plat::Rect::fromSize(0, 0, 800, 300), plat::ws::Frameless | plat::ws::Visible));
    CTimeChartData data(&window);
    data.change_Stock(1);
    data.clear_Data();
    ASSERT_TRUE(data.fetch_Data(false, 0));
    ASSERT_EQ(data.get_Period(), PERIOD_TIMESHARE);

    CIndex_Block block;
    block.create_Graph(&window, &data, L"VOL", L"", minute_SourceHooks());
    block.set_Rect({0, 0, 800, 300});
    // An anchor's x counts from the first bar shown, so the cases give positions in the day and
    // this index is taken off before the call.
    const int first = block.get_Data()->get_FirstIndex();
    // Position 29.5 falls within minute 29, giving 09:59. Position 100 is 100 minutes after 09:30,
    // giving 11:10, although only 30 minutes are held.
    const struct {
        double position;
        bool ok;
        std::int64_t time;
    } cases[] = {
        {0, true, tstest::at(20261214, 930)},
        {29.5, true, tstest::at(20261214, 959)},
        {100, true, tstest::at(20261214, 1110)},  // a minute of the day not traded yet
        {240, false, 0},                          // beyond the day held
    };
    for (const auto& c : cases) {
        CFeedport in, out;
        in.x = c.position - first;
        in.y = 7.5;
        // Starts as the opposite of the expected answer, so a call that does not write the flag
        // fails the check.
        bool ok = !c.ok;
        block.anchor_to_Time(in, out, ok);
        EXPECT_EQ(ok, c.ok) << c.position;
        if (!c.ok) continue;
        EXPECT_EQ(static_cast<std::int64_t>(out.time), c.time) << c.position;
        // A minute that has not traded has a time but no bar, so there is no way back to check for
        // position 100.
        if (c.position >= static_cast<double>(minutes.size())) continue;
        // A held minute's time leads back to its bar.
        CFeedport back;
        block.time_to_Anchor(out, back, ok);
        EXPECT_TRUE(ok) << c.position;
        // The way back gives whole bars: 29.5 went out as 09:59 and returns as 29, again less the
        // first index shown.
        EXPECT_EQ(back.x, std::trunc(c.position) - first) << c.position;
    }
    // An indicator added to the block runs over the same minutes.
    ASSERT_TRUE(block.add_Graph(L"VOL"));
    const CSelfGraph_Data& added = *block.added_graphs().back()->data();
    EXPECT_EQ(added.find_TimeIndex(tstest::at(20261214, 959)), 29);
    EXPECT_EQ(added.get_SlotCount(), block.get_Data()->get_SlotCount());
    EXPECT_GT(added.get_SlotCount(), 0);
}

// The test service's information days are read by the marks as the
// system's own: kinds from the flags, the day, and the size of the day's list.
TEST(KLineMineService, DaysServedAsTheMarksReadThem) {
    // The service is called directly through its route functions, so neither a chart nor a running
    // server is needed.
    testkit::ChartServiceConfig config;
    config.mine_days = [](int, const std::string& code) {
        return code == "600000" ? std::vector<std::pair<int, std::string>>{{20100504, "010"}, {20100506, ""}, {20100507, "111"}}
                                : std::vector<std::pair<int, std::string>>{};
    };
    config.mine_items = [](int, const std::string&, const std::string& day) {
        if (day == "2010-05-04") return std::vector<std::string>{"第一条公告", "第二条较长的一条公告"};
        return std::vector<std::string>{"公告"};
    };
    const testkit::ChartServiceRoutes routes(config);
    testkit::HttpRequest request;
    request.query = {{"t", "1"}, {"c", "600000"}};
    const testkit::HttpResponse answer = routes.mine(request);
    ASSERT_EQ(answer.status, 200);
    const std::vector<stMineMark> marks = parse_MineList(answer.body);
    ASSERT_GE(marks.size(), 3u);
    struct Case {
        int date;
        int kind;  // -1: made by the service, one of the four
        int width, lines;
    };
    // The width is the longest item's length in characters, not bytes, and the lines are the
    // number of items: two items, the longer of 10 characters, give 10 and 2, while the single
    // two-character item gives 2 and 1. The day with empty flags gets its kind from the service,
    // so only the range 1 to 4 can be checked.
    const Case cases[] = {{20100504, 2, 10, 2}, {20100506, -1, 2, 1}, {20100507, 4, 2, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(marks[i].date, c.date);
        if (c.kind >= 0)
            EXPECT_EQ(marks[i].kind, c.kind) << c.date;
        else
            EXPECT_TRUE(marks[i].kind >= 1 && marks[i].kind <= 4) << int(marks[i].kind);
        EXPECT_EQ(marks[i].width, c.width) << c.date;
        EXPECT_EQ(marks[i].lines, c.lines) << c.date;
    }
    EXPECT_EQ(index_MineDays(marks).size(), 3u) << "every served day finds its bar";
    // The day's list page holds as many items as the mark announces.
    request.query["d"] = "2010-05-04";
    const std::string page = routes.mineList(request).body;
    std::size_t items = 0;
    // Each search resumes one character past the last hit, so every item tag is counted once.
    for (std::size_t at = page.find("<li>"); at != std::string::npos; at = page.find("<li>", at + 1)) ++items;
    EXPECT_EQ(items, 2u);
}

}  // namespace
