// The block base: close-button placement and hover tracking, and the graph
// rectangle by the side of the value axis.
#include "basic_block.h"

#include <gtest/gtest.h>

#include "graph_setting.h"
#include "testkit/support/ui_home.h"
#include "theme.h"

namespace {

class BasicBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        const std::filesystem::path bin = std::getenv("TALVOR_TEST_BIN");
        // Copies the button pictures and the cursor into the test home under the same relative
        // paths, before a block is created that may load them. copy_file throws when a source is
        // missing, which fails the test at this point.
        for (const char* file : {"pic/close_block_n.png", "pic/close_block_h.png", "Handle.cur"}) {
            std::filesystem::create_directories((home_.root() / "sys" / file).parent_path());
            std::filesystem::copy_file(bin / "sys" / file, home_.root() / "sys" / file);
        }
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 600, 400), plat::ws::Frameless | plat::ws::Visible));
        // The settings object is shared by the whole process, so TearDown puts the placement back
        // for later tests, also after a failure.
        saved_ = CGraphSetting::instance().axis_placement;
    }
    void TearDown() override {
        CGraphSetting::instance().axis_placement = saved_;
        // A failed hover test could leave the mouse captured, which would disturb the tests after
        // it.
        plat::Window::releaseCapture();
    }
    int axisWidth() const { return CGraphSetting::instance().get_AxisTextWidth(&host_, 0); }

    testkit::UiHome home_;
    // Declared after home_, so the window is destroyed before the home it was created in.
    struct Host : plat::Window {
        ~Host() override { destroy(); }
    } host_;
    int saved_ = 1;
};

TEST_F(BasicBlockTest, CloseButtonStandsLeftOfTheAxisWidthOnEitherSide) {
    for (int placement : {0, 1, 2}) {
        CGraphSetting::instance().axis_placement = placement;
        CBasic_Block block;
        block.Create(&host_);
        block.set_Rect({0, 0, 600, 300});
        const int w = axisWidth();
        // The button is 13 pixels square and ends one axis width before the right edge, even with
        // the axis on the left. With a width of 50 it spans 537 to 550.
        EXPECT_EQ(block.close_rect, (plat::Rect{600 - w - 13, 0, 600 - w, 13})) << placement;
    }
}

TEST_F(BasicBlockTest, GraphRectLosesTheAxisWidthOnTheAxisSide) {
    struct Case {
        int placement;
        // Factors for the axis width: 1 cuts it from that side, 0 leaves the side alone. Placement
        // 2 cuts both, so a width of 50 gives 50 to 550, and 3 cuts neither.
        int left_cut, right_cut;
    };
    for (const Case c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{2, 1, 1}, Case{3, 0, 0}}) {
        CGraphSetting::instance().axis_placement = c.placement;
        CBasic_Block block;
        block.Create(&host_);
        block.set_GraphRect(0, 20, 600, 280);
        const int w = axisWidth();
        EXPECT_EQ(block.graph_rect, (plat::Rect{c.left_cut * w, 20, 600 - c.right_cut * w, 280})) << c.placement;
    }
}

TEST_F(BasicBlockTest, HoverTrackingTakesAndReleasesTheCapture) {
    CBasic_Block unplaced;
    unplaced.Create(&host_);
    // Without set_Rect there is no button area to hit, so the mouse is not captured.
    EXPECT_FALSE(unplaced.track_CloseButton(5, 5));
    EXPECT_EQ(plat::Window::capture(), 0u);

    CBasic_Block block;
    block.Create(&host_);
    block.set_Rect({0, 0, 600, 300});
    const plat::Point inside = block.close_rect.center();
    EXPECT_TRUE(block.track_CloseButton(inside.x, inside.y));
    EXPECT_TRUE(block.close_hover);
    // The capture lets the host go on receiving moves once the mouse has left it; the move to a
    // point off the button then ends both hover state and capture.
    EXPECT_EQ(plat::Window::capture(), host_.handle());
    EXPECT_FALSE(block.track_CloseButton(10, 200));
    EXPECT_FALSE(block.close_hover);
    EXPECT_EQ(plat::Window::capture(), 0u);
}

TEST_F(BasicBlockTest, CloseButtonPictureByHoverState) {
    CBasic_Block block;
    block.Create(&host_);
    block.set_Rect({0, 0, 200, 100});
    plat::Image image(200, 100);
    for (bool hover : {false, true}) {
        plat::Canvas dc(image);
        // Both passes draw into the same image, so the picture of the first has to be cleared.
        dc.fillRect({0, 0, 200, 100}, 0);
        block.close_hover = hover;
        block.draw_CloseButton(dc);
        // The hover picture is a red square; the normal one a grey cross on the background.
        const plat::Color centre = image.pixelColor(block.close_rect.right - 6, block.close_rect.top + 6);
        if (hover)
            EXPECT_GT(plat::redOf(centre), 150);
        else
            EXPECT_LT(plat::redOf(image.pixelColor(block.close_rect.right - 2, block.close_rect.top + 6)), 60);
    }
}

}  // namespace
