// The condition tree and the colour list over real controls.
#include <gtest/gtest.h>

#include "evaldesk/colour_names.h"
#include "evaldesk/condition_tree.h"
#include "quantcore/store/select_condition.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"

namespace {

class Host : public plat::Window {
public:
    ~Host() override { destroy(); }
};

class ConditionControls : public ::testing::Test {
protected:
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
    cnd.SetCombineCondition(&empty);
    cnd.SetCombineCondition(nullptr);
    EXPECT_EQ(tree.childItem(plat::kTreeRoot), 0u);
    EXPECT_EQ(tree.selected(), 0u);

    select_stock_combine_condition combined;
    select_stock_condition_group andGroup, orGroup;
    andGroup.add(select_stock_condition());
    andGroup.add(select_stock_condition());
    orGroup.set_and(false);
    combined.add(andGroup);
    combined.add(orGroup);
    cnd.SetCombineCondition(&combined);
    const plat::TreeItem first = tree.childItem(plat::kTreeRoot);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(tree.selected(), first);
    EXPECT_TRUE(tree.isBold(first));
    EXPECT_EQ(tree.itemData(first), reinterpret_cast<std::uintptr_t>(combined.get(0)));
    EXPECT_EQ(tree.itemImage(first), 22);
    const plat::TreeItem condition = tree.childItem(first);
    ASSERT_NE(condition, 0u);
    EXPECT_EQ(tree.itemData(condition), reinterpret_cast<std::uintptr_t>(combined.get(0)->get(0)));
    EXPECT_NE(tree.nextSibling(condition), 0u);
    EXPECT_NE(CCndTreeCtrl::GroupColor(*combined.get(0)), CCndTreeCtrl::GroupColor(*combined.get(1)));
    EXPECT_EQ(cnd.InsertConditionItem(nullptr, first), 0u);
}

TEST_F(ConditionControls, ColourListsByMarkerShape) {
    struct Case {
        int shape;
        int count;
    } cases[] = {{0, evaldesk::kColorTable40Size}, {1, evaldesk::kColorTable20Size}};
    for (const Case& c : cases) {
        plat::ComboBox combo;
        ASSERT_TRUE(combo.create(host_, 385, plat::Rect::fromSize(0, 0, 120, 22), plat::CBS_DROPDOWNLIST));
        CColorPickerCB picker;
        picker.Attach(&combo);
        picker.m_nMarkerShape = c.shape;
        picker.FillColors();
        picker.FillColors();  // once only
        EXPECT_EQ(combo.count(), c.count) << c.shape;
        EXPECT_EQ(combo.curSel(), 0);
    }
    plat::ComboBox combo;
    ASSERT_TRUE(combo.create(host_, 385, plat::Rect::fromSize(0, 0, 120, 22), plat::CBS_DROPDOWNLIST));
    CColorPickerCB picker;
    picker.Attach(&combo);
    picker.FillColors();
    EXPECT_EQ(picker.SelectColor(plat::rgb(255, 0, 0)), 16);
    EXPECT_EQ(combo.text(16), L"红色");
    EXPECT_EQ(picker.SelectColor(plat::rgb(1, 2, 3)), -1);
    EXPECT_EQ(combo.curSel(), 16) << "an unknown colour leaves the selection";
}

}  // namespace
