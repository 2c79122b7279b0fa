// The wait window over windows of this test: where it opens, what it
// refuses, how its frames advance and that the picture is read once.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "qvwait.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/canvas.h"
#include "ui/window.h"
#include "wait_animation.h"

namespace {

namespace fs = std::filesystem;

class WaitParentWindow : public plat::Window {
public:
    ~WaitParentWindow() override { destroy(); }
};

class WaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override { testkit::uiApp(true); }
    // Closes a wait window that a test left open, before parent_ is destroyed. A test that closes
    // its own must set wait_ back to 0, or it would be closed twice.
    void TearDown() override {
        if (wait_ != 0) wait_close(wait_);
    }
    bool openParent(int x, int y, int w, int h) {
        return parent_.create(nullptr, plat::Rect::fromSize(x, y, w, h), plat::ws::Frameless | plat::ws::Visible);
    }
    WaitParentWindow parent_;
    plat::Handle wait_ = 0;
};

TEST_F(WaitWindowTest, OpensOnlyOverParentsThePictureFits) {
    struct Case {
        int width, height;
        bool opens;
    };
    // The picture is 60x60 and both sides of the parent must reach that. 60 is just enough, while
    // 59 on either side is refused, however large the other side is.
    for (const Case c : {Case{60, 60, true}, Case{59, 100, false}, Case{100, 59, false}, Case{300, 200, true}}) {
        ASSERT_TRUE(openParent(100, 120, c.width, c.height));
        wait_ = wait_open(parent_.handle(), L"请稍候");
        EXPECT_EQ(wait_ != 0, c.opens) << c.width << "x" << c.height;
        if (wait_ != 0) {
            plat::Window* w = plat::Window::fromHandle(wait_);
            ASSERT_NE(w, nullptr);
            // The window is as large as the picture and centred on the parent. For 300x200 at
            // (100, 120) the corner is 100 + 240 / 2 = 220 and 120 + 140 / 2 = 190.
            EXPECT_EQ(w->windowRect(), plat::Rect::fromSize(100 + (c.width - 60) / 2, 120 + (c.height - 60) / 2, 60, 60));
            EXPECT_EQ(w->caption(), L"请稍候");
            EXPECT_FALSE(w->isEnabled()) << "it takes no input";
            wait_close(wait_);
            EXPECT_EQ(plat::Window::fromHandle(wait_), nullptr);
            // Cleared so that TearDown does not close the same handle again if a later check ends
            // the test.
            wait_ = 0;
        }
        // parent_ is made anew with another size in each pass, so the old window has to go first.
        parent_.destroy();
    }
    EXPECT_EQ(wait_open(0, L"x"), 0u) << "no parent, no window";
    EXPECT_TRUE(fs::is_directory(testkit::testFolders().home / "log")) << "the host's log folder is made at once";
}

TEST_F(WaitWindowTest, AParentOffTheTopLeftGivesAWindowAtTheOrigin) {
    ASSERT_TRUE(openParent(-40, -30, 100, 80));
    wait_ = wait_open(parent_.handle(), L"");
    ASSERT_NE(wait_, 0u);
    // Centring alone would give -40 + (100 - 60) / 2 = -20 and -30 + (80 - 60) / 2 = -20. Both are
    // raised to 0.
    const plat::Rect r = plat::Window::fromHandle(wait_)->windowRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
}

TEST_F(WaitWindowTest, EachTimerTickDrawsTheNextFrameAndTheEighthWrapsAround) {
    ASSERT_TRUE(openParent(200, 200, 120, 120));
    wait_ = wait_open(parent_.handle(), L"");
    ASSERT_NE(wait_, 0u);
    qvwait::WaitAnimation* a = qvwait::WaitAnimation::existing();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->frameCount, 8);
    EXPECT_EQ(a->width, 60);
    EXPECT_EQ(a->height, 60);
    // The ticks are driven here, one by one: each draws the frame the one
    // before selected and restarts the frame timer at the frame's delay.
    std::vector<int> shown;
    // Ten ticks for eight frames, so the step from 7 back to 0 is met wherever the animation
    // happens to start.
    for (int k = 0; k < 10; ++k) {
        const int drawings = a->drawings;
        plat::send(wait_, plat::WM_TIMER, 2);
        EXPECT_EQ(a->drawings, drawings + 1);
        EXPECT_EQ(a->lastInterval, 130u) << "13 hundredths of a second a frame";
        // Read after the tick, so this is the frame selected for the next drawing and not the one
        // just drawn.
        shown.push_back(a->activeFrame);
    }
    // Only the steps between neighbours are compared, because the first frame seen depends on what
    // was drawn before the loop.
    for (std::size_t k = 1; k < shown.size(); ++k) EXPECT_EQ(shown[k], (shown[k - 1] + 1) % 8) << k;
    // Frames differ: the lead dot moves round.
    const auto& frames = a->frames;
    EXPECT_NE(frames[0].image.encodePng(), frames[1].image.encodePng());

    // The running timer moves the frames on by itself too.
    const int before = a->drawings;
    // Two more drawings are asked for, since one could come from a timer that was already set. The
    // second shows that a tick starts the timer again.
    EXPECT_TRUE(testkit::pumpUntil([&] { return a->drawings >= before + 2; }, std::chrono::seconds(10)));

    // Text changes leave the window as it is.
    wait_set(wait_, L"加载中");
    EXPECT_EQ(plat::Window::fromHandle(wait_)->caption(), L"加载中");
    // A handle of 0 is accepted and ignored by both calls, so a host may pass on the result of a
    // refused wait_open.
    wait_set(0, L"ignored");
    wait_close(0);
}

TEST_F(WaitWindowTest, ASecondOpenReusesThePicture) {
    ASSERT_TRUE(openParent(10, 10, 80, 80));
    wait_ = wait_open(parent_.handle(), L"");
    ASSERT_NE(wait_, 0u);
    qvwait::WaitAnimation* first = qvwait::WaitAnimation::existing();
    // Closing the window keeps the animation. The pointer from before the close must still be the
    // current one after the second open, with no new reading of the picture.
    wait_close(wait_);
    wait_ = wait_open(parent_.handle(), L"");
    ASSERT_NE(wait_, 0u);
    EXPECT_EQ(qvwait::WaitAnimation::existing(), first);
}

TEST_F(WaitWindowTest, FollowsItsParentWhenMoved) {
    ASSERT_TRUE(openParent(50, 50, 200, 160));
    wait_ = wait_open(parent_.handle(), L"");
    ASSERT_NE(wait_, 0u);
    parent_.move(plat::Rect::fromSize(300, 240, 200, 160));
    plat::Window* w = plat::Window::fromHandle(wait_);
    // Pushed into the corner first, so that it can reach the expected place only by following. The
    // parent's centre gives 300 + (200 - 60) / 2 = 370 and 240 + (160 - 60) / 2 = 290.
    w->move(plat::Rect::fromSize(0, 0, 60, 60));
    EXPECT_TRUE(testkit::pumpUntil([&] { return w->windowRect().topLeft() == plat::Point{370, 290}; }));
}

TEST_F(WaitWindowTest, Screenshot) {
    // The parent stands at the screen's origin, so the wait window's screen position can be used
    // as it is inside the picture: (360 - 60) / 2 = 150 and (220 - 60) / 2 = 80.
    ASSERT_TRUE(openParent(0, 0, 360, 220));
    wait_ = wait_open(parent_.handle(), L"");
    ASSERT_NE(wait_, 0u);
    plat::send(wait_, plat::WM_TIMER, 2);
    plat::send(wait_, plat::WM_TIMER, 2);
    // The parent as a host would show it, with the wait window over it.
    plat::Image shot(360, 220);
    {
        plat::Canvas dc(shot);
        dc.fillRect({0, 0, 360, 220}, plat::rgb(24, 26, 31));
        dc.fillRect({0, 0, 360, 28}, plat::rgb(38, 42, 50));
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(plat::rgb(220, 222, 228));
        dc.setFont(plat::Font{L"宋体", 14});
        dc.drawText(L"正在读取行情数据", plat::Rect{10, 0, 350, 28}, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
        plat::Window* w = plat::Window::fromHandle(wait_);
        const plat::Rect r = w->windowRect();
        dc.drawImage(w->grab(), r.left, r.top);
    }
    EXPECT_TRUE(shot.save(std::string(SMALLUI_SHOT_DIR) + "smallui_wait.png"));
}

}  // namespace
