// Text notes and signs: layout, background box, frame and hit rectangle.

#include <gtest/gtest.h>

#include "chart/drawtools/text_notes.h"
#include "chart/drawtools/tool_registry.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/image.h"

using plat::Point;

namespace {

constexpr plat::Color kYellow = plat::rgb(255, 255, 0);
constexpr plat::Color kBlue = plat::rgb(0, 0, 160);

// The fixture starts the UI application before each test, since measuring and drawing text here
// goes through the canvas, and gives each test its own 300 x 200 image.
class Notes : public testing::Test {
protected:
    void SetUp() override { testkit::uiApp(); }
    // Builds a finished note (draw_state 2) with a single anchor at (50, 40). The probe
    // coordinates in the tests below are worked out from that anchor, so moving it means
    // recalculating them.
    static CLineData note(int type, std::wstring text, plat::Color background = kNoTextBackground) {
        CLineData line;
        line.type = type;
        line.text = std::move(text);
        line.text_color = kYellow;
        line.text_bk_color = background;
        line.pixel_points = {{50, 40}};
        line.draw_rect = {0, 0, 300, 200};
        line.draw_state = 2;
        return line;
    }
    plat::Image image{300, 200, plat::Image::Format::Rgb32};
};

TEST_F(Notes, LayoutAndHitRectangle) {
    plat::Canvas dc(image);
    CLineData one = note(20, L"支撑位");
    CLineData two = note(20, L"支撑位\r\n压力位");
    const plat::Rect r1 = CTextComment::text_Rect(dc, one, one.pixel_points[0]);
    const plat::Rect r2 = CTextComment::text_Rect(dc, two, two.pixel_points[0]);
    EXPECT_EQ(r1.topLeft(), (Point{50, 40}));
    EXPECT_GT(r1.width(), 0);
    // The two-line text must be about twice as high as one line; the 1 allows a pixel of slack in
    // the measured heights.
    EXPECT_GE(r2.height(), 2 * r1.height() - 1);  // two lines below the anchor
    auto tool = create_Tool(20, nullptr);
    EXPECT_TRUE(tool->hit_Test(&dc, {52, 42}, one));
    // The rectangle's right and bottom are exclusive, so this is the last pixel inside it. The
    // misses that follow lie 3 pixels outside on either side: right + 2 is 3 past right - 1, and
    // 47 is 3 before the anchor's 50.
    EXPECT_TRUE(tool->hit_Test(&dc, {r1.right - 1, r1.bottom - 1}, one));
    EXPECT_FALSE(tool->hit_Test(&dc, {r1.right + 2, 45}, one));  // 3 pixels beside the text
    EXPECT_FALSE(tool->hit_Test(&dc, {47, 45}, one));
    // The same point hit above with a canvas; without one the test must report a miss instead of
    // using the null pointer.
    EXPECT_FALSE(tool->hit_Test(nullptr, {52, 42}, one));
}

// The box reaches 5 pixels beyond the text, so its corner is (45, 35) and (46, 36) is the first
// pixel inside. The last two cases probe both: the selected frame colours the corner but leaves
// the inside black, so it is an outline without a fill.
TEST_F(Notes, BackgroundBoxAndFrame) {
    struct Case {
        int type;
        plat::Color background;
        bool handles;
        Point probe;  // inside the box 5 pixels around the text, or on its outline
        plat::Color colour;
    } cases[] = {
        {20, kNoTextBackground, false, {46, 36}, 0},
        {20, kBlue, false, {46, 36}, kBlue},
        {65, kBlue, false, {46, 36}, 0},                    // a sign shows no box
        {20, kNoTextBackground, true, {45, 35}, 0x00FFFFFF},  // the selected frame
        {20, kNoTextBackground, true, {46, 36}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " handles " << c.handles);
        // Black again for each case, because an expected colour of 0 means that nothing was
        // painted at the probe.
        image.fill(0);
        plat::Canvas dc(image);
        CLineData line = note(c.type, L"文字", c.background);
        auto tool = create_Tool(c.type, nullptr);
        ASSERT_TRUE(tool->draw_Line(&dc, line, false, false, c.handles, false, false, c.handles));
        EXPECT_EQ(image.pixelColor(c.probe.x, c.probe.y), c.colour);
        // Glyph shapes depend on the font, so the loop counts pure yellow pixels in a 24 x 16 area
        // at the anchor instead of probing one fixed pixel.
        int text = 0;
        for (int y = 40; y < 56; ++y)
            for (int x = 50; x < 74; ++x) text += image.pixelColor(x, y) == kYellow;
        EXPECT_GT(text, 0);
    }
}

}  // namespace

#include "chart/drawtools/special_char_dlg.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

TEST_F(Notes, SymbolPicker) {
    const auto g = CSpecialCharDlg::grid_In({0, 0, 300, 250});
    EXPECT_EQ(g.cell_size, 24);  // min(29, 24)
    // Rows and columns count from 0. With 24-pixel cells, row 5 of column 0 is probed at grid_left
    // + 12 and grid_top + 132; row -1 falls 12 pixels above the grid.
    const auto cellCentre = [&g](int row, int column) {
        return Point{g.grid_left + column * g.cell_size + g.cell_size / 2, g.grid_top + row * g.cell_size + g.cell_size / 2};
    };
    EXPECT_EQ(CSpecialCharDlg::pick(g, cellCentre(5, 0)), L"L1");
    EXPECT_EQ(CSpecialCharDlg::pick(g, cellCentre(8, 4)), L"★");
    EXPECT_EQ(CSpecialCharDlg::pick(g, cellCentre(9, 4)), L"");   // below the ninth row
    EXPECT_EQ(CSpecialCharDlg::pick(g, cellCentre(-1, 4)), L"");  // the caption row
    EXPECT_EQ(CSpecialCharDlg::pick({}, {50, 50}), L"");          // before the first paint

    CSpecialCharDlg dlg;
    ASSERT_TRUE(dlg.createModeless(nullptr, plat::Rect::fromSize(100, 100, CSpecialCharDlg::kClientSize.cx,
                                                                 CSpecialCharDlg::kClientSize.cy),
                                   L"选择符号"));
    const plat::Image shot = dlg.grab();  // paints, laying the grid out
    // The file name is appended directly to the directory macro, so the macro has to end with a
    // path separator.
    ASSERT_TRUE(shot.save(std::string(DRAWTOOLS_SHOT_DIR) + "drawtools_symbol_picker.png"));
    // The click position below is a multiple of the cell size, so a grid that was not laid out has
    // to stop the test here.
    ASSERT_GT(dlg.grid.cell_size, 0);
    // A point 3 pixels inside row 8, column 4, the cell that pick answered with the star above,
    // now taken from the dialog's own grid.
    const Point star{dlg.grid.grid_left + 4 * dlg.grid.cell_size + 3, dlg.grid.grid_top + 8 * dlg.grid.cell_size + 3};
    plat::send(dlg.handle(), plat::WM_LBUTTONDBLCLK, 0, plat::pointToLParam(star));
    EXPECT_EQ(dlg.symbol, L"★");
}

}  // namespace
