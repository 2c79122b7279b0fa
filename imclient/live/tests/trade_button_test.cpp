// The caption bar's image button: its states under the mouse, clicks, its
// picture and caption, and its tool tip on the host window.
#include "live/trade_button.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "event_args.h"
#include "testkit/support/ui_home.h"
#include "ui/window.h"

namespace tradebutton_test {
namespace {

class ClickCounter : public ui::has_slots {
public:
    void onClicked(ui::CEventObject*, ui::CTalvorArgs&) { ++clicks; }
    int clicks = 0;
};

TEST(TradeButton, MouseSequencesSetTheStateAndClickOnlyWhenReleasedPressed) {
    const struct {
        const char* steps;  // e enter, l leave, d down, u up
        bool enabled;
        int state;
        int lastRelease;
        int clicks;
    } cases[] = {
        {"edu", true, CTradeButton::kPressed, CTradeButton::kPressed, 1},
        // Out and back in while pressed: pressed again, and the release clicks.
        {"edleu", true, CTradeButton::kPressed, CTradeButton::kPressed, 1},
        // Released outside: the state was normal, no click.
        {"edlu", true, CTradeButton::kNormal, CTradeButton::kNormal, 0},
        // The release clears the pressed flag: entering again is hot.
        {"edule", true, CTradeButton::kHot, CTradeButton::kPressed, 1},
        {"eu", true, CTradeButton::kHot, CTradeButton::kHot, 0},
        {"edu", false, CTradeButton::kNormal, 0, 0},
    };
    for (const auto& c : cases) {
        CTradeButton button;
        button.enabled = c.enabled;
        ClickCounter counter;
        button.clicked.connect(&counter, &ClickCounter::onClicked);
        int released = -1;
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
                case 'e': button.OnMouseEnter(); break;
                case 'l': button.OnMouseLeave(); break;
                case 'd': button.OnLButtonDown(); break;
                case 'u': released = button.OnLButtonUp(); break;
            }
        }
        EXPECT_EQ(button.GetState(), c.state) << c.steps;
        EXPECT_EQ(released, c.lastRelease) << c.steps;
        EXPECT_EQ(counter.clicks, c.clicks) << c.steps;
    }
}

TEST(TradeButton, HitTestCountsOnlyAVisibleEnabledButton) {
    CTradeButton button;
    button.rect = plat::Rect{10, 2, 30, 20};
    EXPECT_TRUE(button.HitTest({10, 2}));
    EXPECT_FALSE(button.HitTest({30, 2}));
    button.visible = 0;
    EXPECT_FALSE(button.HitTest({12, 5}));
    button.visible = 1;
    button.enabled = 0;
    EXPECT_FALSE(button.HitTest({12, 5}));
}

TEST(TradeButton, PaintsThePictureOfItsStateAndItsCaption) {
    testkit::uiApp(true);
    plat::Image normal(4, 4), hot(4, 4), disabled(4, 4);
    normal.fill(plat::rgb(200, 0, 0));
    hot.fill(plat::rgb(0, 200, 0));
    disabled.fill(plat::rgb(90, 90, 90));
    CTradeButton button;
    button.rect = plat::Rect{4, 4, 44, 24};
    auto paint = [&button] {
        plat::Image target(48, 28);
        target.fill(plat::rgb(255, 255, 255));
        plat::Canvas canvas(target);
        button.Paint(canvas);
        return target;
    };
    auto changed = [](const plat::Image& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) != plat::rgb(255, 255, 255);
        return count;
    };
    // Neither picture nor caption: nothing.
    EXPECT_EQ(changed(paint()), 0);
    // A caption alone: text pixels inside the rectangle only.
    button.caption = L"卖出";
    const plat::Image text = paint();
    EXPECT_GT(changed(text), 0);
    EXPECT_EQ(text.pixelColor(1, 1), plat::rgb(255, 255, 255));

    button.caption.clear();
    button.normalImage = &normal;
    button.hotImage = &hot;
    button.disabledImage = &disabled;
    EXPECT_EQ(paint().pixelColor(20, 12), plat::rgb(200, 0, 0));
    EXPECT_EQ(paint().pixelColor(2, 2), plat::rgb(255, 255, 255));
    button.OnMouseEnter();
    EXPECT_EQ(paint().pixelColor(20, 12), plat::rgb(0, 200, 0));
    button.enabled = 0;
    EXPECT_EQ(paint().pixelColor(20, 12), plat::rgb(90, 90, 90));
    // No pressed picture: the pressed state draws nothing.
    button.enabled = 1;
    button.OnLButtonDown();
    EXPECT_EQ(paint().pixelColor(20, 12), plat::rgb(255, 255, 255));
    button.visible = 0;
    button.OnMouseLeave();
    EXPECT_EQ(changed(paint()), 0);
}

TEST(TradeButton, ToolTipFollowsVisibilityAndMoves) {
    testkit::uiApp(true);
    plat::Window host;
    host.create(nullptr, plat::Rect::fromSize(0, 0, 200, 40), plat::ws::Frameless);
    CTradeButton button;
    button.toolTip = L"关闭";
    button.rect = plat::Rect{170, 2, 190, 20};
    // Without a host there is nowhere to put it.
    button.AddToolTip();
    button.host = &host;
    button.visible = 0;
    button.AddToolTip();
    EXPECT_EQ(host.tooltipAt({175, 10}), L"");
    button.visible = 1;
    button.AddToolTip();
    button.AddToolTip();
    EXPECT_EQ(host.tooltipAt({175, 10}), L"关闭");
    button.rect = plat::Rect{140, 2, 160, 20};
    button.UpdateToolTip();
    EXPECT_EQ(host.tooltipAt({175, 10}), L"");
    EXPECT_EQ(host.tooltipAt({145, 10}), L"关闭");
    button.RemoveToolTip();
    EXPECT_EQ(host.tooltipAt({145, 10}), L"");
    host.destroy();
}

}  // namespace
}  // namespace tradebutton_test
