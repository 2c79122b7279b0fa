// Windowless buttons: the three-slice picture, the mouse state machine,
// radio groups, check boxes, push and switch buttons.
#include <memory>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "panel.h"
#include "push_buttons.h"
#include "test_env.h"

namespace ui {
namespace {

// A picture whose column x has red level x, so drawn columns can be told apart.
plat::Image Columns(int w, int h) {
    // Six levels per column keep neighbours apart after slight blending and fit a byte up to x 42;
    // the 40-column picture ends at 39 * 6 = 234.
    plat::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, plat::argb(255, x * 6, 0, 0));
    return img;
}

// Undoes the coding of Columns on row 5: red 234 gives 39. Division rounds down, so 233 already
// gives 38, which is why the test allows a difference of one.
int ColumnAt(const plat::Image& target, int x) { return static_cast<int>((target.pixel(x, 5) >> 16) & 0xFF) / 6; }

struct SliceCase {
    int width;
    std::vector<std::pair<int, int>> columns;  // (target x, picture column)
};

// The picture is 40 wide, so each half has 20 columns. At width 100 the left half fills 0 to 19,
// the right half 80 to 99, and column 20 is stretched between them. At width 30 there is no middle
// and each half keeps its 15 outer columns: 0 to 14, then 25 to 39. At 31 the odd column goes to
// the left half.
TEST(ThreeSlice, HalvesKeepTheirWidthAndTheMiddleColumnStretches) {
    test::App();
    const plat::Image pic = Columns(40, 20);
    const SliceCase cases[] = {
        {100, {{0, 0}, {19, 19}, {20, 20}, {50, 20}, {79, 20}, {80, 20}, {99, 39}}},
        {30, {{0, 0}, {14, 14}, {15, 25}, {29, 39}}},
        {31, {{0, 0}, {15, 15}, {16, 25}, {30, 39}}},
    };
    for (const SliceCase& c : cases) {
        plat::Image target(c.width, 20);
        target.fill(0);
        {
            // The canvas ends with this block, before the target's pixels are read.
            plat::Canvas canvas(target);
            CTalvorButtonEx::DrawImage(&canvas, &pic, plat::Rect::fromSize(0, 0, c.width, 20));
        }
        for (auto [x, column] : c.columns) EXPECT_NEAR(ColumnAt(target, x), column, 1) << c.width << " at " << x;
    }
}

// The counters tell how often a signal came; order tells the sequence of click and check signals,
// which counts cannot show.
struct Clicks : CEventObject {
    int clicks = 0, checks = 0, on = 0, off = 0;
    std::vector<std::string> order;
    void Click(CEventObject*, CTalvorArgs&) {
        ++clicks;
        order.push_back("click");
    }
    void Checked(CEventObject*, CTalvorArgs&) {
        ++checks;
        order.push_back("check");
    }
    void On(CEventObject*, CTalvorArgs&) { ++on; }
    void Off(CEventObject*, CTalvorArgs&) { ++off; }
};

struct Buttons : ::testing::Test {
    // Events enter through root.children, as they would from a host window. The buttons added are
    // 50 by 20 at the top edge, so x 200 is over none of them in these tests.
    Buttons() {
        root.SetAnchor(15, 0, 0, 0, 0);
        root.Move(300, 100, nullptr, false);
    }
    template <class T>
    T* Add(int x) {
        auto* b = new T();
        b->SetAnchor(1 | 2, x, 0, 50, 20);
        root.AddControl(b);
        return b;
    }
    // In keyFlags the bit 4 stands for Shift; the default has it clear.
    void Press(int x, int y, int keyFlags = 1) {
        CTalvorMouseArgs a(keyFlags, 1, x, y);
        root.children.OnLButtonDown(a);
    }
    void Release(int x, int y) {
        CTalvorMouseArgs a(1, 1, x, y);
        root.children.OnLButtonUp(a);
    }
    void MoveTo(int x, int y) {
        CTalvorMouseArgs a(0, 0, x, y);
        root.children.OnMouseMove(a);
    }
    // Moves first, so the button is already hovered when the press arrives, as with a real mouse.
    void Click(int x, int y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    CTalvorPanel root;
    Clicks sink;
};

TEST_F(Buttons, StateMachineOfTheButton) {
    auto* b = Add<CTalvorButtonEx>(0);
    b->clickSignal.connect(&sink, &Clicks::Click);
    struct Step {
        std::function<void()> act;
        int state, clicks;
    };
    // States are 1 at rest, 2 hover and 3 down. Each step starts from what the one before left,
    // and the click counts are running totals. A click needs press and release on the button: the
    // second press is followed by a move away, so the total stays at 1.
    const Step steps[] = {
        {[&] { MoveTo(10, 10); }, 2, 0},  {[&] { Press(10, 10); }, 3, 0},  {[&] { Release(10, 10); }, 2, 1},
        {[&] { MoveTo(200, 10); }, 1, 1}, {[&] { MoveTo(10, 10); }, 2, 1}, {[&] { Press(10, 10); }, 3, 1},
        {[&] { MoveTo(200, 10); }, 1, 1},
        // pressed stays set: entering again shows the down picture
        {[&] { MoveTo(10, 10); }, 3, 1},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        EXPECT_EQ(b->state, steps[i].state) << "step " << i;
        EXPECT_EQ(sink.clicks, steps[i].clicks) << "step " << i;
    }
}

TEST_F(Buttons, PressMoveOffAndReleaseElsewhereRaisesNothing) {
    auto* b = Add<CTalvorButtonEx>(0);
    b->clickSignal.connect(&sink, &Clicks::Click);
    MoveTo(10, 10);
    Press(10, 10);
    MoveTo(200, 10);
    Release(200, 10);
    EXPECT_EQ(sink.clicks, 0);
    // The release at x 200 is over no control, so the button is not told of it and still counts as
    // pressed.
    EXPECT_EQ(b->pressed, 1);
}

TEST_F(Buttons, ADisabledButtonIgnoresTheMouse) {
    auto* b = Add<CTalvorButtonEx>(0);
    b->clickSignal.connect(&sink, &Clicks::Click);
    b->SetEnabled(false);
    Click(10, 10);
    // Click went through the tree, which passes over disabled children. These direct calls reach
    // the button's own handlers and show that they refuse as well.
    CTalvorMouseArgs a(0, 0, 10, 10);
    b->OnMouseEnter(a);
    b->OnLButtonDown(a);
    b->OnLButtonUp(a);
    EXPECT_EQ(sink.clicks, 0);
    EXPECT_EQ(b->state, 1);
}

TEST_F(Buttons, RadioBoxesInOnePanelExcludeEachOther) {
    auto* first = Add<CTalvorRadioBox>(0);
    auto* second = Add<CTalvorRadioBox>(60);
    auto* check = Add<CTalvorCheckBox>(120);
    check->checked = 1;
    // Set as a field, not by a click, so the recorded order holds only what the clicks below
    // cause.
    first->checked = 1;
    second->checkChangedSignal.connect(&sink, &Clicks::Checked);
    second->clickSignal.connect(&sink, &Clicks::Click);
    // Listens to the box that loses its check too; the single "check" expected below shows that
    // being unchecked by the group raises no signal.
    first->checkChangedSignal.connect(&sink, &Clicks::Checked);
    Click(70, 10);
    EXPECT_EQ(first->checked, 0);
    EXPECT_EQ(second->checked, 1);
    EXPECT_EQ(check->checked, 1);  // check boxes are not in the group
    EXPECT_EQ(sink.order, (std::vector<std::string>{"check", "click"}));
    Click(70, 10);  // clicking it again: only the click signal
    EXPECT_EQ(sink.order, (std::vector<std::string>{"check", "click", "click"}));
}

TEST_F(Buttons, RadioBoxesDirectlyInAWindowControlAreNotGrouped) {
    // The group is the panel's doing; a plain container only passes it on.
    struct Plain : CTalvorWindowControl {};
    Plain host;
    host.SetAnchor(15, 0, 0, 0, 0);
    host.rect = {0, 0, 300, 100};
    auto* a = new CTalvorRadioBox();
    auto* b = new CTalvorRadioBox();
    host.AddControl(a);
    host.AddControl(b);
    // In a panel the second Check would clear the first box; here both stay checked.
    a->Check();
    b->Check();
    EXPECT_EQ(a->checked, 1);
    EXPECT_EQ(b->checked, 1);
}

TEST_F(Buttons, ACheckBoxTogglesAndSignalsEachTime) {
    auto* box = Add<CTalvorCheckBox>(0);
    box->checkChangedSignal.connect(&sink, &Clicks::Checked);
    Click(10, 10);
    EXPECT_EQ(box->checked, 1);
    Click(10, 10);
    EXPECT_EQ(box->checked, 0);
    // Unlike a radio box in a group, a check box signals when it is cleared as well as when it is
    // set.
    EXPECT_EQ(sink.checks, 2);
}

TEST_F(Buttons, PushButtonClicksOnThePressOnlyWithoutShift) {
    auto* b = Add<CTalvorPushButtonEx>(0);
    b->clickSignal.connect(&sink, &Clicks::Click);
    Press(10, 10, 1 | 4);  // with Shift: down, no click
    EXPECT_EQ(b->state, 3);
    EXPECT_EQ(sink.clicks, 0);
    Press(10, 10);  // already down: nothing
    EXPECT_EQ(sink.clicks, 0);
    MoveTo(200, 10);
    EXPECT_EQ(b->state, 3);  // stays down when the mouse leaves
    // The press with Shift left the button down, where neither another press nor leaving changed
    // it. SetCheck(false) raises it, and only then does a plain press count as a click.
    b->SetCheck(false);
    EXPECT_EQ(b->state, 1);
    Press(10, 10);
    EXPECT_EQ(sink.clicks, 1);
}

TEST_F(Buttons, SwitchButtonAlternatesOnAndOff) {
    auto* s = Add<CTalvorSwitchButton>(0);
    s->switchedOnSignal.connect(&sink, &Clicks::On);
    s->switchedOffSignal.connect(&sink, &Clicks::Off);
    s->clickSignal.connect(&sink, &Clicks::Click);
    // The switch acts on the press alone; no release is sent in this test. Three presses give on,
    // off, on, and the ordinary click signal stays silent throughout.
    Press(10, 10);
    EXPECT_EQ(sink.on, 1);
    EXPECT_EQ(s->state, 3);
    Press(10, 10);
    EXPECT_EQ(sink.off, 1);
    EXPECT_EQ(s->state, 2);
    Press(10, 10);
    EXPECT_EQ(sink.on, 2);
    EXPECT_EQ(sink.clicks, 0);
}

TEST_F(Buttons, CurrentPictureFollowsStateCheckAndEnabled) {
    auto* r = Add<CTalvorRadioBox>(0);
    plat::Image pics[8];
    for (int i = 0; i < 8; ++i) pics[i] = plat::Image(2, 2);
    r->SetNormalImage(&pics[0]);
    r->SetHoverImage(&pics[1]);
    r->SetDownImage(&pics[2]);
    r->SetDisabledImage(&pics[3]);
    r->uncheckedNormal = ClonePicture(&pics[4]);
    r->uncheckedDisabled = ClonePicture(&pics[7]);
    // A new radio box is unchecked and at rest, so the unchecked picture is chosen although a
    // normal one is set.
    EXPECT_EQ(r->GetCurrentImage(), r->uncheckedNormal.get());
    r->checked = 1;
    r->state = 2;
    EXPECT_EQ(r->GetCurrentImage(), r->imageHover.get());
    // A state outside 1 to 3 gives no picture instead of falling back to the normal one.
    r->state = 9;
    EXPECT_EQ(r->GetCurrentImage(), nullptr);
    // State is still 9 here, so this also shows that being disabled is looked at before the state.
    r->SetEnabled(false);
    r->checked = 0;
    EXPECT_EQ(r->GetCurrentImage(), r->uncheckedDisabled.get());
}

}  // namespace
}  // namespace ui
