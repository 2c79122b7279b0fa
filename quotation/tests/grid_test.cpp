// The quote grid alone, with a recording owner: which events reach the
// owner, scrolling from the visible edge, and cut-off cells.

#include <gtest/gtest.h>

#include "grid_callback.h"
#include "grid_ctrl_ex.h"
#include "testkit/support/ui_home.h"
#include "ui/message.h"

namespace {

struct Owner : IGridCallback {
    std::vector<std::string> calls;
    void HintCache(CGridCtrlEx*, CCellRange*) override {}
    void GetDisplayInfo(CGridCtrlEx*, GV_ITEM& item) override { item.strText = std::to_wstring(item.row * 100 + item.col); }
    void OnFixedRowClick(CGridCtrlEx*, CCellID&) override { calls.push_back("header"); }
    void OnLButtonDown(CGridCtrlEx*, unsigned, plat::Point) override { calls.push_back("down"); }
    void OnLButtonDblClk(CGridCtrlEx*, unsigned, plat::Point) override { calls.push_back("dblclk"); }
    void OnLButtonUp(CGridCtrlEx*, unsigned, plat::Point) override { calls.push_back("up"); }
    void OnRButtonDown(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnRButtonUp(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnKeyDown(CGridCtrlEx*, unsigned, unsigned, unsigned) override { calls.push_back("key"); }
    void OnBeforeKeyDown(CGridCtrlEx*, unsigned, unsigned, unsigned) override { calls.push_back("before"); }
    void OnKeyUp(CGridCtrlEx*, unsigned, unsigned, unsigned) override { calls.push_back("keyup"); }
    void OnMouseMove(CGridCtrlEx*, unsigned, plat::Point) override {}
    void OnMouseWheel(CGridCtrlEx*, unsigned, short, plat::Point) override {}
    void OnSetFocus(CGridCtrlEx*, plat::Window*) override { calls.push_back("focus"); }
};

class QuoteGrid : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        ASSERT_TRUE(frame_.create(nullptr, plat::Rect{0, 0, 500, 300}, plat::ws::Frameless | plat::ws::Visible));
        grid_.SetVirtualMode(true);
        grid_.SetListMode(true);
        grid_.SetColumnCount(12);
        grid_.SetRowCount(50);
        grid_.SetFixedRowCount(1);
        grid_.SetFixedColumnCount(1);
        for (int c = 0; c < 12; ++c) grid_.SetColumnWidth(c, 70);
        for (int r = 0; r < 50; ++r) grid_.SetRowHeight(r, 20);
        grid_.m_pCallback = &owner_;
        ASSERT_TRUE(grid_.Create(plat::Rect{0, 0, 500, 300}, &frame_, 1));
    }
    void key(int vk) {
        grid_.dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(vk), 1);
        grid_.dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(vk), 1);
    }
    Owner owner_;
    plat::Window frame_;
    CGridCtrlEx grid_;
};

TEST_F(QuoteGrid, DownWithNothingSelectedOnlySelects) {
    key(plat::VK_DOWN);
    EXPECT_EQ(grid_.GetFocusCell(), CCellID(1, 1));
    EXPECT_EQ(owner_.calls, (std::vector<std::string>{"keyup"})) << "no key callbacks before the release";
    owner_.calls.clear();
    key(plat::VK_DOWN);
    EXPECT_EQ(owner_.calls, (std::vector<std::string>{"before", "key", "keyup"}));
    EXPECT_EQ(grid_.GetFocusCell().row, 2);
}

TEST_F(QuoteGrid, LeftAndRightScrollFromTheVisibleEdge) {
    const int visibleRight = grid_.GetVisibleNonFixedCellRange().GetMaxCol();
    grid_.SelectRowAt(3, 2);
    key(plat::VK_RIGHT);
    EXPECT_EQ(grid_.GetTopleftNonFixedCell().col, 2) << "one column scrolled in";
    EXPECT_GE(grid_.GetFocusCell().col, visibleRight - 1);
    key(plat::VK_LEFT);
    EXPECT_EQ(grid_.GetTopleftNonFixedCell().col, 1);
    EXPECT_EQ(grid_.GetFocusCell().row, 3) << "the row is kept";
}

TEST_F(QuoteGrid, CutOffCellsTakeNoClick) {
    const CCellRange visible = grid_.GetVisibleNonFixedCellRange();
    plat::Rect cut;
    ASSERT_TRUE(grid_.GetCellRect(5, visible.GetMaxCol(), cut));
    ASSERT_GT(cut.right, grid_.GetGridClientRect().right) << "the last visible column sticks out";
    grid_.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam({cut.left + 2, cut.top + 2}));
    EXPECT_FALSE(grid_.GetFocusCell().IsValid());
    EXPECT_TRUE(std::find(owner_.calls.begin(), owner_.calls.end(), "down") == owner_.calls.end());
    plat::Rect whole;
    ASSERT_TRUE(grid_.GetCellRect(5, 2, whole));
    grid_.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam({whole.left + 2, whole.top + 2}));
    EXPECT_EQ(grid_.GetFocusCell(), CCellID(5, 2));
    EXPECT_EQ(owner_.calls.back(), "down");
    EXPECT_TRUE(grid_.IsSelecting());
    grid_.dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({whole.left + 2, whole.top + 2}));
    EXPECT_EQ(owner_.calls.back(), "up");
    EXPECT_EQ(grid_.GetVisibleRows().front(), 0);
    EXPECT_EQ(static_cast<int>(grid_.GetVisibleRows().size()), 1 + grid_.GetWhollyVisibleRowCount());
}

}  // namespace
