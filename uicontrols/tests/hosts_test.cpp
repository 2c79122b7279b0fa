// The two host windows: caption buttons, hit testing, region, maximise
// swap, mouse routing to controls, and the control host's transparency.
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "combo_box.h"
#include "control_host.h"
#include "edit.h"
#include "host_support.h"
#include "list_box.h"
#include "panel.h"
#include "picture_box.h"
#include "progress_bar.h"
#include "push_buttons.h"
#include "talvor_button.h"
#include "talvor_dialog.h"
#include "test_env.h"
#include "text_label.h"
#include "ui_messages.h"

namespace ui {
namespace {

// Creates real dialogs from registered templates, and a control host inside a parent window, then
// feeds them window messages and reads back the controls' rectangles, states and visibility. Input
// sent with dispatch is handled before the call returns. Focus changes, resizes and posted
// messages take effect later, so those tests pump the message loop until the expected state shows.
// Controls are anchored before they are added, and a dialog has to be created before its caption
// buttons or client size are read.
constexpr int kBothBoxes = 9001;
constexpr int kNoBoxes = 9002;

// The skin and both templates are set up once for the whole suite. The two templates differ in
// their minimise and maximise style bits, which decide whether those caption buttons get made.
struct Dialogs : ::testing::Test {
    static void SetUpTestSuite() {
        test::LoadTestSkin();
        RegisterDialogTemplate(kBothBoxes, {{200, 120}, L"行情设置", WS_MINIMIZEBOX | WS_MAXIMIZEBOX});
        RegisterDialogTemplate(kNoBoxes, {{200, 120}, L"提示", 0});
    }
};

// Derives from CEventObject so that a control's clickSignal can be connected to its member
// function.
struct Counter : CEventObject {
    int clicks = 0;
    void Click(CEventObject*, CTalvorArgs&) { ++clicks; }
};

// The caption text reads on the band the frame paints under it: the
// navy of a light skin would vanish on the dark skin's blue band.
TEST(HostCaption, TextStandsOutFromItsBand) {
    // Weighted brightness from 0 to 255; the integer weights add up to 1000. The navy (24, 44, 79)
    // gives 42 and the dark skin's blue (63, 88, 135) gives 85, only 43 apart, so on that band
    // HostCaptionColor has to return something much lighter to reach the required 100.
    const auto brightness = [](plat::Color c) {
        return (299 * plat::redOf(c) + 587 * plat::greenOf(c) + 114 * plat::blueOf(c)) / 1000;
    };
    const struct {
        const char* band;
        plat::Color colour;  // of the whole band
    } rows[] = {
        {"light grey", plat::rgb(0xB7, 0xC3, 0xD5)},
        {"white", plat::rgb(255, 255, 255)},
        {"dark skin blue", plat::rgb(0x3F, 0x58, 0x87)},
        {"black", plat::rgb(0, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.band);
        plat::Image band(8, kCaptionHeight + 4);
        band.fill(row.colour);
        EXPECT_GE(std::abs(brightness(HostCaptionColor(&band)) - brightness(row.colour)), 100);
    }
    EXPECT_EQ(HostCaptionColor(nullptr), plat::rgb(0x18, 0x2C, 0x4F)) << "no band: the light skin's navy";
}

TEST_F(Dialogs, CaptionButtonsSitFromTheRightEdgeInListOrder) {
    CTalvorDialog dlg(kBothBoxes, nullptr);
    ASSERT_TRUE(dlg.Create());
    const int W = dlg.clientRect().width();
    // The template's width is in dialog units, so it is converted before it is compared with
    // pixels.
    EXPECT_EQ(W, DluToPixelX(200));
    struct Expect {
        const wchar_t* name;
        plat::Rect rect;
    };
    // The rectangles count back from the right edge W, except for the icon, which is fixed at the
    // left. Maximise and restore share one rectangle, which works because just one of them is
    // visible at a time. The order is that of the child list, so adding the buttons in another
    // order breaks the comparison by index.
    const Expect expected[] = {
        {L"TalvorDialog::btnClose", {W - 25, 0, W, 22}},   {L"TalvorDialog::btnMax", {W - 52, 0, W - 25, 22}},
        {L"TalvorDialog::btnRestore", {W - 52, 0, W - 25, 22}}, {L"TalvorDialog::btnMin", {W - 77, 0, W - 50, 22}},
        {L"TalvorDialog::btnIcon", {5, 5, 37, 21}},
    };
    ASSERT_EQ(dlg.children.children.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        CTalvorControlBase* c = dlg.children.children[i];
        EXPECT_EQ(c, dlg.children.FindByName(expected[i].name));
        EXPECT_EQ(c->rect, expected[i].rect) << i;
    }
    EXPECT_EQ(dlg.btnRestore->IsVisible(), 0);
    EXPECT_EQ(dlg.btnMax->IsVisible(), 1);
    EXPECT_EQ(dlg.btnClose->GetStyle()->tooltip, L"关闭");
}

// A modeless dialog opens centred on its owner; without one, on the window
// it was opened from, the active one; not at one place for every dialog.
TEST_F(Dialogs, AModelessDialogOpensCentredOnItsOwnerOrTheWindowItWasOpenedFrom) {
    plat::Window owner;
    ASSERT_TRUE(owner.create(nullptr, plat::Rect::fromSize(40, 30, 700, 520), plat::ws::Frameless | plat::ws::Visible));
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "without an owner");
        owner.bringToFront();
        owner.setFocus();
        // Focus arrives through the message loop. Without this wait the case without an owner
        // could create its dialog before this window is the active one. The second pass has to ask
        // again, since the first dialog may have taken the focus.
        ASSERT_TRUE(test::PumpUntil([&] { return owner.hasFocus(); }));
        CTalvorDialog dlg(kNoBoxes, owned ? &owner : nullptr);
        ASSERT_TRUE(dlg.Create());
        // Both rectangles are read from the live windows, so the check still holds if the window
        // system placed the owner somewhere other than requested.
        const plat::Rect d = dlg.windowRect(), o = owner.windowRect();
        EXPECT_EQ(d.left + d.width() / 2, o.left + o.width() / 2);
        EXPECT_EQ(d.top + d.height() / 2, o.top + o.height() / 2);
    }
}

TEST_F(Dialogs, WithoutBoxesOnlyCloseAndIconExist) {
    CTalvorDialog dlg(kNoBoxes, nullptr);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.children.children.size(), 2u);
    EXPECT_EQ(dlg.btnMax, nullptr);
    EXPECT_EQ(dlg.btnMin, nullptr);
}

TEST_F(Dialogs, HitTestGivesBorderControlOrCaption) {
    CTalvorDialog dlg(kNoBoxes, nullptr);
    ASSERT_TRUE(dlg.Create());
    const int R = dlg.clientRect().width(), B = dlg.clientRect().height();
    auto* b = new CTalvorButtonEx();
    // Starts at x = 0 so that the button lies under the left border. The point (3, 70) is then
    // inside both and must give HTLEFT, which shows that the border is tested before the controls;
    // (10, 70) is past the border and reaches the button.
    b->SetAnchor(1 | 2, 0, 60, 80, 24);
    dlg.AddControl(b);
    struct Case {
        plat::Point p;
        int code;
    };
    const Case cases[] = {
        {{1, 1}, plat::HTTOPLEFT},        {{1, B - 2}, plat::HTBOTTOMLEFT}, {{R - 2, 1}, plat::HTTOPRIGHT},
        {{R - 2, B - 2}, plat::HTBOTTOMRIGHT}, {{3, 70}, plat::HTLEFT},    {{R - 3, 70}, plat::HTRIGHT},
        {{100, 2}, plat::HTTOP},          {{100, B - 3}, plat::HTBOTTOM},   {{10, 70}, plat::HTCLIENT},
        {{R - 10, 10}, plat::HTCLIENT},  // close button
        {{15, 12}, plat::HTCAPTION},     // title icon is not hit-testable
        {{150, 100}, plat::HTCAPTION},
    };
    for (const Case& c : cases) EXPECT_EQ(dlg.HitTestClient(c.p), c.code) << c.p.x << "," << c.p.y;
    // WM_NCHITTEST carries screen coordinates, unlike HitTestClient, which takes client ones.
    const plat::Point screen = dlg.clientToScreen(plat::Point{10, 70});
    EXPECT_EQ(plat::send(dlg.handle(), plat::WM_NCHITTEST, 0, plat::pointToLParam(screen)), plat::HTCLIENT);
}

TEST_F(Dialogs, RegionCutsTheFourCornerPixels) {
    const plat::Region rgn = CreateCutCornerRegion(100, 50);
    // Right and bottom edges are exclusive, so the last pixel of a 100 by 50 window is (99, 49).
    // One pixel goes at each corner: (1, 0) is already inside.
    for (plat::Point p : {plat::Point{0, 0}, plat::Point{99, 0}, plat::Point{99, 49}, plat::Point{0, 49}})
        EXPECT_FALSE(rgn.contains(p));
    EXPECT_TRUE(rgn.contains({1, 0}));
    EXPECT_TRUE(rgn.contains({50, 25}));
    // A window only 3 pixels wide gets an empty region.
    EXPECT_TRUE(CreateCutCornerRegion(3, 50).isEmpty());
}

TEST_F(Dialogs, MouseMessagesReachControlsAndClickTheButton) {
    CTalvorDialog dlg(kNoBoxes, nullptr);
    ASSERT_TRUE(dlg.Create());
    auto* b = new CTalvorButtonEx();
    b->SetAnchor(1 | 2, 20, 60, 80, 24);
    // Added after Create, and placed at once: the messages below hit the button with no resize in
    // between.
    dlg.AddControl(b);
    Counter counter;
    b->clickSignal.connect(&counter, &Counter::Click);
    // Inside the button, which covers x 20 to 100 and y 60 to 84. The button goes through state 2
    // under the mouse, 3 while held down, and back to 1 when the mouse leaves the window.
    const plat::LParam at = plat::pointToLParam({30, 70});
    dlg.dispatch(plat::WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(b->state, 2);
    dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    EXPECT_EQ(b->state, 3);
    dlg.dispatch(plat::WM_LBUTTONUP, 0, at);
    EXPECT_EQ(counter.clicks, 1);
    dlg.dispatch(plat::WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(b->state, 1);
}

TEST_F(Dialogs, CloseButtonClosesTheDialogAndEnterDoesNothing) {
    // On the heap and deleted by hand at the end: closing destroys the window but leaves the
    // object, so exists() can still be asked afterwards.
    auto* dlg = new CTalvorDialog(kNoBoxes, nullptr);
    ASSERT_TRUE(dlg->Create());
    dlg->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    EXPECT_TRUE(dlg->exists());
    const plat::LParam at = plat::pointToLParam({dlg->btnClose->rect.left + 5, 10});
    dlg->dispatch(plat::WM_MOUSEMOVE, 0, at);
    dlg->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    dlg->dispatch(plat::WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(dlg->exists());
    delete dlg;
}

TEST_F(Dialogs, MaximisingSwapsMaximiseAndRestore) {
    CTalvorDialog dlg(kBothBoxes, nullptr);
    ASSERT_TRUE(dlg.Create());
    const auto click = [&](CTalvorControlBase* button) {
        // The rectangle is read at each click and not once beforehand, because the buttons sit at
        // the right edge and move when the dialog changes size.
        const plat::LParam at = plat::pointToLParam(button->rect.center());
        dlg.dispatch(plat::WM_MOUSEMOVE, 0, at);
        dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        dlg.dispatch(plat::WM_LBUTTONUP, 0, at);
    };
    // The swap follows the resize the window system sends for the new state.
    click(dlg.btnMax);
    // Waits for both conditions together: the window may report itself maximised before the resize
    // that swaps the buttons has been handled.
    ASSERT_TRUE(test::PumpUntil([&] { return dlg.isMaximized() && dlg.btnRestore->IsVisible(); },
                                std::chrono::seconds(30)))
        << "the maximise button " << (dlg.isMaximized() ? "did not swap for restore" : "did not maximise the dialog");
    EXPECT_EQ(dlg.btnMax->IsVisible(), 0);

    click(dlg.btnRestore);
    ASSERT_TRUE(test::PumpUntil([&] { return !dlg.isMaximized() && dlg.btnMax->IsVisible(); },
                                std::chrono::seconds(30)))
        << "the restore button " << (dlg.isMaximized() ? "did not restore the dialog" : "did not swap for maximise");
    EXPECT_EQ(dlg.btnRestore->IsVisible(), 0);
}

TEST_F(Dialogs, ControlHostIsTransparentWhereNoControlIs) {
    plat::Window parent;
    ASSERT_TRUE(parent.create(nullptr, plat::Rect::fromSize(0, 0, 300, 200), plat::ws::Frameless | plat::ws::Visible));
    CTalvorControlHost host;
    ASSERT_TRUE(host.Create(&parent, plat::Rect::fromSize(0, 0, 300, 40)));
    auto* b = new CTalvorButtonEx();
    b->SetAnchor(1 | 2, 10, 5, 60, 30);
    host.AddControl(b);
    auto hit = [&](plat::Point p) {
        // Hit test messages use screen coordinates, so the host's client point is converted first.
        return static_cast<int>(host.dispatch(plat::WM_NCHITTEST, 0, plat::pointToLParam(host.clientToScreen(p))));
    };
    EXPECT_EQ(hit({20, 10}), plat::HTCLIENT);
    // HTTRANSPARENT passes the mouse on to the window below, so the empty parts of the host do not
    // block its parent.
    EXPECT_EQ(hit({200, 10}), HTTRANSPARENT);
    host.move(plat::Rect::fromSize(0, 0, 400, 40));
    // The host's rect follows the resize message, not the move call itself. The result is not
    // checked here because the next line reports the width actually reached.
    test::PumpUntil([&] { return host.rect.width() == 400; });
    EXPECT_EQ(host.rect.width(), 400);
    // Takes the host's window down while the host object still exists, so the host's destructor
    // runs without a window.
    parent.destroy();
}

// A dialog with one control of a kind, made with the dialog's windows.
struct OneControlDialog : CTalvorDialog {
    // In the initialiser, the make being moved is the parameter, which hides the member of the
    // same name.
    explicit OneControlDialog(std::function<CTalvorControlBase*()> make)
        : CTalvorDialog(kNoBoxes, nullptr), make(std::move(make)) {}
    // Runs as part of Create, so control stays null until the dialog has been created.
    void OnCreateControls() override {
        control = make();
        control->SetAnchor(1 | 2, 20, 50, 120, 40);
        AddControl(control);
    }
    std::function<CTalvorControlBase*()> make;
    CTalvorControlBase* control = nullptr;
};

TEST_F(Dialogs, DialogDeletedWithInputStillQueuedForEachControlKind) {
    struct Kind {
        const char* name;
        std::function<CTalvorControlBase*()> make;
    };
    // The plus sign turns each lambda into a plain function pointer, which the auto* parameter
    // needs to deduce the concrete class. The wrapper then returns the result as a base pointer,
    // so all kinds fit in one array.
    auto kind = [](const char* name, auto* (*make)()) { return Kind{name, [make] { return make(); }}; };
    const Kind kinds[] = {
        kind("windowless button", +[] { return new CTalvorButtonEx(); }),
        kind("radio box", +[] { return new CTalvorRadioBox(); }),
        kind("check box", +[] { return new CTalvorCheckBox(); }),
        kind("push button", +[] { return new CTalvorPushButtonEx(); }),
        kind("switch button", +[] { return new CTalvorSwitchButton(); }),
        kind("link button", +[] { return new CTalvorLinkButton(); }),
        kind("panel", +[] { return new CTalvorPanel(); }),
        kind("picture box", +[] { return new CTalvorPictureBox(); }),
        kind("progress bar", +[] { return new CTalvorProgressBar(); }),
        kind("text", +[] { return new CTalvorText(); }),
        kind("window button", +[] { return new CTalvorButton(); }),
        kind("edit", +[] { return new CTalvorEdit(); }),
        kind("combo box", +[] { return new CTalvorComboBox(); }),
        kind("list box", +[] { return new CTalvorListBox(); }),
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        auto dlg = std::make_unique<OneControlDialog>(k.make);
        ASSERT_TRUE(dlg->Create());
        ASSERT_NE(dlg->control, nullptr);
        const plat::LParam at = plat::pointToLParam(dlg->control->rect.center());
        // Kept because the dialog is gone by the time the handle is checked at the end.
        const plat::Handle h = dlg->handle();
        // Posted, not dispatched: nothing pumps the loop before the dialog is deleted, so these
        // messages are still queued for a window that no longer exists.
        ASSERT_TRUE(plat::post(h, plat::WM_MOUSEMOVE, 0, at));
        ASSERT_TRUE(plat::post(h, plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at));
        ASSERT_TRUE(plat::post(h, plat::WM_LBUTTONUP, 0, at));
        // Window-backed controls have a handle of their own and so their own queued input;
        // windowless ones fail the cast and get theirs through the dialog.
        if (auto* own = dynamic_cast<plat::Window*>(dlg->control)) {
            ASSERT_TRUE(own->exists()) << "a window-backed control has its window";
            ASSERT_TRUE(plat::post(own->handle(), plat::WM_KEYDOWN, 'A', 0));
            ASSERT_TRUE(plat::post(own->handle(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam({2, 2})));
        }
        dlg.reset();
        // A message posted after the queued ones arrives after them.
        struct Marker : plat::Window {
            bool seen = false;
            plat::LResult handleMessage(plat::Message& m) override {
                if (m.id == plat::WM_USER + 5) seen = true;
                return defaultHandling(m);
            }
            // Destroyed here, while the Marker part still exists; in the base destructor, virtual
            // calls would no longer reach this handleMessage.
            ~Marker() override { destroy(); }
        } marker;
        ASSERT_TRUE(marker.create(nullptr, plat::Rect::fromSize(0, 0, 4, 4), plat::ws::Frameless));
        ASSERT_TRUE(plat::post(marker.handle(), plat::WM_USER + 5));
        // Once the marker's message is seen, the input queued before it has been through the loop,
        // so a handler touching the deleted dialog would have run by now.
        EXPECT_TRUE(test::PumpUntil([&] { return marker.seen; }));
        EXPECT_FALSE(plat::isWindow(h));
    }
}

}  // namespace
}  // namespace ui
