// The quote grid alone, with a recording owner: which events reach the
// owner, scrolling from the visible edge, cut-off cells, and the picture of
// the cells that paints keep.

#include <functional>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "grid_callback.h"
#include "grid_ctrl_ex.h"
#include "testkit/support/ui_home.h"
#include "ui/message.h"

namespace {

struct Owner : IGridCallback {
    std::vector<std::string> calls;
    std::map<std::pair<int, int>, std::wstring> texts;  // cells that do not show row * 100 + col
    std::map<std::pair<int, int>, COLORREF> colours;
    void HintCache(CGridCtrlEx*, CCellRange*) override {}
    void GetDisplayInfo(CGridCtrlEx*, GV_ITEM& item) override {
        const auto text = texts.find({item.row, item.col});
        item.strText = text != texts.end() ? text->second : std::to_wstring(item.row * 100 + item.col);
        item.nFormat = plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE;
        if (const auto colour = colours.find({item.row, item.col}); colour != colours.end()) item.crFgClr = colour->second;
    }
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

// A grid of 12 columns and 50 rows (one fixed of each) asking `owner`,
// filling `frame`.
void makeGrid(CGridCtrlEx& grid, plat::Window& frame, IGridCallback& owner) {
    ASSERT_TRUE(frame.create(nullptr, plat::Rect{0, 0, 500, 300}, plat::ws::Frameless | plat::ws::Visible));
    grid.SetVirtualMode(true);
    grid.SetListMode(true);
    grid.SetColumnCount(12);
    grid.SetRowCount(50);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int c = 0; c < 12; ++c) grid.SetColumnWidth(c, 70);
    for (int r = 0; r < 50; ++r) grid.SetRowHeight(r, 20);
    grid.m_pCallback = &owner;
    ASSERT_TRUE(grid.Create(plat::Rect{0, 0, 500, 300}, &frame, 1));
}

class QuoteGrid : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        makeGrid(grid_, frame_, owner_);
    }
    void key(int vk) {
        grid_.dispatch(plat::WM_KEYDOWN, static_cast<plat::WParam>(vk), 1);
        grid_.dispatch(plat::WM_KEYUP, static_cast<plat::WParam>(vk), 1);
    }
    // Text that shows on the background without a theme loaded.
    static void lightOnDark(CGridCtrlEx& grid) {
        grid.SetGridBkColor(plat::rgb(8, 12, 20));
        for (bool fixedRow : {false, true})
            for (bool fixedCol : {false, true}) grid.GetDefaultCell(fixedRow, fixedCol)->SetTextClr(plat::rgb(220, 220, 220));
    }
    void lightOnDark() { lightOnDark(grid_); }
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

// What the grid paints onto a canvas of its client size, outside the grid
// area left black.
plat::Image paint(CGridCtrlEx& grid) {
    plat::Image image(grid.clientRect().width(), grid.clientRect().height());
    image.fill(0);
    plat::Canvas canvas(image);
    grid.DrawTo(canvas);
    return image;
}

// The first pixel where two pictures differ, as "x,y"; empty when equal.
std::string firstDifference(const plat::Image& a, const plat::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return "size";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return {};
}

TEST_F(QuoteGrid, KeptPictureShowsWhatPaintingEveryCellShows) {
    lightOnDark();
    // Each step changes what the grid shows; the steps build on each other,
    // so the picture is updated many times over without a fresh start.
    struct Step {
        const char* what;
        std::function<void(CGridCtrlEx&, Owner&)> change;
    } steps[] = {
        {"a cell's text", [](CGridCtrlEx&, Owner& o) { o.texts[{5, 3}] = L"12.345"; }},
        {"a cell's text to a shorter one", [](CGridCtrlEx&, Owner& o) { o.texts[{5, 3}] = L"9"; }},
        {"a cell's colour", [](CGridCtrlEx&, Owner& o) { o.colours[{7, 2}] = plat::rgb(255, 0, 0); }},
        {"a flash", [](CGridCtrlEx& g, Owner&) { g.StartFlash(4, 2); }},
        {"the flash ends",
         [](CGridCtrlEx& g, Owner&) {
             for (int tick = 0; tick < 5; ++tick) g.dispatch(plat::WM_TIMER, CGridCtrlEx::kFlashTimer);
         }},
        {"a row selected", [](CGridCtrlEx& g, Owner&) { g.SelectRowAt(6, 1); }},
        {"another row selected", [](CGridCtrlEx& g, Owner&) { g.SelectRowAt(9, 1); }},
        {"a sort arrow in the header", [](CGridCtrlEx&, Owner& o) { o.texts[{0, 3}] = L"涨幅\u2193"; }},
        {"the arrow turns", [](CGridCtrlEx&, Owner& o) { o.texts[{0, 3}] = L"涨幅\u2191"; }},
        {"a narrower column", [](CGridCtrlEx& g, Owner&) { g.SetColumnWidth(2, 45); }},
        {"fewer columns", [](CGridCtrlEx& g, Owner&) { g.SetColumnCount(5); }},
        {"more columns", [](CGridCtrlEx& g, Owner&) { g.SetColumnCount(12); }},
        {"scrolled down", [](CGridCtrlEx& g, Owner&) { g.SetScrollPos32(SB_VERT, 6); }},
        {"a smaller window", [](CGridCtrlEx& g, Owner&) { g.move(plat::Rect{0, 0, 430, 230}); }},
        {"a larger window", [](CGridCtrlEx& g, Owner&) { g.move(plat::Rect{0, 0, 500, 300}); }},
        {"no grid lines", [](CGridCtrlEx& g, Owner&) { g.SetGridLines(GVL_NONE); }},
        {"a cell's text without grid lines", [](CGridCtrlEx&, Owner& o) { o.texts[{8, 1}] = L"-0.07"; }},
        {"grid lines again", [](CGridCtrlEx& g, Owner&) { g.SetGridLines(GVL_BOTH); }},
        {"a cell's text under grid lines", [](CGridCtrlEx&, Owner& o) { o.texts[{8, 1}] = L"0.07"; }},
        {"another background", [](CGridCtrlEx& g, Owner&) { g.SetGridBkColor(plat::rgb(20, 30, 60)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const plat::Image before = paint(grid_);
        step.change(grid_, owner_);
        const plat::Image kept = paint(grid_);
        EXPECT_FALSE(firstDifference(before, kept).empty()) << "the change shows";
        grid_.SetRetainedPaint(false);
        const plat::Image straight = paint(grid_);
        grid_.SetRetainedPaint(true);
        EXPECT_EQ(firstDifference(kept, straight), "");
        // The picture is started afresh after the switch; it must show the
        // same as the one kept through the change.
        EXPECT_EQ(firstDifference(paint(grid_), straight), "");
    }
}

TEST_F(QuoteGrid, OnlyChangedCellsAreRepainted) {
    lightOnDark();
    grid_.invalidate();
    (void)grid_.grab();  // paints what is invalid
    // A marker over the whole back buffer shows which places a paint covers.
    {
        plat::Canvas marker = grid_.canvas();
        marker.fillRect(grid_.clientRect(), plat::rgb(255, 0, 255));
    }
    owner_.texts[{3, 2}] = L"changed";
    owner_.texts[{3, 4}] = L"too";
    owner_.texts[{6, 1}] = L"also";
    grid_.InvalidateChangedCells();
    plat::Image shot = grid_.grab();
    auto marked = [&](int row, int col) {
        plat::Rect r;
        grid_.GetCellRect(row, col, r);
        return shot.pixelColor(r.left + 2, r.top + 2) == plat::rgb(255, 0, 255);
    };
    EXPECT_FALSE(marked(3, 2));
    EXPECT_FALSE(marked(3, 4));
    EXPECT_FALSE(marked(6, 1));
    EXPECT_FALSE(marked(3, 3)) << "a row's changes are repainted as one span";
    EXPECT_TRUE(marked(3, 5));
    EXPECT_TRUE(marked(6, 2));
    EXPECT_TRUE(marked(4, 2));
    EXPECT_TRUE(marked(0, 2)) << "the header is left alone";
    // A changed layout repaints everything.
    grid_.SetColumnWidth(5, 50);
    grid_.InvalidateChangedCells();
    shot = grid_.grab();
    EXPECT_FALSE(marked(8, 8));
}

// Pushes as a board gets them, each painted by the window as it asks (only
// what was invalidated): the cells that changed are drawn straight onto the
// window, the rest comes from the kept picture, and cells drawn straight
// before are taken into the picture when they are painted again unchanged.
// After every step the window shows what a grid painting every cell shows.
TEST_F(QuoteGrid, WindowShowsWhatPaintingEveryCellShowsThroughPushes) {
    plat::Window straightFrame;
    CGridCtrlEx straight;
    makeGrid(straight, straightFrame, owner_);
    straight.SetRetainedPaint(false);
    for (CGridCtrlEx* g : {&grid_, &straight}) lightOnDark(*g);
    // The window keeps its own picture from here on, so a grab shows what
    // the paints that were asked for left on it.
    (void)grid_.canvas();
    (void)grid_.grab();
    auto setRow = [&](int row, const std::wstring& text) {
        for (int col = 1; col < 12; ++col) owner_.texts[{row, col}] = text + std::to_wstring(col);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"whole rows changed", [&] { setRow(2, L"1.0"), setRow(3, L"2.0"), setRow(4, L"3.0"); }},
        {"the same rows again", [&] { setRow(2, L"4.5"), setRow(3, L"5.5"), setRow(4, L"6.5"); }},
        {"a few cells in those rows: the rest are painted unchanged",
         [&] { owner_.texts[{2, 2}] = L"-0.01", owner_.texts[{2, 9}] = L"7", owner_.texts[{4, 5}] = L"12.3"; }},
        {"rows apart over different columns: a region of several rectangles",
         [&] { owner_.texts[{6, 3}] = L"88.8", owner_.texts[{6, 4}] = L"0.5", owner_.texts[{11, 7}] = L"1234"; }},
        {"a colour and a flash", [&] {
             owner_.colours[{3, 4}] = plat::rgb(255, 60, 60);
             for (CGridCtrlEx* g : {&grid_, &straight}) g->StartFlash(3, 5);
             owner_.texts[{3, 5}] = L"9.99";
         }},
        {"the flash ends",
         [&] {
             for (CGridCtrlEx* g : {&grid_, &straight})
                 for (int tick = 0; tick < 5; ++tick) g->dispatch(plat::WM_TIMER, CGridCtrlEx::kFlashTimer);
         }},
        {"a row selected", [&] { for (CGridCtrlEx* g : {&grid_, &straight}) g->SelectRowAt(3, 1); }},
        {"the selected row changes", [&] { setRow(3, L"0.7"); }},
        {"scrolled down: every row another", [&] { for (CGridCtrlEx* g : {&grid_, &straight}) g->SetScrollPos32(SB_VERT, 4); }},
        {"a part of the window asked that cuts through cells",
         [&] { grid_.invalidate(plat::Rect{100, 45, 330, 95}); }},
        {"cells changed again after the scroll", [&] { setRow(9, L"3.1"), owner_.texts[{12, 6}] = L"45.6"; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        grid_.InvalidateChangedCells();
        const plat::Image kept = grid_.grab();
        straight.invalidate();
        EXPECT_EQ(firstDifference(kept, straight.grab()), "");
    }
}

}  // namespace
