// The tip window over a plain owner: shown after the mouse rests, placed
// by the screen edge, hidden by a move away, a click or a key.
#include "evaldesk/tip_wnd.h"

#include <gtest/gtest.h>

#include "test_app.h"
#include "testkit/support/wait_for.h"
#include "ui/application.h"
#include "ui/key_filter.h"
#include "ui/message_ids.h"

namespace {

class Owner : public plat::Window {
public:
    ~Owner() override { destroy(); }
};

class TipWindow : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        savedDelay_ = CMyTipWnd::HoverDelay();
        CMyTipWnd::HoverDelay() = 50;
        CMyTipWnd::CursorSource() = [this] { return cursor_; };
        ASSERT_TRUE(owner_.create(nullptr, plat::Rect::fromSize(100, 100, 400, 300), plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override {
        CMyTipWnd::HoverDelay() = savedDelay_;
        CMyTipWnd::CursorSource() = [] { return plat::Window::cursorPos(); };
    }
    // Tracks a client point with the pointer resting there until the tip shows.
    bool restAt(CMyTipWnd& tip, int x, int y, const std::wstring& text) {
        cursor_ = owner_.clientToScreen(plat::Point{x, y});
        tip.Track(text, x, y);
        return testkit::waitFor([&] {
            plat::Application::processEvents();
            return CMyTipWnd::Showing() == &tip && tip.isVisible();
        });
    }
    Owner owner_;
    plat::Point cursor_{0, 0};
    unsigned short savedDelay_ = 500;
};

TEST_F(TipWindow, ShowsAfterRestingAndHidesOnMoveClickOrKey) {
    CMyTipWnd tip;
    ASSERT_TRUE(tip.Create(&owner_, false));
    tip.m_bActive = 1;
    ASSERT_TRUE(restAt(tip, 50, 40, L"MA\r\n简单移动平均"));
    const plat::Point at = owner_.clientToScreen(plat::Point{50, 40});
    const plat::Rect r = tip.windowRect();
    EXPECT_EQ(r.left, at.x - 4 + 10);
    EXPECT_EQ(r.top, at.y - 2 + 5);
    EXPECT_GT(r.height(), 20) << "two lines";

    // A move within two pixels keeps it; further away hides it.
    const auto moveTo = [&](plat::Point screen) {
        tip.dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam(tip.screenToClient(screen)));
    };
    moveTo({at.x + 2, at.y - 2});
    EXPECT_TRUE(tip.isVisible());
    moveTo({at.x + 3, at.y});
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(CMyTipWnd::Showing(), nullptr);

    ASSERT_TRUE(restAt(tip, 60, 40, L"CROSS"));
    tip.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, 0);
    EXPECT_FALSE(tip.isVisible());
    ASSERT_TRUE(restAt(tip, 70, 40, L"CROSS"));
    CMyTipWnd::HideShowing();
    EXPECT_FALSE(tip.isVisible());

    // An inactive tip never starts.
    tip.m_bActive = 0;
    tip.Track(L"X", 80, 40);
    EXPECT_EQ(tip.Text(), L"CROSS");
}

// Any key typed in the program hides the tip, whichever window has it; the
// key still reaches that window. The hook lives as long as a tip does.
TEST_F(TipWindow, AnyKeyTypedAnywhereHidesTheTip) {
    struct KeyCounter : Owner {
        int keys = 0;
        plat::LResult handleMessage(plat::Message& m) override {
            if (m.id == plat::WM_KEYDOWN || m.id == plat::WM_KEYUP) ++keys;
            return Owner::handleMessage(m);
        }
    } elsewhere;
    ASSERT_TRUE(elsewhere.create(nullptr, plat::Rect::fromSize(600, 100, 100, 100), plat::ws::Frameless | plat::ws::Visible));
    struct Case {
        const char* what;
        int vk;
        bool down;
    } cases[] = {{"a letter pressed", 'K', true}, {"Escape released", plat::VK_ESCAPE, false}, {"an arrow", plat::VK_DOWN, true}};
    {
        CMyTipWnd tip;
        ASSERT_TRUE(tip.Create(&owner_, false));
        tip.m_bActive = 1;
        EXPECT_TRUE(CMyTipWnd::KeyHookInstalled());
        int x = 40;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(restAt(tip, x += 10, 40, L"MA"));
            const int before = elsewhere.keys;
            plat::playKey(elsewhere, c.vk, c.down);
            EXPECT_FALSE(tip.isVisible());
            EXPECT_EQ(CMyTipWnd::Showing(), nullptr);
            EXPECT_EQ(elsewhere.keys, before + 1);
        }
    }
    EXPECT_FALSE(CMyTipWnd::KeyHookInstalled());
    {
        CMyTipWnd first, second;
        EXPECT_TRUE(CMyTipWnd::KeyHookInstalled());
    }
    EXPECT_FALSE(CMyTipWnd::KeyHookInstalled());
}

TEST_F(TipWindow, NearTheRightEdgeGoesLeftAndBelow) {
    CMyTipWnd tip;
    ASSERT_TRUE(tip.Create(&owner_, false));
    tip.m_bActive = 1;
    const plat::Point probe = owner_.clientToScreen(plat::Point{10, 10});
    const plat::Rect screen = plat::Window::workArea(probe);
    // Move the owner so that its right edge touches the screen's.
    owner_.move(plat::Rect::fromSize(screen.right - 200, 100, 200, 100), true);
    ASSERT_TRUE(restAt(tip, 195, 50, L"一段很长的提示文字"));
    const plat::Point at = owner_.clientToScreen(plat::Point{195, 50});
    const plat::Rect r = tip.windowRect();
    EXPECT_EQ(r.right, screen.right - 8 + 4);
    EXPECT_EQ(r.top, at.y + 18 - 2);
}

TEST_F(TipWindow, ReportEditCarriesItsTip) {
    CRptEditCtrl report;
    ASSERT_TRUE(report.Create(owner_, 482, plat::Rect::fromSize(0, 0, 200, 100)));
    EXPECT_EQ(CMyTipWnd::HoverDelay(), 200);
    EXPECT_EQ(report.Tip().m_nOffsetX, 20);
    EXPECT_EQ(report.m_nCount, 0);
    EXPECT_EQ(report.m_table[99][1], 0);
}

}  // namespace
