// The container controls of the chat windows: the split panel's position
// arithmetic and dragging, the skinned scroll bar's parts, presses, repeats
// and thumb drags, and the scroll panel that puts those bars on a tree.
#include <filesystem>

#include <gtest/gtest.h>

#include "skin_images.h"
#include "testkit/support/wait_for.h"
#include "ui/application.h"
#include "ui/controls/tree_view.h"
#include "ui/history_window.h"
#include "ui/image.h"
#include "ui/list_ctrl.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/popup.h"
#include "ui/scroll_panel.h"
#include "ui/split_panel.h"
#include "ui_app.h"

namespace imtest {
namespace {

// Events are processed before each check, so queued layout and notifications have run by the time
// the condition is read. The result is waitFor's own; callers wrap it in an assertion so that a
// condition that never comes true stops the test there.
bool PumpPanelsUntil(const std::function<bool()>& done) {
    return testkit::waitFor([&] {
        plat::Application::processEvents();
        return done();
    });
}

TEST(SplitPanelGeometry, ClampAndRestoreFollowTheMinimaAndTheFixedPane) {
    // In the settings the first number picks the direction (0 top/bottom, 1 left/right), the
    // second holds the keep-size bits, then come the two minima and the initial position, with -1
    // for none. The saved value is the size of the pane to be kept: the first pane's position if
    // it is fixed, otherwise what is left for the second.
    struct Row {
        const char* what;
        int position, length;
        ui::SplitSettings s;
        int wantPosition, wantSaved;
    };
    const Row rows[] = {
        {"within the minima", 300, 400, {0, 10, 70, 120, -1}, 280, 120},
        {"below the first minimum", 20, 400, {0, 10, 70, 120, -1}, 70, 330},
        {"minima cannot both be met: the second wins", 100, 150, {0, 10, 70, 120, -1}, 30, 120},
        {"never below 0", 50, 100, {0, 10, 70, 120, -1}, 0, 100},
        {"laid out before it has a size", -1, 0, {0, 10, 70, 120, -1}, 0, 0},
        {"first pane keeps its size (left/right, bit 1)", 200, 600, {1, 1, 180, 180, -1}, 200, 200},
        {"bit 4 keeps the first pane of a top/bottom split", 200, 600, {0, 4, 0, 0, -1}, 200, 200},
        {"bit 4 does not fix a left/right split", 200, 600, {1, 4, 0, 0, -1}, 200, 400},
    };
    for (const Row& r : rows) {
        // For 300 in a length of 400 the second minimum allows at most 400 - 120 = 280, which
        // leaves 120 to save. In a length of 150 that limit is 30, below the first minimum of 70,
        // and the limit wins. In a length of 100 it would be -20, so 0 is used.
        const auto [position, saved] = ui::ClampSplitPosition(r.position, r.length, r.s);
        EXPECT_EQ(position, r.wantPosition) << r.what;
        EXPECT_EQ(saved, r.wantSaved) << r.what;
    }

    struct Restore {
        const char* what;
        int position, saved, width, height;
        ui::SplitSettings s;
        int want;
    };
    // Position and saved size both 0 mean that nothing has been laid out yet. Three quarters of
    // 400 is 300, which the second minimum then cuts to 280. With 120 saved for the second pane, a
    // new height of 600 puts the bar at 600 - 120 = 480.
    const Restore restores[] = {
        {"no position yet: three quarters down", 0, 0, 500, 400, {0, 10, 70, 120, -1}, 280},
        {"no position yet: a quarter across", 0, 0, 800, 400, {1, 1, 180, 180, -1}, 200},
        {"the initial position when given", 0, 0, 500, 400, {0, 10, 0, 0, 90}, 90},
        {"the second pane keeps its height", 280, 120, 500, 600, {0, 10, 70, 120, -1}, 480},
        {"the first pane keeps its width", 200, 200, 900, 400, {1, 1, 180, 180, -1}, 200},
    };
    for (const Restore& r : restores)
        EXPECT_EQ(ui::RestoreSplitPosition(r.position, r.saved, r.width, r.height, r.s), r.want) << r.what;

    const plat::Rect area{10, 36, 610, 417};
    // The bar is five pixels wide, from two before the position to three after it. With the area
    // starting at 10 and a position of 200 it covers 208 to 213, and the panes end and begin
    // exactly there.
    const auto [left, right] = ui::SplitPaneRects(area, 200, 1);
    EXPECT_EQ(left, (plat::Rect{10, 36, 208, 417}));
    EXPECT_EQ(right, (plat::Rect{213, 36, 610, 417}));
    const auto [top, bottom] = ui::SplitPaneRects(area, 100, 0);
    EXPECT_EQ(top, (plat::Rect{10, 36, 610, 134}));
    EXPECT_EQ(bottom, (plat::Rect{10, 139, 610, 417}));
    EXPECT_EQ(ui::SplitterBarRect(area, 200, 1), (plat::Rect{208, 36, 213, 417}));
}

TEST(SplitPanelGeometry, TheHistoryWindowsSplitterDragsAndTheTreeKeepsItsWidth) {
    uiApp();
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    // The pictures must be loaded before the window is created, since the splitter image is
    // expected to come from the skin.
    ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
    CHistoryMsgDlg window(nullptr);
    ASSERT_TRUE(window.Create());
    window.move(plat::Rect::fromSize(0, 0, 800, 500));
    ui::CTalvorSplitPanel* split = window.SplitPanel();
    ASSERT_NE(split, nullptr);
    // The sizes arrive through events, so the geometry below is read only once both the panel and
    // the tree have a width.
    ASSERT_TRUE(PumpPanelsUntil([&] { return split->rect.width() > 0 && window.Tree().geometryInParent().width() > 0; }));
    ASSERT_NE(split->splitterImage, nullptr) << "the skin's \"Split\" picture";
    EXPECT_EQ(split->rect.left, 10);
    EXPECT_EQ(split->rect.top, 36);
    EXPECT_GE(split->position, 180);
    // The first 2 is the part of the bar that lies before the position, the second is the pane's
    // border of one pixel on each side.
    EXPECT_EQ(window.Tree().geometryInParent().width(), split->position - 2 - 2) << "the pane less its border";

    // A press beside the bar starts nothing; on it the drag follows the pointer.
    const plat::Rect bar = split->SplitterRect();
    ui::CTalvorMouseArgs beside(plat::MK_LBUTTON, 1, bar.left - 4, bar.top + 20);
    split->OnLButtonDown(beside);
    EXPECT_FALSE(split->IsDragging());
    // Two pixels into the bar is the split position itself, so the pointer's distance from the
    // panel's left edge becomes the new position, 260 in the drag below.
    ui::CTalvorMouseArgs press(plat::MK_LBUTTON, 1, bar.left + 2, bar.top + 20);
    split->OnLButtonDown(press);
    EXPECT_TRUE(split->IsDragging());
    ui::CTalvorMouseArgs drag(plat::MK_LBUTTON, 0, split->rect.left + 260, bar.top + 20);
    split->OnMouseMove(drag);
    EXPECT_EQ(split->position, 260);
    ui::CTalvorMouseArgs tooFar(plat::MK_LBUTTON, 0, split->rect.left + 5, bar.top + 20);
    split->OnMouseMove(tooFar);
    EXPECT_EQ(split->position, 180) << "the tree pane's minimum";
    // After the clamp the same pointer place gives 260 again: the position comes from where the
    // pointer is, not from a sum of movements.
    split->OnMouseMove(drag);
    ui::CTalvorMouseArgs release(0, 1, drag.x, drag.y);
    split->OnLButtonUp(release);
    EXPECT_FALSE(split->IsDragging());
    EXPECT_EQ(window.Tree().geometryInParent().left, split->rect.left + 1) << "inside the pane's border";
    const int treeWidth = window.Tree().geometryInParent().width();

    // Wider window: the tree keeps its width, the messages take the rest.
    window.move(plat::Rect::fromSize(0, 0, 1000, 500));
    // The panel keeps a margin of 10 pixels on both sides of the window, hence 1000 - 20.
    ASSERT_TRUE(PumpPanelsUntil([&] { return split->rect.width() == 1000 - 20; }));
    EXPECT_EQ(split->position, 260);
    EXPECT_EQ(window.Tree().geometryInParent().width(), treeWidth);
    EXPECT_EQ(window.History().geometryInParent().right, split->rect.right - 1);

    // With a pane hidden the bar does not drag.
    split->secondPane->SetVisible(false);
    split->OnLButtonDown(press);
    EXPECT_FALSE(split->IsDragging());
    split->secondPane->SetVisible(true);
}

TEST(ScrollBarGeometry, PartsHitTestAndDragPositions) {
    // The values are minimum, maximum, page, position and track position, where -1 means that no
    // drag is under way. The thumb's end is exclusive.
    struct Row {
        const char* what;
        int length, cell;
        ui::ScrollBarValues v;
        int arrow, thumbStart, thumbEnd;
    };
    const Row rows[] = {
        {"a thumb in proportion to the page", 228, 14, {0, 99, 20, 0, -1}, 14, 14, 54},
        {"at the end of the range", 228, 14, {0, 99, 20, 80, -1}, 14, 174, 214},
        {"the track position wins during a drag", 228, 14, {0, 99, 20, 0, 40}, 14, 94, 134},
        {"a small page still gets 8 pixels", 228, 14, {0, 9999, 10, 0, -1}, 14, 14, 22},
        {"shorter than two arrows and 8 pixels: no thumb", 35, 14, {0, 99, 20, 0, -1}, 14, 14, 14},
        {"no track: each arrow half the length", 20, 14, {0, 99, 20, 0, -1}, 10, 10, 10},
        {"nothing to scroll: no thumb", 228, 14, {0, 0, 0, 0, -1}, 14, 114, 114},
    };
    for (const Row& r : rows) {
        // Two arrows of 14 leave a track of 200 pixels in 228. A page of 20 out of 100 positions
        // makes a thumb of 40, which leaves 160 pixels for positions 0 to 80, so position 80
        // starts at 14 + 160 = 174. A length of 35 leaves 7 pixels, less than the 8 a thumb needs.
        // With an empty range the start and end meet in the middle of the track, at 114.
        const ui::ScrollBarLayout l = ui::LayOutScrollBar(r.length, r.cell, r.v);
        EXPECT_EQ(l.arrow, r.arrow) << r.what;
        EXPECT_EQ(l.thumbStart, r.thumbStart) << r.what;
        EXPECT_EQ(l.thumbEnd, r.thumbEnd) << r.what;
    }

    const ui::ScrollBarValues mid{0, 99, 20, 40, -1};  // thumb [94, 134)
    struct Hit {
        int c, part;
    };
    // Each pair of hits sits on either side of a boundary, as the parts are half-open: 93 still
    // belongs to the track and 94 to the thumb, 133 to the thumb and 134 to the track again.
    for (const Hit& h : {Hit{-1, ui::kPartNone}, Hit{0, ui::kPartLineUp}, Hit{13, ui::kPartLineUp}, Hit{14, ui::kPartPageUp},
                         Hit{93, ui::kPartPageUp}, Hit{94, ui::kPartThumb}, Hit{133, ui::kPartThumb},
                         Hit{134, ui::kPartPageDown}, Hit{213, ui::kPartPageDown}, Hit{214, ui::kPartLineDown}})
        EXPECT_EQ(ui::HitTestScrollBar(h.c, 228, 14, mid), h.part) << h.c;

    // 160 free pixels for 80 positions: two pixels a position, clamped at both ends.
    struct Drag {
        int delta, want;
    };
    // A drag of 20 pixels is 10 positions, so 40 becomes 50, and -30 pixels give 25. The start
    // position is the one at the press, not the current one.
    for (const Drag& d : {Drag{0, 40}, Drag{20, 50}, Drag{-30, 25}, Drag{500, 80}, Drag{-500, 0}})
        EXPECT_EQ(ui::ScrollBarDragPosition(40, d.delta, 228, 14, mid), d.want) << d.delta;
}

// A host that records what its bars report, and a handler that does too.
class ScrollHostWindow : public plat::Window, public ui::CTalvorScrollBarExMsgHandler {
public:
    // The low word of the message's wparam is the scroll code and the high word the position,
    // which matters for the thumb codes.
    struct Report {
        std::uint32_t message;
        int code, pos;
    };
    // The two lists keep the two routes apart: sent fills from the window messages, handled from
    // the handler interface. A test can then show that a report took both.
    std::vector<Report> sent, handled;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_VSCROLL || m.id == plat::WM_HSCROLL)
            sent.push_back({m.id, plat::loWord(m.wparam), plat::hiWord(m.wparam)});
        // Recording does not consume the message; the base class still gets it.
        return plat::Window::handleMessage(m);
    }
    std::intptr_t OnScrollBarMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t) override {
        handled.push_back({message, plat::loWord(wparam), plat::hiWord(wparam)});
        return 0;
    }
    // Destroying the window here, while this class's override and its lists still exist, keeps
    // messages sent during the teardown from reaching a half-destroyed object.
    ~ScrollHostWindow() override { destroy(); }
};

// A vertical bar of 14 by 228 pixels with the range 0 to 99 and a page of 20, so the numbers of
// the geometry tests above apply to it. The helpers send mouse messages straight to the bar, with
// y measured from its top, and the host collects what it reports.
class ScrollBarExTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiApp();
        // The skin is a grid of 12 by 5 cells, from which CalcCellSize works out 14 by 14. The bar
        // is given a pointer to this image.
        skin = plat::Image(12 * 14, 5 * 14);
        skin.fill(plat::rgb(80, 100, 140));
        ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 300, 300), plat::ws::Frameless));
        ASSERT_TRUE(bar.Create(host, plat::Rect::fromSize(10, 10, 14, 228), true, 101));
        bar.SetImage(&skin);
        bar.CalcCellSize();
        bar.SetMsgHandler(&host);
        bar.SetScrollInfo({0, 99, 20, 0, -1}, true);
    }
    void Press(int y) { bar.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam({5, y})); }
    void MoveTo(int y) { bar.dispatch(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::pointToLParam({5, y})); }
    void Release(int y) { bar.dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam({5, y})); }
    std::vector<int> SentCodes() const {
        std::vector<int> out;
        for (const auto& r : host.sent) out.push_back(r.code);
        return out;
    }
    // The order matters: members are destroyed in reverse, so the bar goes before the host and the
    // image whose addresses it was given.
    plat::Image skin;
    ScrollHostWindow host;
    ui::CTalvorScrollBarEx bar;
};

TEST_F(ScrollBarExTest, ArrowsAtTheEndsWaitThenRepeatUntilTheEnd) {
    EXPECT_EQ(bar.CellWidth(), 14);
    EXPECT_EQ(bar.CellHeight(), 14);
    Press(5);  // first arrow at position 0
    EXPECT_TRUE(host.sent.empty()) << "nothing to step back at the top";
    EXPECT_EQ(bar.PressedPart(), ui::kPartLineUp);
    // The tests deliver the timer messages themselves, so the repeats do not depend on real time.
    bar.dispatch(plat::WM_TIMER, ui::CTalvorScrollBarEx::kFirstRepeatTimer);
    EXPECT_TRUE(host.sent.empty()) << "at the minimum the repeat stops";
    Release(5);
    EXPECT_EQ(bar.PressedPart(), ui::kPartNone);

    Press(220);  // second arrow
    // Part numbers double as scroll codes, so a press on the second arrow reports 1, the same
    // value the repeats below add.
    ASSERT_EQ(SentCodes(), std::vector<int>{ui::kPartLineDown});
    EXPECT_EQ(host.sent[0].message, plat::WM_VSCROLL);
    ASSERT_EQ(host.handled.size(), 1u) << "the handler hears it too";
    bar.dispatch(plat::WM_TIMER, ui::CTalvorScrollBarEx::kFirstRepeatTimer);
    bar.dispatch(plat::WM_TIMER, ui::CTalvorScrollBarEx::kRepeatTimer);
    EXPECT_EQ(SentCodes(), (std::vector<int>{1, 1, 1}));
    MoveTo(100);  // off the arrow: the repeat waits
    bar.dispatch(plat::WM_TIMER, ui::CTalvorScrollBarEx::kRepeatTimer);
    EXPECT_EQ(host.sent.size(), 3u);
    Release(100);

    // The track repeats page steps until the thumb reaches the pointer.
    host.sent.clear();
    // Nobody has moved the position, as the bar only reports, so the thumb is still at 14 to 54
    // and 150 lies on the track after it.
    Press(150);
    EXPECT_EQ(SentCodes(), std::vector<int>{ui::kPartPageDown});
    // The test plays the owner here. Position 60 puts the thumb at 14 + 120 = 134 up to 174, which
    // covers 150, so the next timer must not send another page step.
    bar.SetScrollInfo({0, 99, 20, 60, -1}, false);  // the thumb now lies under the pointer
    bar.dispatch(plat::WM_TIMER, ui::CTalvorScrollBarEx::kFirstRepeatTimer);
    EXPECT_EQ(host.sent.size(), 1u);
    Release(150);
}

TEST_F(ScrollBarExTest, ThumbDragTracksClampsAndEndsWithThePosition) {
    bar.SetScrollInfo({0, 99, 20, 40, -1}, true);  // thumb [94, 134)
    Press(100);
    EXPECT_TRUE(bar.IsDragging());
    EXPECT_TRUE(host.sent.empty());
    // The press was at 100, so this is 20 pixels, or 10 positions: 40 becomes 50.
    MoveTo(120);
    MoveTo(121);  // half a position: no change, nothing sent
    MoveTo(900);
    Release(900);
    // One report for the move to 120, one for the move past the end and one for the release; the
    // step to 121 adds none.
    ASSERT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(host.sent[0].code, ui::kScrollThumbTrack);
    EXPECT_EQ(host.sent[0].pos, 50);
    EXPECT_EQ(host.sent[1].pos, 80) << "clamped at the end";
    EXPECT_EQ(host.sent[2].code, ui::kScrollThumbPosition);
    EXPECT_EQ(host.sent[2].pos, 80);
    // The release clears the track position but leaves pos at 40, since the bar does not apply its
    // own result.
    EXPECT_EQ(bar.GetScrollInfo().trackPos, -1);
    EXPECT_EQ(bar.GetScrollInfo().pos, 40) << "the owner moves the position";
    EXPECT_FALSE(bar.IsHot()) << "released outside the bar";
}

TEST(ScrollPanel, SkinnedBarsFollowTheTreeAndScrollIt) {
    uiApp();
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
    ScrollHostWindow host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 300, 300), plat::ws::Frameless | plat::ws::Visible));
    plat::TreeView tree;
    ASSERT_TRUE(tree.create(host, 1005, plat::Rect::fromSize(0, 0, 10, 10)));
    ui::CTalvorPanel root;
    // The four bits tie the root to all four edges, so it fills the host; the panel below does the
    // same with margins of 10 and 20, giving 10, 20, 290, 280 in a 300 by 300 window.
    root.GetStyle()->anchor = 1 | 2 | 4 | 8;
    auto* panel = new ui::CTalvorScrollPanel();
    panel->barImage = ui::CloneSkinImage(L"ScrollBar");
    ASSERT_NE(panel->barImage, nullptr) << "the skin's \"ScrollBar\" picture";
    panel->SetAnchor(1 | 2 | 4 | 8, 10, 20, 10, 20);
    root.AddControl(panel);
    panel->AttachWindow(&tree);
    root.OnHostCreate(&host);
    const plat::Point origin{0, 0};
    // The layout starts here, with the tree attached and the host known to the root.
    root.Move(300, 300, &origin, false);
    // The picture is 12 cells wide and the bar is one cell thick.
    EXPECT_EQ(panel->BarThickness(), panel->barImage->width() / 12);
    EXPECT_TRUE(PumpPanelsUntil([&] { return tree.geometryInParent() == plat::Rect{10, 20, 290, 280}; }))
        << "an empty tree fills the panel";
    EXPECT_FALSE(panel->VerticalBar().isVisible()) << "an empty tree needs no bar";
    EXPECT_FALSE(panel->HorizontalBar().isVisible());

    for (int i = 0; i < 80; ++i) tree.insertItem(L"好友 " + std::to_wstring(i));
    ui::CTalvorScrollBarEx& bar = panel->VerticalBar();
    // Visibility alone is not enough: the page has to be filled in as well before the bar can be
    // compared with the tree's own values.
    ASSERT_TRUE(PumpPanelsUntil([&] { return bar.isVisible() && bar.GetScrollInfo().page > 0; }));
    EXPECT_EQ(tree.geometryInParent().right, 290 - panel->BarThickness()) << "the bar stands beside the tree";
    EXPECT_EQ(bar.geometryInParent().left, tree.geometryInParent().right);
    // Taken while the tree is still at the top, and used below as the yardstick for the page step
    // and for the last position.
    const plat::ScrollBarState state = plat::scrollBarState(tree, plat::ScrollBarKind::Vertical);
    EXPECT_EQ(bar.GetScrollInfo().max, state.max);
    EXPECT_EQ(bar.GetScrollInfo().page, state.page);
    EXPECT_TRUE(bar.isEnabled());

    // The bar's reports scroll the tree and come back into the bar.
    panel->OnScrollBarMessage(plat::WM_VSCROLL, ui::kPartPageDown, 0);
    EXPECT_EQ(plat::scrollBarState(tree, plat::ScrollBarKind::Vertical).pos, state.page);
    EXPECT_EQ(bar.GetScrollInfo().pos, state.page);
    // A thumb drag scrolls the tree but leaves the bar's own drag alone.
    EXPECT_EQ(panel->OnScrollBarMessage(plat::WM_VSCROLL, plat::makeWParam(ui::kScrollThumbTrack, 3), 0), 1);
    EXPECT_EQ(plat::scrollBarState(tree, plat::ScrollBarKind::Vertical).pos, 3);
    EXPECT_EQ(bar.GetScrollInfo().pos, state.page);
    // Scrolling the tree itself (wheel, keys) moves the bar.
    plat::scrollControl(tree, plat::ScrollBarKind::Vertical, 7);
    // The last reachable position is max - page + 1, because the page itself fills the rest of the
    // range. This update arrives through events, unlike the ones above, so it has to be waited
    // for.
    EXPECT_TRUE(PumpPanelsUntil([&] { return bar.GetScrollInfo().pos == state.max - state.page + 1; }));
    EXPECT_EQ(panel->OnScrollBarMessage(plat::WM_COMMAND, 0, 0), 0) << "only scroll messages";

    // Hidden with the panel, shown again with it.
    panel->SetVisible(false);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(tree.isVisible());
    panel->SetVisible(true);
    EXPECT_TRUE(bar.isVisible());

    // The tree may go first; the bars then stay hidden.
    tree.destroy();
    // A layout after the tree's window has gone must neither bring the bar back nor rely on the
    // window.
    root.Move(300, 300, &origin, false);
    EXPECT_FALSE(bar.isVisible());
    root.OnHostDestroy();
}

// The tree's window may go first and its widget (with the panel's listener
// and a report already queued for the panel) only later, after the panel:
// that report finds the panel gone.
TEST(ScrollPanel, AReportQueuedBeforeTheTreeWentOutlivesThePanel) {
    uiApp();
    ScrollHostWindow host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 200, 200), plat::ws::Frameless | plat::ws::Visible));
    plat::TreeView tree;
    ASSERT_TRUE(tree.create(host, 1006, plat::Rect::fromSize(0, 0, 150, 150)));
    for (int i = 0; i < 80; ++i) tree.insertItem(L"好友 " + std::to_wstring(i));
    // Held directly and not added to a parent, so that the test decides the moment it is deleted.
    auto panel = std::make_unique<ui::CTalvorScrollPanel>();
    panel->AttachWindow(&tree);
    // The tree needs a range before it can scroll; without one the call below would have nothing
    // to report.
    ASSERT_TRUE(PumpPanelsUntil([&] { return plat::scrollBarState(tree, plat::ScrollBarKind::Vertical).needed; }));
    plat::scrollControl(tree, plat::ScrollBarKind::Vertical, 7);  // queues a report for the panel
    // No events are processed between the scroll and the panel's deletion, so the report is still
    // waiting when its receiver is gone. Pumping in between would deliver it early and miss the
    // case.
    tree.destroy();
    panel.reset();
    plat::Application::processEvents();  // the queued report, then the widget's deletion
    plat::Application::processEvents();
    EXPECT_FALSE(tree.exists());
}

// A pop-up that counts its hooks and builds one panel each time.
class CountingPopup : public ui::CTalvorPopup {
public:
    // The counters outlive the pop-up's window, so they add up over repeated calls to Create.
    int created = 0, destroyed = 0;
    void OnPopupCreated() override {
        ++created;
        auto* panel = new ui::CTalvorPanel();
        // The panel starts at 10, 10 and covers pixel 15, 15, while pixel 5, 5 is left to the
        // pop-up's own fill. The paint checks rely on both.
        panel->SetAnchor(1 | 2, 10, 10, 20, 20);
        panel->fill = 1;
        panel->fillColor = plat::rgb(0, 0, 255);
        AddControl(panel);
    }
    void OnPopupDestroyed() override { ++destroyed; }
};

TEST(Popup, CreateRebuildsWindowAndChildrenAndPaintsItsFrame) {
    uiApp();
    ScrollHostWindow owner;
    ASSERT_TRUE(owner.create(nullptr, plat::Rect::fromSize(100, 100, 300, 200), plat::ws::Frameless));
    CountingPopup popup;
    popup.fill = popup.border = 1;
    popup.fillColor = plat::rgb(255, 255, 255);
    popup.borderColor = plat::rgb(255, 0, 0);
    ASSERT_TRUE(popup.Create(plat::Rect::fromSize(150, 120, 80, 60), &owner));
    EXPECT_FALSE(popup.isVisible()) << "the owner shows it";
    EXPECT_EQ(popup.Owner(), owner.handle());
    EXPECT_EQ(popup.typeName, L"POPUP");
    // A second Create on a live pop-up first tears down the old window, which is why the destroy
    // hook has run once and the create hook twice.
    ASSERT_TRUE(popup.Create(plat::Rect::fromSize(150, 120, 80, 60), &owner));
    EXPECT_EQ(popup.created, 2);
    EXPECT_EQ(popup.destroyed, 1);
    EXPECT_EQ(popup.children.children.size(), 1u) << "the first build's children are gone";
    // The rectangle is in screen coordinates: it comes back unchanged although the owner stands at
    // 100, 100.
    EXPECT_EQ(popup.windowRect(), plat::Rect::fromSize(150, 120, 80, 60));

    // The picture is taken before the pop-up has been shown, so painting does not depend on
    // visibility.
    const plat::Image shot = popup.grab();
    EXPECT_EQ(shot.pixelColor(0, 0), plat::rgb(255, 0, 0)) << "border";
    EXPECT_EQ(shot.pixelColor(5, 5), plat::rgb(255, 255, 255)) << "fill";
    EXPECT_EQ(shot.pixelColor(15, 15), plat::rgb(0, 0, 255)) << "children";

    popup.show();
    popup.dispatch(plat::WM_KILLFOCUS);
    // Any close that was merely queued gets its chance to run before the pop-up is checked for
    // still being there.
    plat::Application::processEvents();
    EXPECT_TRUE(popup.exists()) << "without the flag focus loss keeps it";
    popup.closeOnFocusLoss = 1;
    popup.dispatch(plat::WM_KILLFOCUS);
    // With the flag set the close may come through the event queue, so the test waits for it; the
    // owner is forgotten along with the window.
    EXPECT_TRUE(PumpPanelsUntil([&] { return !popup.exists(); }));
    EXPECT_EQ(popup.Owner(), 0u);
}

TEST(ListCtrl, SignalsFollowStateChangesAndThumbsScrollOneAxis) {
    uiApp();
    ScrollHostWindow host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 300, 300), plat::ws::Frameless | plat::ws::Visible));
    ui::CTalvorListCtrl list;
    ASSERT_TRUE(list.create(host, 1200, plat::Rect::fromSize(0, 0, 200, 150)));
    EXPECT_EQ(list.GetHwnd(), &list);
    list.insertColumn(0, L"圈子名称", 150);
    list.insertColumn(1, L"圈主", 300);
    for (int i = 0; i < 100; ++i) list.insertItem(-1, L"圈子 " + std::to_wstring(i));
    int selections = 0, focusChanges = 0;
    // Receives one signal and counts it through a pointer, so each counter needs its pointer set
    // before it is connected. They are connected after the rows are inserted, and the insertions
    // therefore cannot disturb the counts.
    struct Counter : ui::CEventObject {
        int* count;
        void On(ui::CEventObject*, ui::CTalvorArgs&) { ++*count; }
    } selected, focused;
    selected.count = &selections;
    focused.count = &focusChanges;
    list.SelectionChanged.connect(&selected, &Counter::On);
    list.ItemFocusChanged.connect(&focused, &Counter::On);

    // Row 3 to row 5: the old row loses selection and focus, the new one gains both.
    struct Change {
        // The last two numbers are running totals. Row 3 gaining both states gives 1 and 1; losing
        // them raises selections alone to 2, as a lost focus is not signalled. Row 5 gaining both
        // gives 3 and 2. The last two entries add nothing: in one no state differs, in the other
        // the new bit is neither selection nor focus.
        int item;
        std::uint32_t oldState, newState, changed;
        int selections, focusChanges;
    };
    const std::uint32_t both = plat::LVIS_SELECTED | plat::LVIS_FOCUSED;
    const Change changes[] = {{3, 0, both, 8, 1, 1},     {3, both, 0, 8, 2, 1},  {5, 0, both, 8, 3, 2},
                              {5, both, both, 0, 3, 2}, {5, 0, 0x2000, 8, 3, 2}};
    for (const Change& c : changes) {
        plat::NotifyListView n;
        n.hdr = {list.handle(), 1200, plat::LVN_ITEMCHANGED};
        n.iItem = c.item;
        n.uOldState = c.oldState;
        n.uNewState = c.newState;
        n.uChanged = c.changed;
        // The change is accepted even when it raises no signal.
        EXPECT_TRUE(list.OnReflectedNotify(n.hdr));
        EXPECT_EQ(selections, c.selections) << c.item;
        EXPECT_EQ(focusChanges, c.focusChanges) << c.item;
    }
    // This is a bare header with no list-view fields behind it, so the sender has to be compared
    // before anything more is read.
    plat::NotifyHeader other{host.handle(), 1, plat::LVN_ITEMCHANGED};
    EXPECT_FALSE(list.OnReflectedNotify(other)) << "another window's change";

    // The columns add up to 450 pixels in a list 200 wide, and 100 rows do not fit in 150 pixels,
    // so both bars become necessary.
    ASSERT_TRUE(PumpPanelsUntil([&] { return plat::scrollBarState(list, plat::ScrollBarKind::Vertical).needed &&
                                              plat::scrollBarState(list, plat::ScrollBarKind::Horizontal).needed; }));
    // The horizontal axis is moved away from 0 first; otherwise a vertical drag that wrongly reset
    // it would go unnoticed.
    plat::scrollControl(list, plat::ScrollBarKind::Horizontal, 7);
    const int horizontal = plat::scrollBarState(list, plat::ScrollBarKind::Horizontal).pos;
    EXPECT_GT(horizontal, 0);
    EXPECT_EQ(list.dispatch(plat::WM_VSCROLL, plat::makeWParam(ui::kScrollThumbTrack, 40)), 1);
    EXPECT_EQ(plat::scrollBarState(list, plat::ScrollBarKind::Vertical).pos, 40);
    EXPECT_EQ(plat::scrollBarState(list, plat::ScrollBarKind::Horizontal).pos, horizontal) << "the other axis stays";
}

}  // namespace
}  // namespace imtest
