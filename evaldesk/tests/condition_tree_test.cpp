// The condition tree and the colour list over real controls.
#include "evaldesk/condition_tree.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaldesk/colour_names.h"
#include "evaldesk/stock_tree_wnd.h"
#include "feedgate/api/commodity_records.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/select_condition.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"
#include "ui/image.h"
#include "ui/message_ids.h"
#include "ui/native_theme.h"

namespace {

// Bare top-level window that parents the controls under test and destroys its platform window when
// the test object goes.
class Host : public plat::Window {
public:
    ~Host() override { destroy(); }
};

class ConditionControls : public ::testing::Test {
protected:
    // The application object is made before the first window, and the pixmaps are copied before a
    // control is built.
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 300, 300), plat::ws::Frameless));
    }
    Host host_;
};

TEST_F(ConditionControls, GroupsAndConditionsAsItems) {
    plat::TreeView tree;
    ASSERT_TRUE(tree.create(host_, 383, plat::Rect::fromSize(0, 0, 300, 300)));
    CCndTreeCtrl cnd;
    cnd.Attach(&tree);
    select_stock_combine_condition empty;
    // An empty condition and a null pointer are both accepted and leave the tree without items or
    // selection.
    cnd.SetCombineCondition(&empty);
    cnd.SetCombineCondition(nullptr);
    EXPECT_EQ(tree.childItem(plat::kTreeRoot), 0u);
    EXPECT_EQ(tree.selected(), 0u);

    select_stock_combine_condition combined;
    select_stock_condition_group andGroup, orGroup;
    andGroup.add(select_stock_condition());
    andGroup.add(select_stock_condition());
    // Only this group is switched to "or", which is what makes the two GroupColor results at the
    // end differ.
    orGroup.set_and(false);
    combined.add(andGroup);
    combined.add(orGroup);
    cnd.SetCombineCondition(&combined);
    const plat::TreeItem first = tree.childItem(plat::kTreeRoot);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(tree.selected(), first);
    EXPECT_TRUE(tree.isBold(first));
    // Item data is the raw address of the group inside combined, not of the local andGroup. The
    // items are usable only while combined keeps its groups in place.
    EXPECT_EQ(tree.itemData(first), reinterpret_cast<std::uintptr_t>(combined.get(0)));
    EXPECT_EQ(tree.itemImage(first), 22);
    const plat::TreeItem condition = tree.childItem(first);
    ASSERT_NE(condition, 0u);
    EXPECT_EQ(tree.itemData(condition), reinterpret_cast<std::uintptr_t>(combined.get(0)->get(0)));
    // The group was given two conditions, so the first must have a sibling.
    EXPECT_NE(tree.nextSibling(condition), 0u);
    EXPECT_NE(CCndTreeCtrl::GroupColor(*combined.get(0)), CCndTreeCtrl::GroupColor(*combined.get(1)));
    // A null condition inserts nothing and returns the zero item.
    EXPECT_EQ(cnd.InsertConditionItem(nullptr, first), 0u);
}

TEST_F(ConditionControls, ColourListsByMarkerShape) {
    struct Case {
        int shape;
        // The marker shape picks the table: 0 takes the 40-colour list, 1 the 20-colour one, so it
        // has to be set before FillColors.
        int count;
    } cases[] = {{0, evaldesk::kColorTable40Size}, {1, evaldesk::kColorTable20Size}};
    for (const Case& c : cases) {
        plat::ComboBox combo;
        ASSERT_TRUE(combo.create(host_, 385, plat::Rect::fromSize(0, 0, 120, 22), plat::CBS_DROPDOWNLIST));
        CColorPickerCB picker;
        picker.Attach(&combo);
        picker.m_nMarkerShape = c.shape;
        picker.FillColors();
        // A second fill must add nothing; otherwise the count would be twice the table size.
        picker.FillColors();  // once only
        EXPECT_EQ(combo.count(), c.count) << c.shape;
        EXPECT_EQ(combo.curSel(), 0);
    }
    plat::ComboBox combo;
    ASSERT_TRUE(combo.create(host_, 385, plat::Rect::fromSize(0, 0, 120, 22), plat::CBS_DROPDOWNLIST));
    CColorPickerCB picker;
    picker.Attach(&combo);
    picker.FillColors();
    // The picker's shape is left at its default here. Red is found at entry 16, and that index is
    // both returned and selected.
    EXPECT_EQ(picker.SelectColor(plat::rgb(255, 0, 0)), 16);
    EXPECT_EQ(combo.text(16), L"红色");
    // A colour missing from the list gives -1 and does not clear the selection made just before.
    EXPECT_EQ(picker.SelectColor(plat::rgb(1, 2, 3)), -1);
    EXPECT_EQ(combo.curSel(), 16) << "an unknown colour leaves the selection";
}

TEST_F(ConditionControls, ColourEntriesDrawSwatchesAndMarkers) {
    plat::ComboBox combo;
    ASSERT_TRUE(combo.create(host_, 385, plat::Rect::fromSize(0, 0, 120, 22), plat::CBS_DROPDOWNLIST));
    // Pixels beside the swatch or marker must keep the theme's base colour, which shows that
    // DrawItem paints the background too.
    const plat::Color red = plat::rgb(255, 0, 0), back = plat::currentNativeTheme().base;
    // Shape; a point inside the swatch or marker; a point beside it.
    struct Case {
        int shape;
        plat::Point inside, outside;
    } cases[] = {{0, {20, 10}, {40, 3}}, {1, {7, 12}, {3, 3}}, {2, {7, 8}, {3, 3}}, {3, {7, 8}, {7, 16}},
                 {4, {7, 12}, {7, 4}}};
    for (const Case& c : cases) {
        CColorPickerCB picker;
        picker.Attach(&combo);
        picker.m_nMarkerShape = c.shape;
        picker.FillColors();
        // The entry is drawn into an image of its own, so the sample points are relative to the
        // entry's top left corner.
        plat::Image entry(90, 20);
        {
            // The inner scope ends the canvas before the pixels are read.
            plat::Canvas canvas(entry);
            plat::DrawItem item;
            item.itemId = 0;
            item.canvas = &canvas;
            item.rcItem = plat::Rect::fromSize(0, 0, 90, 20);
            // The colour comes from the item data and not from the item index: entry 0 of the
            // 40-colour table is black, yet red must appear.
            item.itemData = red;
            picker.DrawItem(item);
        }
        EXPECT_EQ(entry.pixelColor(c.inside.x, c.inside.y), red) << c.shape;
        EXPECT_EQ(entry.pixelColor(c.outside.x, c.outside.y), back) << c.shape;
        // The combo box is shared by the cases, so it is emptied before the next picker fills it.
        combo.resetContent();
    }
}

// A host that hands an owner-drawn colour list's drawing to the picker.
class ColourHost : public plat::Window {
public:
    CColorPickerCB* picker = nullptr;
    // An owner-drawn combo box sends WM_DRAWITEM to its parent, so the parent has to pass it on.
    // Returning 1 reports it as handled.
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_DRAWITEM && picker) {
            picker->DrawItem(*reinterpret_cast<plat::DrawItem*>(m.lparam));
            return 1;
        }
        return plat::Window::handleMessage(m);
    }
    ~ColourHost() override { destroy(); }
};

TEST_F(ConditionControls, OwnerDrawnColourBoxShowsTheChosenColour) {
    ColourHost host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 200, 40), plat::ws::Frameless));
    plat::ComboBox combo;
    ASSERT_TRUE(combo.create(host, 385, plat::Rect::fromSize(0, 0, 150, 24),
                             plat::CBS_DROPDOWNLIST | plat::CBS_OWNERDRAWFIXED));
    CColorPickerCB picker;
    picker.Attach(&combo);
    // Set before the grab: without a picker the host falls back to default handling and no red
    // swatch would be painted.
    host.picker = &picker;
    picker.FillColors();
    ASSERT_EQ(picker.SelectColor(plat::rgb(255, 0, 0)), 16);
    const plat::Image shot = host.grab();
    int red = 0;
    // The loops cover the closed box, 150 by 24 pixels, and count pure red ones. The test asks for
    // a patch of more than 50, not for an exact swatch size.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 150; ++x) red += shot.pixelColor(x, y) == plat::rgb(255, 0, 0);
    EXPECT_GT(red, 50) << "the red swatch on the closed box";
}

// A host that hands the tree's notifications to the block tree and notes
// the block id each selection message reports.
class BlockTreeHost : public plat::Window {
public:
    CStkTreeWnd* stk = nullptr;
    std::vector<std::uint32_t> reported;
    plat::LResult handleMessage(plat::Message& m) override {
        // The message is answered by reading the tree's field, so m_nSelBlockId has to be updated
        // before the owner is told.
        if (m.id == UM_STKTREESELCHANGED && stk) reported.push_back(stk->m_nSelBlockId);
        if (m.id == plat::WM_NOTIFY && stk) {
            std::intptr_t result = 0;
            // True means the tree dealt with the notification and result is the answer; on false
            // the default handling goes on.
            if (stk->OnNotify(reinterpret_cast<plat::NotifyHeader*>(m.lparam), result)) return result;
        }
        return plat::Window::handleMessage(m);
    }
    ~BlockTreeHost() override { destroy(); }
};

// The record starts zeroed, and the name is written with the size of its field as the limit.
stBlock blockRecord(std::uint32_t id, const std::wstring& name) {
    stBlock b{};
    b.id = id;
    plat::text::writeField(b.name, std::size(b.name), name);
    return b;
}

// The block store filled from a data service answering with these blocks;
// the offline service is back afterwards.
void loadBlocks(const std::vector<stBlock>& system, const std::vector<stBlock>& self) {
    quantcore::data::DataApi api = quantcore::data::offlineDataApi();
    // Block number XX is answered with the system blocks, any other with the user's groups. The
    // lists are captured by value, so the function does not depend on the caller's vectors.
    api.fetchSubBlock = [system, self](const wchar_t* no) {
        return std::make_shared<std::vector<stBlock>>(std::wstring(no) == L"XX" ? system : self);
    };
    quantcore::data::setDataApi(api);
    // Both updates have to run while the replacement service is installed. The store is a
    // singleton and keeps these blocks after the offline service returns.
    stock_block_mgr::instance().update_system_block();
    stock_block_mgr::instance().update_self_block();
    quantcore::data::setDataApi(quantcore::data::offlineDataApi());
}

class BlockTree : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        loadBlocks({blockRecord(7, L"银行"), blockRecord(3, L"券商")},
                   {blockRecord(CStkTreeWnd::kHiddenSelfGroup, L"最近浏览"), blockRecord(0xFFFD0002, L"我的自选")});
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 300, 300), plat::ws::Frameless));
        ASSERT_TRUE(tree_.create(host_, 383, plat::Rect::fromSize(0, 0, 300, 300)));
        stk_.Attach(&tree_);
        // The two links serve opposite directions: the tree tells m_pOwner about selections, and
        // the host hands the tree's notifications to stk. Both must be set before InitTree for its
        // first selection to be reported.
        stk_.m_pOwner = &host_;
        host_.stk = &stk_;
    }
    // Texts of the direct children in display order; deeper levels are not visited.
    std::vector<std::wstring> texts(plat::TreeItem parent) const {
        std::vector<std::wstring> out;
        for (plat::TreeItem i = tree_.childItem(parent); i; i = tree_.nextSibling(i)) out.push_back(tree_.text(i));
        return out;
    }
    BlockTreeHost host_;
    plat::TreeView tree_;
    CStkTreeWnd stk_;
};

TEST_F(BlockTree, AllBlocksKindShowsSystemBlocksAndEveryGroup) {
    stk_.InitTree(2);
    EXPECT_EQ(texts(plat::kTreeRoot), std::vector<std::wstring>{L"所有板块"});
    const plat::TreeItem top = tree_.childItem(plat::kTreeRoot);
    EXPECT_EQ(texts(top), (std::vector<std::wstring>{L"系统板块", L"自选股"}));
    const plat::TreeItem system = tree_.childItem(top);
    const plat::TreeItem self = tree_.nextSibling(system);
    // Loaded as 7 then 3 but shown as 3 then 7: the tree does not keep the order in which the
    // service listed the system blocks.
    EXPECT_EQ(texts(system), (std::vector<std::wstring>{L"券商", L"银行"}));
    EXPECT_EQ(texts(self), (std::vector<std::wstring>{L"最近浏览", L"我的自选"}));
    for (plat::TreeItem folder : {top, system, self}) {
        EXPECT_TRUE(tree_.isBold(folder));
        EXPECT_EQ(tree_.itemImage(folder), 27);
        // Folders carry block id 0, which is how a selected folder is told from a block.
        EXPECT_EQ(tree_.itemData(folder), 0u);
        EXPECT_TRUE(tree_.isExpanded(folder));
    }
    const plat::TreeItem first = tree_.childItem(system);
    EXPECT_EQ(tree_.itemImage(first), 1);
    EXPECT_FALSE(tree_.isBold(first));
    // Building the tree selects the first block, skipping the folders above it, and reports its id
    // 3 to the owner.
    EXPECT_EQ(stk_.m_hFirstBlock, first);
    EXPECT_EQ(tree_.selected(), first);
    EXPECT_EQ(stk_.m_nSelBlockId, 3u);
    ASSERT_FALSE(host_.reported.empty());
    EXPECT_EQ(host_.reported.back(), 3u);
    // The tree's item tip is put on top as it shows; the selection stays.
    plat::NotifyHeader shown{tree_.handle(), 383, plat::TTN_SHOW};
    // Starts at -1 so that the 0 checked below must have been written by OnNotify.
    std::intptr_t result = -1;
    EXPECT_TRUE(stk_.OnNotify(&shown, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stk_.m_nSelBlockId, 3u);
}

TEST_F(BlockTree, OtherKindsShowOnlyTheVisibleGroups) {
    // This kind has no common top folder: the user's groups are the only root, and the hidden
    // group is left out.
    stk_.InitTree(4);
    EXPECT_EQ(texts(plat::kTreeRoot), std::vector<std::wstring>{L"自选股"});
    const plat::TreeItem self = tree_.childItem(plat::kTreeRoot);
    EXPECT_EQ(texts(self), std::vector<std::wstring>{L"我的自选"});
    EXPECT_EQ(stk_.m_nSelBlockId, 0xFFFD0002u);

    // Only the hidden group: nothing to select, the folder alone.
    loadBlocks({blockRecord(7, L"银行")}, {blockRecord(CStkTreeWnd::kHiddenSelfGroup, L"最近浏览")});
    // Changing the store does not touch the tree; the refill command rebuilds it with the kind
    // given to InitTree. The next id is not a tree command and returns false.
    EXPECT_TRUE(stk_.OnCommand(ID_STKTREE_REFILL));
    EXPECT_FALSE(stk_.OnCommand(ID_STKTREE_REFILL + 1));
    EXPECT_EQ(texts(tree_.childItem(plat::kTreeRoot)), std::vector<std::wstring>{});
    EXPECT_EQ(stk_.m_hFirstBlock, 0u);
    // The earlier id 0xFFFD0002 must not survive a refill that finds no block to select.
    EXPECT_EQ(stk_.m_nSelBlockId, 0u);
}

TEST_F(BlockTree, SelectionAndDoubleClickReportTheBlockOrZeroForAFolder) {
    stk_.InitTree(2);
    const plat::TreeItem top = tree_.childItem(plat::kTreeRoot);
    const plat::TreeItem self = tree_.nextSibling(tree_.childItem(top));
    // InitTree has already reported its first selection, so the list is cleared to hold just the
    // next one.
    host_.reported.clear();
    tree_.choose(self);
    ASSERT_EQ(host_.reported, std::vector<std::uint32_t>{0u});
    EXPECT_EQ(stk_.m_hSelected, self);

    // A double click makes the item under the pointer the selected one.
    const plat::TreeItem group = tree_.childItem(self);
    // A hand-made double-click notification whose itemNew names the item under the pointer. The
    // tree control's own selection is not moved first, so the result depends on OnNotify alone.
    plat::NotifyTreeView n;
    n.hdr.from = tree_.handle();
    n.hdr.code = plat::NM_DBLCLK;
    n.itemNew = group;
    std::intptr_t result = 0;
    EXPECT_FALSE(stk_.OnNotify(&n.hdr, result)) << "the default handling follows";
    EXPECT_EQ(stk_.m_hSelected, group);
    EXPECT_EQ(host_.reported.back(), CStkTreeWnd::kHiddenSelfGroup);

    // A folder without a name is not inserted and gives the zero item.
    EXPECT_EQ(stk_.InsertFolderItem(L"", top), 0u);
    stk_.m_pOwner = nullptr;  // no owner: kept, nobody told
    host_.reported.clear();
    stk_.SetSelectedItem(top);
    EXPECT_EQ(stk_.m_nSelBlockId, 0u);
    EXPECT_TRUE(host_.reported.empty());
}

}  // namespace
