// The multi-stock grid on a full page: filling the cells from the block,
// paging, moving between cells, switching count and kind, the menu, removing
// from a custom block, and a picture of the 3 x 3 time-share grid.
#include <memory>

#include <gtest/gtest.h>

#include "cmd_content.h"
#include "composite_fixture.h"
#include "k_time_multi_content.h"
#include "mult_stock_content.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/qvserialize.h"
#include "small_helpers.h"
#include "theme.h"
#include "ui/application.h"
#include "ui/image.h"
#include "ui/menu.h"

namespace {

using composite_test::BlockApi;
using composite_test::CompositePage;

constexpr std::uint32_t kGridBlock = 0xFFFD0003;  // a custom block of the user
// Has the same members as the custom block, so a difference in behaviour comes from the block id
// alone.
constexpr std::uint32_t kGridSystemBlock = 0xFFFC0105;

// Handles pending events before each check, so that posted messages can arrive while waiting. It
// gives up after 30 seconds.
bool gridPumpUntil(const std::function<bool()>& done) {
    return testkit::waitFor(
        [&] {
            plat::Application::processEvents();
            return done();
        },
        std::chrono::seconds(30));
}

class MultStock : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // K-line charts write their commodity into the shared goods.
        QvContent::SetShare(QvShare{});
        composite_test::copy_SysData(home_.root());
        qvtheme::load(home_.root() / "sys" / "theme.ini");
        composite_test::load_Formulas();
        api_.exchange(1, tstest::kDay);
        const char16_t* names[] = {u"浦发银行", u"招商银行", u"工商银行", u"中国平安", u"贵州茅台",
                                   u"万科A",    u"平安银行", u"五粮液",   u"格力电器", u"美的集团"};
        // Ten names serve twenty commodities: ids 11 to 20 reuse them with a B added, so 12 is the
        // name of 2 plus B. Start prices differ too, from 937 for id 1 to 3540 for id 20.
        for (std::uint32_t id = 1; id <= 20; ++id) {
            api_.commodity(id, 1, 1, std::u16string(names[(id - 1) % 10]) + (id > 10 ? u"B" : u""));
            api_.serve_Minutes(id, 800 + 137 * static_cast<int>(id));
            list_.push_back(id);
        }
        api_.members[kGridBlock] = list_;
        api_.members[kGridSystemBlock] = list_;
        ASSERT_TRUE(page_.open(1920, 1080));
    }
    void TearDown() override {
        // The menu answerer and the shared goods outlive a test, so both are reset here to keep
        // one test's choice out of the next.
        plat::setMenuAnswerer(nullptr);
        page_.panel.reset();
        QvContent::SetShare(QvShare{});
    }
    // A grid filling the page, showing `goods` of `block`.
    CQvMultStock_Content* open(std::uint32_t goods, std::uint32_t block = kGridBlock, int count = 9, int kind = 8) {
        // Count and kind are set before Create, so the grid is built with them from the start.
        auto* grid = new CQvMultStock_Content;
        grid->properties()->GraphCount = count;
        grid->properties()->GraphType = kind;
        grid->Create(&page_);
        page_.panel->SetContent(grid);
        page_.panel->SetRect(page_.clientRect());
        // The commodity is stored both as the block's remembered one and in the shared goods,
        // because the link message passed to fetchgoodsdata below is empty and names neither block
        // nor commodity.
        save_CommodityId(block, goods);
        QvShare share;
        share.goods_id = goods;
        share.block_id = block;
        QvContent::SetShare(share);
        grid->fetchgoodsdata({});
        return grid;
    }
    // The commodity each cell shows, 0 for an empty cell.
    static std::vector<std::uint32_t> shown(const CQvMultStock_Content& grid) {
        // Ids start at 1 in this fixture, so 0 cannot be mistaken for a commodity.
        std::vector<std::uint32_t> out;
        for (QvContent* chart : grid.charts())
            out.push_back(grid.is_emptyContent(chart) ? 0 : chart->get_goods_info().goods_id);
        return out;
    }
    // If the active chart is not among the cells, the result is the number of cells, such as 9,
    // which matches no valid index.
    static int active_Cell(const CQvMultStock_Content& grid) {
        const auto all = grid.charts();
        return static_cast<int>(std::find(all.begin(), all.end(), grid.active_Chart()) - all.begin());
    }
    // The message code matters as well as the key: the tests send arrows with 45009, and paging
    // and delete with 45010.
    static int key(CQvMultStock_Content& grid, int code, int vk) {
        WINDOWS_MSG m;
        m.nChar = vk;
        return grid.DealStandardMessage(code, m);
    }
    // Presses and releases in the middle of the cell, which makes it the active one. The grid must
    // have its rectangle by then, and the cell must be below the chart count, as the index is not
    // checked.
    static void press_Cell(CQvMultStock_Content& grid, int cell) {
        const plat::Rect r = grid.charts()[static_cast<std::size_t>(cell)]->get_Rect();
        WINDOWS_MSG m;
        m.x = (r.left + r.right) / 2;
        m.y = (r.top + r.bottom) / 2;
        grid.DealStandardMessage(45001, m);
        grid.DealStandardMessage(45002, m);
    }

    testkit::UiHome home_{COMPOSITE_SKIN_DIR};
    BlockApi api_;
    CompositePage page_;
    std::vector<std::uint32_t> list_;
};

TEST_F(MultStock, CellsFollowTheBlockFromTheCurrentCommodityAndPage) {
    CQvMultStock_Content* grid = open(16);
    ASSERT_EQ(grid->charts().size(), 9u);
    // The grid starts at the current commodity and not at a multiple of nine: 16 has index 15, so
    // the cells take indexes 15 to 19 and the last four stay empty.
    EXPECT_EQ(grid->first_Index(), 15);
    EXPECT_EQ(shown(*grid), (std::vector<std::uint32_t>{16, 17, 18, 19, 20, 0, 0, 0, 0}));
    // The cells of one grid are equal: three rows of three.
    const auto all = grid->charts();
    EXPECT_EQ(all[0]->get_Rect().top, all[2]->get_Rect().top);
    EXPECT_LT(all[2]->get_Rect().bottom, all[3]->get_Rect().bottom);
    EXPECT_NEAR(all[0]->get_Rect().width(), all[4]->get_Rect().width(), 3);

    // The next page would start at 15 + 9 = 24, beyond the 20 members, so the grid stays where it
    // is.
    EXPECT_EQ(key(*grid, 45010, 34), 0);  // page down: past the end, nothing
    EXPECT_EQ(grid->first_Index(), 15);
    EXPECT_EQ(key(*grid, 45010, 33), 0);
    // One page back is 15 - 9 = 6, and index 6 holds commodity 7.
    EXPECT_EQ(shown(*grid), (std::vector<std::uint32_t>{7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // 6 - 9 would be negative, so the page stops at index 0 and is still a full one.
    EXPECT_EQ(key(*grid, 45010, 33), 0);  // not before the first
    EXPECT_EQ(grid->first_Index(), 0);
    WINDOWS_MSG wheel;
    wheel.nDelta = 0;  // no delta pages forward
    EXPECT_EQ(grid->DealStandardMessage(45008, wheel), 0);
    EXPECT_EQ(grid->first_Index(), 9);
    wheel.nDelta = 120;
    grid->DealStandardMessage(45008, wheel);
    EXPECT_EQ(grid->first_Index(), 0);
    std::uint32_t remembered = 0;
    ASSERT_TRUE(get_saveCommodityId(kGridBlock, remembered));
    // Opening the grid stored 16 for this block; paging has replaced it with the first commodity
    // of the page now shown.
    EXPECT_EQ(remembered, 1u);
}

TEST_F(MultStock, ArrowKeysWrapWithinRowsAndColumns) {
    CQvMultStock_Content* grid = open(1);
    // Keys 37 to 40 are left, up, right and down. Up and down wrap inside a column: up from 0
    // gives 6, down from 7 gives 1. Left and right run through the whole grid in reading order:
    // right from 5 gives 6, and left from 0 gives 8.
    const struct {
        int from;
        int vk;
        int to;
    } rows[] = {{0, 38, 6}, {7, 40, 1}, {0, 37, 8}, {8, 39, 0}, {4, 38, 1}, {4, 40, 7}, {3, 37, 2}, {5, 39, 6}};
    for (const auto& row : rows) {
        press_Cell(*grid, row.from);
        // Each row starts from a pressed cell, so a wrong move in one row cannot spoil the next.
        ASSERT_EQ(active_Cell(*grid), row.from);
        // The answer is -1 even though the active cell moves.
        EXPECT_EQ(key(*grid, 45009, row.vk), -1);
        EXPECT_EQ(active_Cell(*grid), row.to) << row.from << " key " << row.vk;
    }
    // The last row of the table ends on cell 6, and the grid's own commodity follows the active
    // cell; with the block shown from index 0, that cell holds commodity 7.
    EXPECT_EQ(grid->get_goods_info().goods_id, 7u);  // the commodity of cell 6
}

TEST_F(MultStock, CountAndKindSwitchKeepTheBlockPosition) {
    CQvMultStock_Content* grid = open(3, kGridSystemBlock);
    EXPECT_EQ(grid->DealCommandMessage(CQvMultStock_Content::ID_MULT_SWITCH_COUNT), -1);
    EXPECT_EQ(grid->properties()->GraphCount, 4);
    ASSERT_EQ(grid->charts().size(), 4u);
    // Commodity 3 stays in the first cell when the count drops from nine to four.
    EXPECT_EQ(shown(*grid), (std::vector<std::uint32_t>{3, 4, 5, 6}));
    grid->DealCommandMessage(CQvMultStock_Content::ID_MULT_SWITCH_COUNT);
    EXPECT_EQ(grid->properties()->GraphCount, 9);
    ASSERT_EQ(grid->charts().size(), 9u);

    // The menu names the other kind and the other count.
    plat::Menu menu = grid->build_Menu();
    ASSERT_NE(menu.find(CQvMultStock_Content::ID_MULT_SWITCH_KIND), nullptr);
    EXPECT_EQ(menu.find(CQvMultStock_Content::ID_MULT_SWITCH_KIND)->text, L"K线图");
    EXPECT_EQ(menu.find(CQvMultStock_Content::ID_MULT_SWITCH_COUNT)->text, L"四股同列");
    EXPECT_EQ(menu.find(45305 + 1), nullptr);  // periods only for K-line charts

    // Chosen from the menu: K-line charts of the same commodities.
    plat::setMenuAnswerer([](const plat::Menu&, plat::Point) { return CQvMultStock_Content::ID_MULT_SWITCH_KIND; });
    WINDOWS_MSG right;
    right.x = 300;
    right.y = 300;
    EXPECT_EQ(grid->DealStandardMessage(45005, right), -1);
    ASSERT_EQ(grid->charts().size(), 9u);
    for (QvContent* chart : grid->charts()) EXPECT_EQ(chart->QvContent::get_ContentType(), 5);
    // The new charts start at commodity 3 again, so neither switching the count twice nor changing
    // the kind moved the position.
    EXPECT_EQ(shown(*grid), (std::vector<std::uint32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
    menu = grid->build_Menu();
    EXPECT_EQ(menu.find(CQvMultStock_Content::ID_MULT_SWITCH_KIND)->text, L"分时走势图");
    ASSERT_NE(menu.find(45305 + 1), nullptr);
    // Now that the cells are K-line charts, the period items exist, and this one is marked as the
    // period in use.
    EXPECT_NE(menu.find(45305 + 1)->flags & plat::MF_CHECKED, 0u);
}

TEST_F(MultStock, DeletingFromACustomBlockShowsTheNextCommodity) {
    CQvMultStock_Content* grid = open(1);
    press_Cell(*grid, 0);
    // 46 is the Delete key; it acts on the active cell, so cell 0 is pressed first.
    EXPECT_EQ(key(*grid, 45010, 46), 0);
    ASSERT_EQ(api_.edits.size(), 1u);
    EXPECT_EQ(api_.edits[0].block, kGridBlock);
    EXPECT_EQ(api_.edits[0].goods, 1u);
    // Type 1 removes and type 0 adds, as the data API of the fixture reads it.
    EXPECT_EQ(api_.edits[0].type, 1);
    EXPECT_EQ(grid->block_List().size(), 19u);
    // The page still starts at index 0, where commodity 2 has moved up.
    EXPECT_EQ(shown(*grid).front(), 2u);  // the second cell's commodity comes first
    // The notice is posted to the page, so it is only seen once events have been processed.
    ASSERT_TRUE(gridPumpUntil([&] { return !page_.group_notices.empty(); }));
    EXPECT_EQ(page_.group_notices[0], kGridBlock);

    // A refused edit changes nothing.
    api_.modify_result = 4;
    // The API notes the edit but returns 4 before touching the members. The block id comes back
    // all the same, so the unchanged list is what shows the refusal.
    EXPECT_EQ(grid->delete_selectCommodity(), kGridBlock);
    EXPECT_EQ(grid->block_List().size(), 19u);
    EXPECT_EQ(shown(*grid).front(), 2u);

    // Adding appends to the block.
    api_.modify_result = 0;
    grid->AddToSelfblock(1);
    // Commodity 1 was deleted above, so it returns at the end of the list and not at its old first
    // place.
    EXPECT_EQ(grid->block_List().back(), 1u);
}

TEST_F(MultStock, OnlyCustomBlocksAreEdited) {
    CQvMultStock_Content* grid = open(1, kGridSystemBlock);
    // Selects a commodity first, so that the 0 below is due to the kind of block and not to an
    // empty selection.
    press_Cell(*grid, 1);
    EXPECT_EQ(grid->DelFromSelfblock(), 0u);
    grid->AddToSelfblock(5);
    // The data API was not even asked, neither for the removal nor for the addition.
    EXPECT_TRUE(api_.edits.empty());
}

TEST(CompositeContents, LayoutsMakeThemByClassName) {
    // The name is the key the factory looks up, so it must equal the runtime class name. The pair
    // has type 8, the same number as the time-share chart.
    const struct {
        const char* name;
        int type;
    } rows[] = {{"CQvMultStock_Content", 13}, {"CCmdContent", 9}, {"KTimeMultiContent", 8}};
    for (const auto& row : rows) {
        // No panel takes these contents, so the test owns and deletes them.
        std::unique_ptr<QvContent> made(qvpanel::createContent(row.name));
        ASSERT_NE(made, nullptr) << row.name;
        EXPECT_STREQ(made->GetRuntimeClassName(), row.name);
        EXPECT_EQ(made->get_ContentType(), row.type) << row.name;
    }
}

TEST_F(MultStock, LayoutKeepsCountAndTheActiveChartsKind) {
    CQvMultStock_Content* grid = open(3, kGridSystemBlock);
    // From nine time-share cells to four, then to K-line charts, so both saved values differ from
    // the ones the grid was opened with.
    grid->DealCommandMessage(CQvMultStock_Content::ID_MULT_SWITCH_COUNT);
    grid->DealCommandMessage(CQvMultStock_Content::ID_MULT_SWITCH_KIND);
    ASSERT_EQ(grid->charts().size(), 4u);
    const std::string file = (home_.root() / "grid.pag").string();
    {
        // Mode 1 writes and mode 0 reads. The inner scope ends the writer before the same file is
        // opened for reading.
        QvSerialize out(file, 1);
        ASSERT_TRUE(page_.panel->Serialize(out));
    }
    CompositePage again;
    ASSERT_TRUE(again.open(1920, 1080));
    {
        QvSerialize in(file, 0);
        ASSERT_TRUE(again.panel->Serialize(in));
    }
    // The loaded panel gets its rectangle only here, before the grid in it is examined.
    again.panel->SetRect(again.clientRect());
    auto* loaded = dynamic_cast<CQvMultStock_Content*>(again.panel->GetContentByIndex(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->properties()->GraphCount, 4);
    EXPECT_EQ(loaded->properties()->GraphType, 5);
    ASSERT_EQ(loaded->charts().size(), 4u);
    for (QvContent* chart : loaded->charts()) EXPECT_EQ(chart->QvContent::get_ContentType(), 5);
    again.panel.reset();
}

TEST_F(MultStock, PictureOfTheTimeShareGrid) {
    CQvMultStock_Content* grid = open(1);
    // Makes the middle cell active, so the picture shows the grid with a selection away from its
    // first cell.
    press_Cell(*grid, 4);
    ASSERT_TRUE(page_.repaint());
    const plat::Image shot = page_.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(composite_test::shot_Folder() / "kcontent_timeshare_grid.png"));
}

}  // namespace
