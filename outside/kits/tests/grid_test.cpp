/*
 * Drives the grid through window messages, as a user would, and checks the focus, selection,
 * scroll position and owner notifications that result. Small helpers send keys, wheel turns and
 * clicks to a window; the fixture supplies the owner and, for all but the last test, a virtual
 * grid with one fixed row, one fixed column and cells of 80 x 20 pixels. Expected numbers follow
 * from that geometry, so a change to the cell size, window size or bar thickness shifts them. The
 * last test builds its own grid and saves a picture of it.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "ui/image.h"

namespace kits::test {
namespace {

// The window is 600 px high; less 14 for the horizontal bar and 20 for the header, 566 px remain,
// which hold 28 whole rows. Of 100000 scrolling rows the last page thus starts at position 99972,
// which is row 99973.
constexpr int kLastTopPos = 100000 - 28;  // 28 whole rows of 20 px fit under the header

// The 1 is the repeat count in the low word of the message.
void key(CGridCtrl& grid, int vk) { plat::send(grid.handle(), plat::WM_KEYDOWN, static_cast<plat::WParam>(vk), 1); }

// The point is turned into screen coordinates because the grid converts wheel points back to
// client ones.
void wheel(CGridCtrl& grid, int delta) {
    const plat::Point at = grid.clientToScreen(plat::Point{200, 200});
    plat::send(grid.handle(), plat::WM_MOUSEWHEEL, plat::makeWheelWParam(0, delta), plat::pointToLParam(at));
}

// Takes client coordinates of the window, be it the grid or a bar. The 1 is the flag for the left
// button being held; on release it is gone.
void click(plat::Window& w, plat::Point p) {
    plat::send(w.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(p));
    plat::send(w.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(p));
}

bool sameRange(const CCellRange& a, const CCellRange& b) { return a == b; }

TEST_F(GridTest, VirtualCellsAreAskedOfTheOwnerBetweenTwoCacheHints) {
    BarGrid& grid = makeGrid(101);
    // Creating the grid may already have caused hints and requests, so the records are emptied to
    // count one paint only.
    owner_.hints.clear();
    owner_.requests = 0;
    paint();
    ASSERT_EQ(owner_.hints.size(), 2u);
    // 29 rows reach into the 586 px above the bar (the last one cut), 9
    // columns into the 786 px beside it.
    EXPECT_TRUE(sameRange(owner_.hints[0], CCellRange(1, 1, 29, 9)));
    // The second hint carries the empty range, which marks the end of the paint.
    EXPECT_TRUE(sameRange(owner_.hints[1], CCellRange(-1, -1, -1, -1)));
    // The 29 scrolling rows plus the header, times 9 scrolling columns plus the fixed one. The
    // read below comes after this count, as it may ask the owner once more.
    EXPECT_EQ(owner_.requests, 30 * 10);
    EXPECT_EQ(grid.GetItemText(7, 3), L"r7c3");
}

TEST_F(GridTest, ACallbackFunctionAnswersInsteadOfTheOwner) {
    BarGrid& grid = makeGrid(101);
    // The callback is a plain function pointer, so the lambda can capture nothing and counts in a
    // static. The reset matters when the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    grid.SetCallbackFunc(
        [](GV_DISPINFO* info, plat::LParam param) {
            ++calls;
            info->item.strText = L"cb" + std::to_wstring(param);
            return true;
        },
        42);
    owner_.requests = 0;
    paint();
    EXPECT_EQ(owner_.requests, 0);
    // The same 30 x 10 cells as with the owner, one call for each.
    EXPECT_EQ(calls, 300);
    EXPECT_EQ(grid.GetItemText(2, 2), L"cb42");
}

// Clicks cell (5,3) in list mode and compares the state bits of cells on and off that row. Row 6
// shows that the selection does not spill over.
TEST_F(GridTest, CellStatesTellFixedSelectedAndFocusedCells) {
    BarGrid& grid = makeGrid(101);
    grid.SetListMode(true);
    plat::Rect r;
    ASSERT_TRUE(grid.GetCellRect(5, 3, r));
    click(grid, r.center());
    struct Case {
        int row, col;
        std::uint32_t state;
    } cases[] = {
        {0, 0, GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL},
        {0, 3, GVIS_FIXED | GVIS_FIXEDROW},
        {5, 0, GVIS_FIXED | GVIS_FIXEDCOL | GVIS_SELECTED},  // the whole row, fixed columns too
        {6, 0, GVIS_FIXED | GVIS_FIXEDCOL},
        {5, 3, GVIS_SELECTED | GVIS_FOCUSED},
        {5, 11, GVIS_SELECTED},
        {6, 3, 0},
    };
    for (const auto& c : cases) {
        CGridCellBase* cell = grid.GetCell(c.row, c.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetState(), c.state) << c.row << "," << c.col;
    }
    // Indexes run to 100 and 11, so the counts themselves are the first ones out of range.
    EXPECT_EQ(grid.GetCell(101, 0), nullptr);
    EXPECT_EQ(grid.GetCell(0, 12), nullptr);
}

TEST_F(GridTest, AHundredThousandRowsScrollByKeys) {
    BarGrid& grid = makeGrid(100001);
    grid.SetListMode(true);
    // The first Down focuses the first row; 27 more stay on the page, the
    // 29th row does not fit whole and scrolls one row in.
    for (int i = 0; i < 28; ++i) key(grid, plat::VK_DOWN);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(28, 1));
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
    // Row 29 becomes the last whole row only once row 2 is at the top, which is position 1. The
    // bar control must report the same position as the grid.
    key(grid, plat::VK_DOWN);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(29, 1));
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 1);
    EXPECT_EQ(grid.vbar().GetScrollPos(), 1);

    key(grid, plat::VK_END);
    EXPECT_EQ(grid.GetFocusCell().row, 100000);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), kLastTopPos);
    // List mode selects from the first scrolling column to the last, so fixed column 0 is left out
    // of the range.
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(100000, 1, 100000, 11));
    key(grid, plat::VK_DOWN);  // stays on the last row
    EXPECT_EQ(grid.GetFocusCell().row, 100000);

    key(grid, plat::VK_HOME);
    EXPECT_EQ(grid.GetFocusCell().row, 1);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
    // From row 1 at position 0, a page of 28 gives position 28 and focus row 29; the page up then
    // undoes both.
    key(grid, plat::VK_NEXT);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 28);
    EXPECT_EQ(grid.GetFocusCell().row, 29);
    key(grid, plat::VK_PRIOR);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
    // The row keys kept the column at 1, so one step right gives 2.
    key(grid, plat::VK_RIGHT);
    EXPECT_EQ(grid.GetFocusCell().col, 2);
}

TEST_F(GridTest, TheWheelScrollsThreeRowsANotchWithinTheRange) {
    BarGrid& grid = makeGrid(100001);
    struct Step {
        int delta, pos;
    } steps[] = {{-120, 3}, {-360, 12}, {240, 6}, {720, 0}, {120, 0}};
    for (const auto& s : steps) {
        wheel(grid, s.delta);
        EXPECT_EQ(grid.GetScrollPos32(SB_VERT), s.pos) << s.delta;
        // One fixed row puts the top row one above the position.
        EXPECT_EQ(grid.GetTopleftNonFixedCell().row, 1 + s.pos);
    }
    // The lower end is held in the same way: three rows more are asked for, and the position does
    // not change.
    grid.SetScrollPos32(SB_VERT, kLastTopPos);
    wheel(grid, -120);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), kLastTopPos);
}

TEST_F(GridTest, TheBarKitScrollsByArrowPageAndThumb) {
    BarGrid& grid = makeGrid(100001);
    CXeScrollBar& bar = grid.vbar();
    ASSERT_TRUE(grid.IsScrollBarShown(SB_VERT));
    ASSERT_FALSE(bar.clientRect().isEmpty());
    EXPECT_EQ(bar.GetScrollLimit(), kLastTopPos);

    // ArrowRect(false) is the arrow that scrolls down, ArrowRect(true) the one that scrolls up.
    click(bar, bar.ArrowRect(false).center());
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 1);
    // Read after the arrow click, since scrolling moves the thumb. A click 40 px below it lands on
    // the track and scrolls by a page of 28.
    const plat::Rect thumb = bar.ThumbRect();
    click(bar, plat::Point{thumb.center().x, thumb.bottom + 40});
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 1 + 28);
    click(bar, bar.ArrowRect(true).center());
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 28);

    // Dragging the thumb to the end of the track reaches the last page.
    const plat::Rect t = bar.ThumbRect();
    plat::send(bar.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(t.center()));
    // The pointer goes 50 px past the end of the bar, and the position is checked before the
    // release, so the view must follow the thumb during the drag. The value 99972 does not fit in
    // 16 bits, so it also proves that the full position is read from the bar.
    plat::send(bar.handle(), plat::WM_MOUSEMOVE, 1, plat::pointToLParam(plat::Point{t.center().x, bar.clientRect().bottom + 50}));
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), kLastTopPos);
    plat::send(bar.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(plat::Point{t.center().x, bar.clientRect().bottom + 50}));
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), kLastTopPos);
    EXPECT_EQ(grid.GetTopleftNonFixedCell().row, kLastTopPos + 1);
    // And back to the top half way.
    const plat::Rect t2 = bar.ThumbRect();
    // Halfway between the inner edges of the two arrows, that is the middle of the track.
    const int middle = (bar.ArrowRect(true).bottom + bar.ArrowRect(false).top) / 2;
    plat::send(bar.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(t2.center()));
    plat::send(bar.handle(), plat::WM_MOUSEMOVE, 1, plat::pointToLParam(plat::Point{t2.center().x, middle}));
    plat::send(bar.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(plat::Point{t2.center().x, middle}));
    // The bar is at most 586 px high, so one pixel stands for over 170 rows and an exact match
    // cannot be expected. The tolerance is 1999 rows around 49986.
    EXPECT_NEAR(grid.GetScrollPos32(SB_VERT), kLastTopPos / 2, kLastTopPos / 50);
}

TEST_F(GridTest, AClickSelectsTheWholeRowInListModeAndTellsTheOwner) {
    BarGrid& grid = makeGrid(100001);
    grid.SetListMode(true);
    grid.SetScrollPos32(SB_VERT, 5000);
    // Emptied after the scroll, so that a selection notice found below comes from the click.
    owner_.codes.clear();
    // Position 5000 puts row 5001 at the top, so the fourth row is 5004. With columns 80 px wide,
    // x = 300 falls in column 3.
    click(grid, plat::Point{300, 20 + 3 * 20 + 5});  // the fourth scrolled-in row
    EXPECT_EQ(grid.GetFocusCell(), CCellID(5004, 3));
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(5004, 1, 5004, 11));
    EXPECT_NE(std::find(owner_.codes.begin(), owner_.codes.end(), GVN_SELCHANGED), owner_.codes.end());
    // A click on the header row does not move the selection.
    click(grid, plat::Point{300, 10});
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(5004, 1, 5004, 11));
    // Without list mode the click selects one cell.
    grid.SetListMode(false);
    // Just under the header is the top row 5001, and x = 170 falls in column 2.
    click(grid, plat::Point{170, 20 + 5});
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange(5001, 2, 5001, 2));
}

// Position 777 puts row 778 at the top, and 2 puts column 3 first after the fixed one. The cells
// cover the fixed corner, the header, the fixed column and the scrolling area, with row 805 the
// last whole one. Testing the top left pixel as well as the centre shows that a cell owns its
// first edge.
TEST_F(GridTest, PointsAndCellRectanglesAgreeAfterScrolling) {
    BarGrid& grid = makeGrid(100001);
    grid.SetScrollPos32(SB_VERT, 777);
    grid.SetScrollPos32(SB_HORZ, 2);
    const CCellID cells[] = {{0, 0}, {0, 3}, {778, 0}, {778, 3}, {790, 9}, {805, 5}};
    for (const auto& id : cells) {
        plat::Rect r;
        ASSERT_TRUE(grid.GetCellRect(id, r)) << id.row << "," << id.col;
        EXPECT_EQ(grid.GetCellFromPt(r.center()), id) << id.row << "," << id.col;
        EXPECT_EQ(grid.GetCellFromPt(plat::Point{r.left, r.top}), id);
    }
    plat::Rect r;
    EXPECT_FALSE(grid.GetCellRect(5, 3, r));   // scrolled out above
    EXPECT_FALSE(grid.GetCellRect(778, 1, r)); // scrolled out to the left
    EXPECT_FALSE(grid.RedrawCell(5, 3));
    EXPECT_TRUE(grid.RedrawCell(780, 4));
    EXPECT_FALSE(grid.RedrawCell(5000, 4));    // below the window
    EXPECT_EQ(grid.GetCellFromPt(plat::Point{790, 300}), CCellID());  // on the bar
}

// Ten rows take 200 of 400 px and twelve columns 960 of 1000 px, so neither direction needs a bar.
TEST_F(GridTest, NoBarIsShownWhenEverythingFits) {
    BarGrid& grid = makeGrid(10, plat::Rect{0, 0, 1000, 400});
    EXPECT_FALSE(grid.IsScrollBarShown(SB_VERT));
    EXPECT_FALSE(grid.IsScrollBarShown(SB_HORZ));
    EXPECT_EQ(grid.GetGridClientRect(), grid.clientRect());
    key(grid, plat::VK_END);
    EXPECT_EQ(grid.GetFocusCell().row, 9);
    EXPECT_EQ(grid.GetScrollPos32(SB_VERT), 0);
    // Growing the rows brings the vertical bar.
    grid.SetRowCount(200);
    for (int r = 10; r < 200; ++r) grid.SetRowHeight(r, 20);
    grid.ResetScrollBars();
    EXPECT_TRUE(grid.IsScrollBarShown(SB_VERT));
    // The 986 px left beside the vertical bar still hold the 960 px of columns, so no horizontal
    // bar follows from it.
    EXPECT_EQ(grid.GetGridClientRect().width(), 1000 - kScrollBarThickness);
}

// Renders a filled grid and saves it as a picture. Nothing is compared with a stored image; the
// test passes once the picture has been taken and written.
TEST_F(GridTest, ScreenshotOfAQuoteLikeGrid) {
    plat::Window frame;
    ASSERT_TRUE(frame.create(nullptr, plat::Rect{0, 0, 1024, 560}, plat::ws::Frameless));
    // Declared after the frame so that it is destroyed first, while its parent window still
    // exists.
    BarGrid grid;
    grid.SetVirtualMode(true);
    grid.SetColumnCount(14);
    grid.SetRowCount(100001);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(2);
    grid.SetListMode(true);
    grid.SetGridLines(GVL_HORZ);
    grid.SetColumnWidth(0, 56);
    grid.SetColumnWidth(1, 92);
    for (int r = 0; r < 100001; ++r) grid.SetRowHeight(r, 24);
    grid.GetDefaultCell(false, false)->SetFormat(plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    grid.GetDefaultCell(true, false)->SetFormat(plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    grid.GetDefaultCell(true, true)->SetFormat(plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    grid.GetDefaultCell(false, true)->SetFormat(plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    grid.GetDefaultCell(false, true)->SetBackClr(IGetColor(L"BeiJingYanSe"));
    grid.SetCallbackFunc(
        [](GV_DISPINFO* info, plat::LParam) {
            static const wchar_t* heads[] = {L"序号", L"代码", L"名称", L"最新", L"涨跌", L"涨幅%", L"成交量", L"成交额",
                                             L"最高", L"最低", L"开盘", L"昨收", L"换手%", L"量比"};
            static const wchar_t* names[] = {L"平安银行", L"万科Ａ", L"国农科技", L"世纪星源", L"深振业Ａ", L"全新好", L"神州高铁"};
            GV_ITEM& it = info->item;
            // Row 0 is the header. The table has 14 entries, one for each column set above, so the
            // two must grow together.
            if (it.row == 0) {
                it.strText = heads[it.col];
                return true;
            }
            // Figures come from the row number alone, so the picture does not vary between runs.
            // Row 4205 gives 33299408, hence a change of -2.33 and a last price of 52.08. At row
            // 100000 the product is 791900000, which still fits in an int.
            const int seed = it.row * 7919 + 13;
            const double change = ((seed % 2001) - 1000) / 100.0;
            const double last = 8 + (seed % 5000) / 100.0;
            wchar_t text[32];
            switch (it.col) {
                case 0: it.strText = std::to_wstring(it.row); break;
                case 1: std::swprintf(text, 32, L"%06d", 1 + it.row); it.strText = text; it.crFgClr = IGetColor(L"Q-ColorID4"); break;
                // Names are aligned left by the item's own format, against the right alignment of
                // the default cell.
                case 2: it.strText = names[it.row % 7]; it.crFgClr = IGetColor(L"Q-ColorID4"); it.nFormat = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE; break;
                // The other price columns are shifted by 0.07 for each column past 3, so column 8
                // shows the last price plus 0.35. Their colour follows the sign of the change, not
                // their own value.
                case 3: case 8: case 9: case 10: case 11:
                    std::swprintf(text, 32, L"%.2f", last + (it.col - 3) * 0.07); it.strText = text;
                    it.crFgClr = IGetColor(change > 0 ? L"ShangZhangYanSe" : change < 0 ? L"XiaDieYanSe" : L"PingPanYanSe");
                    break;
                // The percentage turned into an amount: 52.08 x -2.33 / 100 is shown as -1.21.
                case 4: std::swprintf(text, 32, L"%+.2f", last * change / 100); it.strText = text;
                    it.crFgClr = IGetColor(change > 0 ? L"ShangZhangYanSe" : change < 0 ? L"XiaDieYanSe" : L"PingPanYanSe");
                    break;
                case 5: std::swprintf(text, 32, L"%+.2f", change); it.strText = text;
                    it.crFgClr = IGetColor(change > 0 ? L"ShangZhangYanSe" : change < 0 ? L"XiaDieYanSe" : L"PingPanYanSe");
                    break;
                case 6: std::swprintf(text, 32, L"%d", 1000 + seed % 90000); it.strText = text; it.crFgClr = IGetColor(L"Q-ColorID4"); break;
                case 7: std::swprintf(text, 32, L"%.1f万", (seed % 900000) / 10.0); it.strText = text; it.crFgClr = IGetColor(L"Q-ColorID4"); break;
                default: std::swprintf(text, 32, L"%.2f", (seed % 1000) / 100.0); it.strText = text; break;
            }
            return true;
        },
        0);
    ASSERT_TRUE(grid.CreateWithBars(frame.clientRect(), &frame));
    // Row 4201 is now at the top, so row 4205 is in view; GetCellRect fails for a row that is
    // scrolled out.
    grid.SetScrollPos32(SB_VERT, 4200);
    plat::Rect r;
    ASSERT_TRUE(grid.GetCellRect(4205, 3, r));
    click(grid, r.center());
    frame.show();
    const plat::Image shot = frame.grab();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(std::filesystem::path(KITS_SHOT_DIR) / "kits_grid.png"));
}

}  // namespace
}  // namespace kits::test
