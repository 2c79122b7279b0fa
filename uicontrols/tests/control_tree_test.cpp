// The control tree: anchoring, visibility and enabling through the parent
// flags, the mouse dispatch order, hit testing and removal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control_base.h"
#include "panel.h"

namespace ui {
namespace {

// The flags add up 1 for left, 2 for top, 4 for right and 8 for bottom. The margins change meaning
// with them, while width and height are the parent's.
struct AnchorCase {
    int flags, m0, m1, m2, m3, width, height;
    plat::Rect expected;
};

class AnchorTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorTest, RectFollowsFlagsAndMargins) {
    const AnchorCase& c = GetParam();
    CTalvorStyleBase s;
    s.anchor = c.flags;
    s.m0 = c.m0;
    s.m1 = c.m1;
    s.m2 = c.m2;
    s.m3 = c.m3;
    EXPECT_EQ(CalcAnchoredRect(s, c.width, c.height), c.expected);
}

// Centring in the first row: (31 - 10) / 2 = 10 and (10 - 4) / 2 = 3. A child larger than its
// parent gets (5 - 10) / 2 = -2, where rounding down would give -3. Held on both sides, the far
// edges are 400 - 30 = 370 and 300 - 40 = 260. Held at the bottom, m1 is the bottom margin and m3
// the height: the bottom is 100 - 6 = 94 and the top 94 - 20 = 74.
INSTANTIATE_TEST_SUITE_P(
    Table, AnchorTest,
    ::testing::Values(
        // neither side: centred at the size, the halving truncates toward zero
        AnchorCase{0, 0, 0, 10, 4, 31, 10, {10, 3, 20, 7}}, AnchorCase{0, 0, 0, 10, 4, 30, 10, {10, 3, 20, 7}},
        AnchorCase{0, 0, 0, 10, 10, 5, 5, {-2, -2, 8, 8}},
        // right only: m0 is the right margin, m2 the width
        AnchorCase{4 | 2, 0, 0, 25, 22, 400, 300, {375, 0, 400, 22}},
        AnchorCase{4 | 2, 25, 0, 27, 22, 400, 300, {348, 0, 375, 22}},
        // left only: m0 from the left, m2 the width
        AnchorCase{1 | 2, 5, 5, 32, 16, 400, 300, {5, 5, 37, 21}},
        // both: m2 and m3 are the far margins
        AnchorCase{15, 10, 20, 30, 40, 400, 300, {10, 20, 370, 260}},
        // bottom only
        AnchorCase{1 | 8, 0, 6, 50, 20, 100, 100, {0, 74, 50, 94}}));

// A windowless control that records its mouse events and repaints.
class Probe : public CTalvorWindowlessControl {
public:
    // Turns the rectangle into left and top margins with a size, so tests can give positions in
    // the parent's coordinates. The log is kept by reference and must outlive the probe.
    Probe(std::vector<std::string>& log, std::string name, plat::Rect r) : log(log), name(std::move(name)) {
        SetAnchor(1 | 2, r.left, r.top, r.width(), r.height());
    }
    void OnMouseMove(CTalvorMouseArgs&) override { log.push_back("move " + name); }
    void OnMouseEnter(CTalvorMouseArgs&) override { log.push_back("enter " + name); }
    void OnMouseLeave(CTalvorMouseArgs&) override { log.push_back("leave " + name); }
    void OnLButtonDown(CTalvorMouseArgs&) override { log.push_back("down " + name); }
    void OnLButtonUp(CTalvorMouseArgs&) override { log.push_back("up " + name); }
    void OnShow(bool v) override { log.push_back(name + (v ? " shown" : " hidden")); }
    void OnEnable(bool e) override { log.push_back(name + (e ? " enabled" : " disabled")); }
    std::vector<std::string>& log;
    std::string name;
};

struct Tree : ::testing::Test {
    Tree() {
        root.SetAnchor(15, 0, 0, 0, 0);
        root.Move(200, 100, nullptr, false);
    }
    CTalvorMouseArgs At(int x, int y) { return CTalvorMouseArgs(0, 0, x, y); }
    void MoveTo(int x, int y) {
        auto a = At(x, y);
        root.children.OnMouseMove(a);
    }
    // Declared before root and so destroyed after it; probes still in the tree refer to this log.
    std::vector<std::string> log;
    CTalvorPanel root;
};

TEST_F(Tree, MouseMovesGiveMoveLeaveEnterInThatOrder) {
    auto* a = new Probe(log, "a", plat::Rect::fromSize(0, 0, 50, 50));
    auto* b = new Probe(log, "b", plat::Rect::fromSize(60, 0, 50, 50));
    root.AddControl(a);
    root.AddControl(b);
    // Drops whatever adding the controls recorded, so that only mouse events are compared.
    log.clear();
    struct Step {
        plat::Point at;
        std::vector<std::string> events;
    };
    // Crossing from a to b calls the new child's move first, then the old one's leave, then the
    // new one's enter. Leaving both gives a single leave, and a further move over empty space
    // gives nothing because no child is hovered any more.
    const Step steps[] = {
        {{10, 10}, {"move a", "enter a"}},
        {{20, 10}, {"move a"}},
        {{70, 10}, {"move b", "leave a", "enter b"}},
        {{150, 90}, {"leave b"}},
        {{150, 91}, {}},
    };
    for (const Step& s : steps) {
        log.clear();
        MoveTo(s.at.x, s.at.y);
        EXPECT_EQ(log, s.events) << "at " << s.at.x << "," << s.at.y;
    }
    EXPECT_EQ(root.children.hovered, nullptr);
}

TEST_F(Tree, TheLaterOfOverlappingChildrenWinsAndTransparentOnesAreSkipped) {
    auto* under = new Probe(log, "under", plat::Rect::fromSize(0, 0, 50, 50));
    auto* over = new Probe(log, "over", plat::Rect::fromSize(10, 10, 50, 50));
    root.AddControl(under);
    root.AddControl(over);
    log.clear();
    // The point (20, 20) lies inside both rectangles, so only the order of adding and hitTestable
    // decide who gets the event.
    auto a = At(20, 20);
    root.children.OnLButtonDown(a);
    EXPECT_EQ(log, std::vector<std::string>{"down over"});
    EXPECT_TRUE(root.children.HitTest({20, 20}));

    over->hitTestable = 0;
    log.clear();
    root.children.OnLButtonUp(a);
    EXPECT_EQ(log, std::vector<std::string>{"up under"});
    // With both children transparent the point counts as empty, although two rectangles cover it.
    under->hitTestable = 0;
    EXPECT_FALSE(root.children.HitTest({20, 20}));
}

TEST_F(Tree, HostLeaveReachesTheHoveredChildOnce) {
    auto* a = new Probe(log, "a", plat::Rect::fromSize(0, 0, 50, 50));
    root.AddControl(a);
    MoveTo(5, 5);
    log.clear();
    CTalvorMouseArgs none;
    root.children.OnMouseLeave(none);
    // The first leave already cleared the hovered child, so the second has nobody to tell.
    root.children.OnMouseLeave(none);
    EXPECT_EQ(log, std::vector<std::string>{"leave a"});
}

TEST_F(Tree, HidingAPanelHidesItsSubtreeButKeepsOwnFlags) {
    auto* panel = new CTalvorPanel();
    panel->SetAnchor(15, 0, 0, 0, 0);
    auto* shown = new Probe(log, "shown", plat::Rect::fromSize(0, 0, 10, 10));
    auto* hidden = new Probe(log, "hidden", plat::Rect::fromSize(0, 0, 10, 10));
    root.AddControl(panel);
    panel->AddControl(shown);
    panel->AddControl(hidden);
    // Hidden by its own flag before the panel is, so showing the panel again must not reveal it.
    hidden->SetVisible(false);

    panel->SetVisible(false);
    // IsVisible combines the control's own flag with its parents', while GetVisible is the own
    // flag alone. Hiding the panel changes the first and leaves the second.
    EXPECT_EQ(shown->IsVisible(), 0);
    EXPECT_EQ(shown->GetVisible(), 1);
    panel->SetVisible(true);
    EXPECT_EQ(shown->IsVisible(), 1);
    EXPECT_EQ(hidden->IsVisible(), 0);
    EXPECT_EQ(hidden->GetVisible(), 0);
}

TEST_F(Tree, EnablingPassesThroughParentFlagsAndSkipsUnchangedValues) {
    auto* panel = new CTalvorPanel();
    auto* child = new Probe(log, "c", plat::Rect::fromSize(0, 0, 10, 10));
    root.AddControl(panel);
    panel->AddControl(child);
    log.clear();
    panel->SetEnabled(true);  // unchanged: nothing happens
    EXPECT_TRUE(log.empty());
    panel->SetEnabled(false);
    // The child hears of the change because its effective state changed, even though its own flag
    // is still 1.
    EXPECT_EQ(log, std::vector<std::string>{"c disabled"});
    EXPECT_EQ(child->IsEnabled(), 0);
    EXPECT_EQ(child->GetEnabled(), 1);
    // Clears the own flag while the panel is disabled already, so enabling the panel afterwards is
    // not enough to bring the child back.
    child->SetEnabled(false);
    panel->SetEnabled(true);
    EXPECT_EQ(child->IsEnabled(), 0);  // comes back in its own state
    child->SetEnabled(true);
    EXPECT_EQ(child->IsEnabled(), 1);
}

TEST_F(Tree, DisabledOrHiddenChildrenGetNoMouse) {
    auto* a = new Probe(log, "a", plat::Rect::fromSize(0, 0, 50, 50));
    root.AddControl(a);
    a->SetEnabled(false);
    // Removes the entry left by disabling. The point used below is inside the probe, so only the
    // enabled flag can keep the events away.
    log.clear();
    MoveTo(5, 5);
    auto d = At(5, 5);
    root.children.OnLButtonDown(d);
    EXPECT_TRUE(log.empty());
}

TEST_F(Tree, RemovingTheHoveredChildClearsTheReference) {
    auto* a = new Probe(log, "a", plat::Rect::fromSize(0, 0, 50, 50));
    root.AddControl(a);
    MoveTo(5, 5);
    ASSERT_EQ(root.children.hovered, a);
    // The second argument deletes the control. If hovered still pointed at it, the next mouse move
    // would send a leave to freed memory.
    root.RemoveControl(a, true);
    EXPECT_EQ(root.children.hovered, nullptr);
    EXPECT_TRUE(root.children.children.empty());
    MoveTo(6, 6);  // nothing left to call
}

TEST_F(Tree, RemoveAllWithoutDeletingDetachesAndKeepsOwnVisibility) {
    Probe a(log, "a", plat::Rect::fromSize(0, 0, 10, 10));
    root.AddControl(&a);
    // The probe lives on the stack, so it must be detached without deletion, and before the test
    // body ends, because root outlives it.
    root.RemoveAllControls(false);
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_EQ(a.GetVisible(), 1);
    EXPECT_TRUE(root.children.children.empty());
}

TEST_F(Tree, HitTestOfAPanelLooksOnlyAtItsChildren) {
    auto* below = new Probe(log, "below", plat::Rect::fromSize(0, 0, 100, 100));
    auto* panel = new CTalvorPanel();
    panel->SetAnchor(1 | 2, 0, 0, 80, 80);
    root.AddControl(below);
    root.AddControl(panel);
    auto* picture = new Probe(log, "pic", plat::Rect::fromSize(0, 0, 20, 20));
    picture->hitTestable = 0;
    panel->AddControl(picture);
    // The panel lies on top at (10, 10) and its only child there is transparent, so the answer is
    // no. The point (90, 90) is outside the panel's 80 by 80, so the control below answers for it.
    EXPECT_FALSE(root.children.HitTest({10, 10}));  // the control below the panel does not count
    EXPECT_TRUE(root.children.HitTest({90, 90}));
}

TEST_F(Tree, FindByNameIsExactAndCaseSensitive) {
    auto* a = new Probe(log, "a", plat::Rect::fromSize(0, 0, 10, 10));
    a->GetStyle()->name = L"TalvorDialog::btnClose";
    root.AddControl(a);
    EXPECT_EQ(root.children.FindByName(L"TalvorDialog::btnClose"), a);
    // The name differs only in letter case, which is enough to find nothing.
    EXPECT_EQ(root.children.FindByName(L"talvordialog::btnclose"), nullptr);
}

TEST_F(Tree, AnchorAsIconSetsTheIconMargins) {
    auto* a = new Probe(log, "a", plat::Rect::fromSize(0, 0, 10, 10));
    root.AddControl(a);
    a->AnchorAsIcon(4 | 2);
    // In a root 200 wide the icon is 16 by 16, 20 from the right edge and 9 from the top: 200 - 20
    // = 180 and 180 - 16 = 164. The probe's own size of 10 is replaced.
    EXPECT_EQ(a->rect, (plat::Rect{164, 9, 180, 25}));
}

}  // namespace
}  // namespace ui
