// Placing, moving and reshaping lines through a test block window: mouse
// and key messages reach the block, which hands them to its line manager as
// the chart blocks do; the manager answers from 100 synthetic daily bars.

#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "chart/drawtools/cursor_control.h"
#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_manager.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/tool_registry.h"
#include "panelmanager/panel_codes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace fs = std::filesystem;
using plat::Point;

namespace {

constexpr int kBars = 100;
constexpr double kFirstTime = 1700000000;
double timeOf(int bar) { return kFirstTime + bar * 86400.0; }

// 800 pixels for 100 bars from x = 100: slots of 8 pixels (body 7, gap 1).
const plat::Rect kRect{100, 0, 900, 400};

class BlockWindow : public plat::Window {
public:
    explicit BlockWindow(CDrawLineSerialize* store) : manager(store) {
        create(nullptr, plat::Rect::fromSize(0, 0, 1000, 400), plat::ws::Frameless);
        manager.sig_TimeToPos.connect([](const CFeedport& in, CFeedport& out, bool& ok) {
            const double bar = (in.time - kFirstTime) / 86400.0;
            ok = bar >= 0 && bar < kBars && bar == static_cast<int>(bar);
            out = in;
            out.x = bar;
        });
        manager.sig_PosToTime.connect([](const CFeedport& in, CFeedport& out, bool& ok) {
            out = in;
            out.time = timeOf(static_cast<int>(in.x));
            ok = true;
        });
        // Open, high, low and close of the bar under the point: the high 20
        // pixels above row 200, the low 20 below.
        manager.sig_BarPoints.connect([](const Point& p, std::vector<Point>& out) {
            const int slot = (p.x - kRect.left) / 8;
            const int centre = kRect.left + slot * 8 + 3;
            out = {{centre, 205}, {centre, 180}, {centre, 220}, {centre, 195}};
        });
        manager.connect_StateSignal([this](e_draw_state s) { states.push_back(s); });
        manager.set_Wnd(this);
        manager.set_Rect(kRect.left, kRect.top, kRect.right, kRect.bottom);
        manager.load_Lines("k_graph", 600001, PERIOD_DAY);
        manager.set_CoordMapping({20, 10, double(kBars), 0, double(kBars)}, true);
    }
    ~BlockWindow() override { destroy(); }

    plat::LResult handleMessage(plat::Message& m) override {
        const Point p{static_cast<std::int16_t>(m.lparam & 0xFFFF), static_cast<std::int16_t>((m.lparam >> 16) & 0xFFFF)};
        switch (m.id) {
            case plat::WM_LBUTTONDOWN: manager.on_LButtonDown(p.x, p.y); return 0;
            case plat::WM_LBUTTONUP: manager.on_LButtonUp(p.x, p.y); return 0;
            case plat::WM_MOUSEMOVE: manager.on_MouseMove(p.x, p.y); return 0;
            case plat::WM_RBUTTONUP: manager.select_LineAt(p.x, p.y); return 0;
            case plat::WM_KEYUP:
                if (m.wparam == plat::VK_DELETE) manager.delete_SelectedLines();
                if (m.wparam == plat::VK_ESCAPE) manager.cancel_Drawing();
                return 0;
            default: return plat::Window::handleMessage(m);
        }
    }

    void down(Point p) { plat::send(handle(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(p)); }
    void up(Point p) { plat::send(handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(p)); }
    void move(Point p) { plat::send(handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(p)); }
    void key(int vk) { plat::send(handle(), plat::WM_KEYUP, static_cast<plat::WParam>(vk), 0); }
    void rightClick(Point p) { plat::send(handle(), plat::WM_RBUTTONUP, 0, plat::pointToLParam(p)); }

    CDrawLine* line(std::size_t i) const { return i < manager.lines().size() ? manager.lines()[i].get() : nullptr; }

    CDrawLineManager manager;
    std::vector<e_draw_state> states;
};

class Editing : public testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        // The marks' pictures, as the installation has them.
        testkit::copyFromTestBin("pic");
        static int serial = 0;
        folder_ = testkit::testFolders().temp / ("editing_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::create_directories(folder_);
        store_ = std::make_unique<CDrawLineSerialize>(folder_);
        block_ = std::make_unique<BlockWindow>(store_.get());
        drawtools::clip_Cursor(std::nullopt);
    }
    void TearDown() override {
        CDrawLineTools::instance().destroy_Tools();
        block_.reset();
        store_.reset();
        fs::remove_all(folder_);
        drawtools::clip_Cursor(std::nullopt);
    }
    // Clicks the tool's cell on the tool bar, shown with the group that has it.
    void pick(int type) {
        CDrawLineTools& bar = CDrawLineTools::instance();
        for (int group = 0; group <= 8; ++group) {
            const auto items = CDrawLineTools::tool_List(group, kToolHostKLine);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i].command != chart::drawLineCommand(type)) continue;
                if (!bar.is_Visible() || bar.get_Name(items[i].command) != items[i].name ||
                    bar.items().size() != items.size()) {
                    bar.create_Tools(group, block_.get(), kToolHostKLine);
                    bar.set_Position(true, 1100, 0);
                }
                const int index = static_cast<int>(i);
                const Point centre{bar.margin + (index % 3) * 29 + 14, 46 + (index / 3) * 29 + 14};
                plat::send(bar.window()->handle(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(centre));
                ASSERT_EQ(bar.selected_DrawingType(), type);
                return;
            }
        }
        FAIL() << "no cell for type " << type;
    }

    fs::path folder_;
    std::unique_ptr<CDrawLineSerialize> store_;
    std::unique_ptr<BlockWindow> block_;
};

TEST_F(Editing, TwoAnchorLinePlacedByDragOrByClicks) {
    struct Gesture {
        const char* name;
        bool clicks;  // click, move, click instead of press, drag, release
    } gestures[] = {{"drag", false}, {"clicks", true}};
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        block_->manager.delete_AllLines();
        block_->states.clear();
        pick(1);
        BlockWindow& b = *block_;
        b.move({300, 100});
        EXPECT_TRUE(b.manager.capturing());  // the pencil over the block
        b.down({300, 100});
        ASSERT_EQ(b.manager.lines().size(), 1u);
        EXPECT_EQ(b.line(0)->record.draw_state, 1);
        EXPECT_TRUE(drawtools::cursor_Clip().has_value());  // confined to the block while placing
        if (g.clicks) b.up({300, 100});
        b.move({400, 150});
        b.move({500, 300});
        if (g.clicks) b.down({500, 300});
        b.up({500, 300});
        CDrawLine& line = *b.line(0);
        EXPECT_EQ(line.record.draw_state, 2);
        EXPECT_EQ(line.record.pixel_points, (std::vector<Point>{{300, 100}, {500, 300}}));
        ASSERT_EQ(line.record.points.size(), 2u);
        EXPECT_DOUBLE_EQ(line.record.points[0].x, 99 - 25);  // bars back from the newest
        EXPECT_DOUBLE_EQ(line.record.points[1].y, 12.5);
        EXPECT_EQ(CDrawLineTools::instance().get_SelectedType(), 0);  // one line per selection
        EXPECT_EQ(b.states, (std::vector<e_draw_state>{DRAW_STATE_BEGIN, DRAW_STATE_END}));
        EXPECT_FALSE(drawtools::cursor_Clip().has_value());
    }
}

TEST_F(Editing, ThreeAnchorToolAndEscape) {
    BlockWindow& b = *block_;
    pick(5);  // parallel lines
    b.down({200, 100});
    b.move({300, 120});
    b.up({300, 120});
    EXPECT_EQ(b.line(0)->record.draw_state, 1);
    b.move({250, 250});
    b.down({250, 250});
    b.up({250, 250});
    EXPECT_EQ(b.line(0)->record.draw_state, 2);
    EXPECT_EQ(b.line(0)->record.pixel_points.size(), 3u);

    pick(5);
    b.down({600, 100});
    ASSERT_EQ(b.manager.lines().size(), 2u);
    b.key(plat::VK_ESCAPE);  // drops the line being placed, and the tool
    EXPECT_EQ(b.manager.lines().size(), 1u);
    EXPECT_EQ(CDrawLineTools::instance().get_SelectedType(), 0);
}

// Each change the user makes is in the goods' file as soon as the mouse or
// key lets go, without waiting for the close: a stop or a crash loses none.
TEST_F(Editing, EachChangeIsInTheFileAtOnce) {
    BlockWindow& b = *block_;
    const fs::path file = store_->file_Of(600001);
    const auto stored = [this] {
        CDrawLineSerialize reader(folder_);
        reader.load();
        std::vector<CLineData> lines;
        reader.get_serialize_data(600001, PERIOD_DAY, "k_graph", lines);
        return lines;
    };
    pick(1);
    b.down({300, 100});
    b.move({500, 100});
    EXPECT_FALSE(fs::exists(file)) << "nothing is written while the line is placed";
    b.up({500, 100});
    ASSERT_EQ(stored().size(), 1u) << "drawn";
    const double placed = stored()[0].points[0].y;

    b.down({400, 101});
    b.move({400, 131});
    b.up({400, 131});
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_NE(stored()[0].points[0].y, placed) << "moved";

    const LineStyleDefaults defaults = line_StyleDefaults();  // a style also becomes the next line's
    CLineData style = b.line(0)->record;
    style.line_width = 3;
    ASSERT_TRUE(b.manager.set_SelectedStyle(style));
    line_StyleDefaults() = defaults;
    EXPECT_EQ(stored()[0].line_width, 3) << "restyled";

    b.key(plat::VK_DELETE);
    EXPECT_TRUE(stored().empty()) << "deleted";
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Editing, MoveDragSelectAndDelete) {
    BlockWindow& b = *block_;
    pick(1);
    b.down({300, 100});
    b.move({500, 100});
    b.up({500, 100});
    CDrawLine& line = *b.line(0);
    b.states.clear();

    // A press on the line moves it as a whole.
    b.down({400, 101});
    EXPECT_TRUE(line.moving);
    EXPECT_TRUE(line.selected);
    b.move({400, 131});
    EXPECT_EQ(line.current_cursor, CDrawLine::LineCursor::Move);
    b.up({400, 131});
    EXPECT_FALSE(line.moving);
    EXPECT_EQ(line.record.pixel_points, (std::vector<Point>{{300, 130}, {500, 130}}));
    EXPECT_DOUBLE_EQ(line.record.points[0].y, 20 - 130 / 40.0);

    // A press on a handle (within 4 pixels) reshapes one anchor only.
    b.down({503, 127});
    EXPECT_TRUE(line.dragging_point);
    EXPECT_EQ(line.drag_index, 1);
    b.move({600, 300});
    b.up({600, 300});
    EXPECT_EQ(line.record.pixel_points, (std::vector<Point>{{300, 130}, {600, 300}}));
    EXPECT_EQ(b.states, (std::vector<e_draw_state>{DRAW_STATE_BEGIN, DRAW_STATE_END, DRAW_STATE_BEGIN,
                                                   DRAW_STATE_END}));

    // A press away from every line unselects; a right click selects; Delete removes.
    b.down({150, 380});
    EXPECT_FALSE(line.selected);
    b.key(plat::VK_DELETE);
    EXPECT_EQ(b.manager.lines().size(), 1u);
    b.rightClick({450, 215});
    EXPECT_TRUE(b.line(0)->selected);
    pick(1);  // with a tool selected the right click selects nothing
    EXPECT_FALSE(b.manager.select_LineAt(450, 215));
    CDrawLineTools::instance().release_Selection();
    EXPECT_EQ(CDrawLineTools::instance().get_SelectedType(), 0);
    b.key(plat::VK_DELETE);
    EXPECT_TRUE(b.manager.lines().empty());
}

TEST_F(Editing, BarSnapping) {
    CDrawLine& line = *[&] {
        pick(1);
        block_->down({300, 100});
        return block_->line(0);
    }();
    struct Case {
        int x, slot, bar;
    } cases[] = {
        {105, 103, 103},  // into the first slot's centre (103.5 truncated)
        {108, 108, 108},  // the end of the first slot stays
        {100, 95, 100},   // the left edge: the slot left of it, or kept
        {950, 951, 900},  // right of the block: its own slot, or the right edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line.snap_ToSlot({c.x, 7}), (Point{c.slot, 7})) << c.x;
        EXPECT_EQ(line.snap_ToBar({c.x, 7}).x, c.bar) << c.x;
    }
    const int moves = drawtools::cursor_MoveCount();
    EXPECT_EQ(line.snap_ToBarMoveCursor({950, 7}).x, 950);  // outside: untouched
    EXPECT_EQ(line.snap_ToBarMoveCursor({205, 7}).x, 207);
    EXPECT_EQ(drawtools::cursor_MoveCount(), moves + 1);
    EXPECT_EQ(drawtools::last_CursorMove(), block_->clientToScreen(Point{207, 7}));
}

TEST_F(Editing, MagnetLocksOntoTheBarsPrices) {
    CDrawLine& line = *[&] {
        pick(1);
        block_->down({300, 100});
        return block_->line(0);
    }();
    const int moves = drawtools::cursor_MoveCount();
    EXPECT_EQ(line.snap_ToHotPoint({305, 183}), (Point{303, 180}));  // the high of bar 25
    EXPECT_EQ(line.hot_index, 1);
    EXPECT_EQ(drawtools::cursor_MoveCount(), moves + 1);  // the mouse jumps onto it
    EXPECT_EQ(line.snap_ToHotPoint({307, 178}), (Point{307, 178}));  // still in its square: kept locked
    EXPECT_EQ(drawtools::cursor_MoveCount(), moves + 1);
    EXPECT_EQ(line.hot_index, 1);
    EXPECT_EQ(line.snap_ToHotPoint({305, 150}), (Point{305, 150}));  // left it: released
    EXPECT_EQ(line.hot_index, -1);
    // Five pixels per bar or fewer: no magnet.
    line.set_Mapping({20, 10, 160, 0, 160}, true);
    EXPECT_EQ(line.snap_ToHotPoint({305, 183}), (Point{305, 183}));
}

TEST_F(Editing, PeriodLineKeepsItsAnchorsOnDifferentBars) {
    BlockWindow& b = *block_;
    pick(12);
    b.down({300, 100});
    b.move({302, 100});  // on the first anchor's bar: not added
    EXPECT_EQ(b.line(0)->record.pixel_points.size(), 1u);
    b.move({341, 100});
    b.move({345, 100});
    b.up({345, 100});
    CDrawLine& line = *b.line(0);
    ASSERT_EQ(line.record.draw_state, 2);
    EXPECT_EQ(line.record.pixel_points[1].x, 343);  // on its bar's centre
    // Dragging an anchor next to the other's: pushed a whole bar away.
    line.dragging_point = true;
    line.drag_index = 1;
    b.move({304, 100});
    ASSERT_EQ(line.record.move_pixel_points.size(), 2u);
    EXPECT_GE(line.record.move_pixel_points[1].x - line.record.pixel_points[0].x, 8);
    b.up({304, 100});
    EXPECT_EQ(b.manager.lines().size(), 1u);
    // Anchors that end on one bar collapse the line, which the manager removes.
    line.dragging_point = true;
    line.drag_index = 1;
    line.record.points[1].x = line.record.points[0].x;
    b.up({304, 100});
    EXPECT_TRUE(b.manager.lines().empty());
}

TEST_F(Editing, WavePatternComputesItsPoints) {
    BlockWindow& b = *block_;
    pick(27);  // eight waves: nine points from the first two
    b.down({200, 100});
    b.move({210, 130});
    b.up({210, 130});
    CDrawLine& line = *b.line(0);
    EXPECT_EQ(line.record.draw_state, 2);
    std::vector<Point> expected{{200, 100}, {210, 130}};
    const int rows[] = {110, 160, 150, 180, 130, 160, 120};
    for (int i = 0; i < 7; ++i) expected.push_back({220 + 10 * i, rows[i]});
    EXPECT_EQ(line.record.pixel_points, expected);
    EXPECT_EQ(line.record.points.size(), 9u);
}

}  // namespace

namespace {

TEST_F(Editing, TextAndSignNotesAskFirst) {
    BlockWindow& b = *block_;
    std::wstring typed;
    b.manager.ask_TextNote = [&](CLineData& record) {
        record.text = typed;
        return true;
    };
    bool picked = false;
    b.manager.ask_Symbol = [&](std::wstring& sign) {
        if (picked) sign = L"★";
        return picked;
    };
    pick(20);
    b.down({300, 100});  // an empty text: no note, and the tool is let go
    EXPECT_TRUE(b.manager.lines().empty());
    EXPECT_EQ(CDrawLineTools::instance().get_SelectedType(), 0);

    typed = L"突破";
    pick(20);
    b.down({300, 100});
    ASSERT_EQ(b.manager.lines().size(), 1u);
    EXPECT_EQ(b.line(0)->record.draw_state, 2);  // placed by the one click
    EXPECT_EQ(b.line(0)->record.text, L"突破");
    EXPECT_EQ(b.line(0)->record.pixel_points, (std::vector<Point>{{300, 100}}));

    pick(65);
    b.down({400, 100});  // the picker cancelled: nothing, the tool stays picked
    EXPECT_EQ(b.manager.lines().size(), 1u);
    EXPECT_EQ(CDrawLineTools::instance().selected_DrawingType(), 65);
    picked = true;
    b.down({400, 100});
    ASSERT_EQ(b.manager.lines().size(), 2u);
    EXPECT_EQ(b.line(1)->record.text, L"★");
    EXPECT_EQ(b.line(1)->record.draw_state, 2);
}

}  // namespace

#include "chart/core/basic_block.h"
#include "chart/drawtools/draw_line_ui.h"
#include "ui/menu.h"

namespace {

TEST_F(Editing, BlockTieRoutesInputAndCommands) {
    BlockWindow& b = *block_;
    CBasic_Block chart_block;
    chart_block.block_rect = kRect;
    CDrawLineUi tie(&b.manager, &chart_block);
    tie.wnd = &b;
    CDrawLineTools& bar = CDrawLineTools::instance();

    // Delete with nothing selected is left to the block; delete-all on no lines too.
    EXPECT_EQ(tie.on_Message(UM_KEYUP, {0, 0}, plat::VK_DELETE), -1);
    pick(1);
    EXPECT_EQ(tie.on_Command(chart::kCmdDrawLineDeleteAll), -1);
    EXPECT_EQ(bar.get_SelectedType(), 0);  // the bar's cell is let go all the same

    // A double click is swallowed while a tool is picked; a line is placed through the tie.
    pick(1);
    EXPECT_EQ(tie.on_Message(UM_LBUTTONDBLCLK, {300, 100}, 0), 0);
    EXPECT_EQ(tie.on_Message(UM_LBUTTONDOWN, {300, 100}, 0), 0);
    EXPECT_EQ(tie.on_Message(UM_MOUSEMOVE, {500, 100}, 0), 0);
    b.manager.on_LButtonUp(500, 100);
    ASSERT_EQ(b.manager.lines().size(), 1u);
    EXPECT_EQ(tie.on_Message(UM_LBUTTONDBLCLK, {300, 100}, 0), -1);

    // Right click on the line: the menu offers editing and deleting.
    std::vector<std::vector<std::wstring>> menus;
    int choice = 0;
    plat::setMenuAnswerer([&](const plat::Menu& menu, Point) {
        std::vector<std::wstring> texts;
        for (const auto& item : menu.items()) texts.push_back(item.text);
        menus.push_back(texts);
        return choice;
    });
    tie.edit_Style = [](CLineData& record) {
        record.color = plat::rgb(0, 255, 0);
        record.line_width = 2;
        return true;
    };
    choice = chart::kCmdDrawLineEdit;
    EXPECT_EQ(tie.on_Message(UM_RBUTTONUP, {400, 100}, 0), 0);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::wstring>{L"编辑线", L"删除线"}));
    EXPECT_EQ(b.line(0)->record.color, plat::rgb(0, 255, 0));
    EXPECT_EQ(b.line(0)->record.line_width, 2);

    // An up mark offers deleting only; choosing it deletes the mark.
    pick(22);
    b.down({600, 200});
    b.up({600, 200});
    ASSERT_EQ(b.manager.lines().size(), 2u);
    choice = chart::kCmdDrawLineDelete;
    EXPECT_EQ(tie.on_Message(UM_RBUTTONUP, {600, 200}, 0), 0);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1], (std::vector<std::wstring>{L"删除线"}));
    EXPECT_EQ(b.manager.lines().size(), 1u);
    plat::setMenuAnswerer(nullptr);

    // Escape: first the half-placed line goes (the bar stays), then the bar closes.
    pick(1);
    tie.on_Message(UM_LBUTTONDOWN, {300, 300}, 0);
    ASSERT_EQ(b.manager.lines().size(), 2u);
    EXPECT_EQ(tie.on_Message(UM_KEYUP, {0, 0}, plat::VK_ESCAPE), 0);
    EXPECT_EQ(b.manager.lines().size(), 1u);
    EXPECT_TRUE(bar.is_Visible());
    EXPECT_EQ(tie.on_Message(UM_KEYUP, {0, 0}, plat::VK_ESCAPE), 0);
    EXPECT_FALSE(bar.is_Visible());
    EXPECT_EQ(tie.on_Message(UM_KEYUP, {0, 0}, plat::VK_ESCAPE), -1);

    // Picking a tool switches the block's data window off.
    int commands = 0;
    struct Block : CBasic_Block {
        int* seen;
        explicit Block(int* s) : seen(s) {}
        int DealCommandMessage(int command) override {
            if (command == chart::kCmdGraphInspect) ++*seen;
            return 0;
        }
    } data_block(&commands);
    CDrawLineUi data_tie(&b.manager, &data_block);
    data_tie.data_WindowOn = [] { return true; };
    pick(2);
    EXPECT_EQ(commands, 1);
}

}  // namespace
