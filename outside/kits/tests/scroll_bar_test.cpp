/*
 * Drives real scroll bars with mouse messages and checks the positions they keep, the messages
 * they send and the pixels they draw. The fixture's tests run once vertically and once
 * horizontally on a bar 300 pixels long and 14 thick, with range 0 to 999 and page 100, so the
 * highest position is 900. The recording parent stores scroll messages without moving the bar,
 * which separates what the bar reports from what it keeps. The skin test stands outside the
 * fixture because it needs a home that starts without pictures.
 */
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ui_home.h"
#include "xe_scroll_bar.h"

namespace kits::test {
namespace {

// Records the scroll messages of its bars.
class Parent : public plat::Window {
public:
    // Destroys the window while this class's handler and `got` still exist, so a message sent on
    // the way out cannot reach a dead member.
    ~Parent() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_VSCROLL || m.id == plat::WM_HSCROLL) {
            // Undoes the packing done by CXeScrollBar::notify. The parent never answers with
            // SetScrollPos, so the bar's own position stays untouched.
            got.push_back({m.id, plat::loWord(m.wparam), plat::hiWord(m.wparam), static_cast<plat::Handle>(m.lparam)});
            return 0;
        }
        return Window::handleMessage(m);
    }
    struct Got {
        std::uint32_t id;
        int code;
        int pos;
        plat::Handle from;
    };
    std::vector<Got> got;
};

class ScrollBarTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        testkit::uiApp();
        home_ = std::make_unique<testkit::UiHome>(KITS_SKIN_DIR);
        ASSERT_TRUE(parent_.create(nullptr, plat::Rect{0, 0, 400, 400}, plat::ws::Frameless));
        const bool horizontal = GetParam();
        ASSERT_TRUE(bar_.Create(horizontal, true, horizontal ? plat::Rect{0, 0, 300, 14} : plat::Rect{0, 0, 14, 300}, &parent_, 7));
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        info.nMax = 999;
        info.nPage = 100;
        bar_.SetScrollInfo(info);
    }
    // The child goes before its parent, and the home goes once both windows are gone.
    void TearDown() override {
        bar_.destroy();
        parent_.destroy();
        home_.reset();
    }
    // A point on the thumb's centre line across the bar. The offset counts from the client edge,
    // so it includes the first arrow; one call serves both directions.
    plat::Point along(int offset) const {
        const plat::Rect t = bar_.ThumbRect();
        return GetParam() ? plat::Point{offset, t.center().y} : plat::Point{t.center().x, offset};
    }
    std::unique_ptr<testkit::UiHome> home_;
    Parent parent_;
    CXeScrollBar bar_;
};

TEST_P(ScrollBarTest, PositionsStayBetweenTheMinimumAndTheLimit) {
    EXPECT_EQ(bar_.GetScrollLimit(), 900);
    struct Case {
        int asked, kept;
    } cases[] = {{-5, 0}, {0, 0}, {450, 450}, {900, 900}, {901, 900}, {5000, 900}};
    for (const auto& c : cases) {
        bar_.SetScrollPos(c.asked);
        EXPECT_EQ(bar_.GetScrollPos(), c.kept) << c.asked;
    }
    SCROLLINFO info;
    info.fMask = SIF_PAGE;
    info.nPage = 2000;  // a page larger than the range: nothing to scroll
    bar_.SetScrollInfo(info);
    // The last case left the position at 900. The new limit is 999 - 2000 + 1 = -1000, raised to
    // the minimum 0, and the position follows it although SIF_POS was not set.
    EXPECT_EQ(bar_.GetScrollPos(), 0);
    EXPECT_EQ(bar_.GetScrollLimit(), 0);
}

TEST_P(ScrollBarTest, ClicksReportLineAndPageCodesToTheParent) {
    const std::uint32_t message = GetParam() ? plat::WM_HSCROLL : plat::WM_VSCROLL;
    bar_.SetScrollPos(450);
    // The track is 300 - 2 * 14 = 272 pixels and the thumb 272 * 100 / 1000 = 27. At 450 its
    // offset is 245 * 450 / 900 = 122, so it covers 136 to 163 and leaves track on both sides for
    // the page clicks at 131 and 168.
    const plat::Rect thumb = bar_.ThumbRect();
    struct Case {
        plat::Point at;
        int code;
    } cases[] = {
        {bar_.ArrowRect(true).center(), SB_LINEUP},
        {bar_.ArrowRect(false).center(), SB_LINEDOWN},
        {along((GetParam() ? thumb.left : thumb.top) - 5), SB_PAGEUP},
        {along((GetParam() ? thumb.right : thumb.bottom) + 5), SB_PAGEDOWN},
    };
    for (const auto& c : cases) {
        parent_.got.clear();
        plat::send(bar_.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(c.at));
        plat::send(bar_.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(c.at));
        // One message for the press and one for the release. The release also kills the repeat
        // timer, so no repeat adds a third.
        ASSERT_EQ(parent_.got.size(), 2u) << c.code;
        EXPECT_EQ(parent_.got[0].id, message);
        EXPECT_EQ(parent_.got[0].code, c.code);
        EXPECT_EQ(parent_.got[0].from, bar_.handle());
        EXPECT_EQ(parent_.got[1].code, SB_ENDSCROLL);
    }
}

TEST_P(ScrollBarTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
    const plat::Rect thumb = bar_.ThumbRect();
    const plat::Point start = thumb.center();
    plat::send(bar_.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(start));
    const plat::Point end = along(1000);  // past the end of the track
    plat::send(bar_.handle(), plat::WM_MOUSEMOVE, 1, plat::pointToLParam(end));
    plat::send(bar_.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(end));
    // The last two entries are read from the back, so additional tracking messages would not
    // disturb the checks. The press on the thumb itself reports nothing.
    ASSERT_GE(parent_.got.size(), 3u);
    EXPECT_EQ(parent_.got[0].code, SB_THUMBTRACK);
    // The pointer is far past the end, so the thumb's offset is held at 272 - 27 = 245 pixels,
    // which maps to the limit 900.
    EXPECT_EQ(parent_.got[0].pos, 900);
    EXPECT_EQ(parent_.got[parent_.got.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(parent_.got[parent_.got.size() - 2].pos, 900);
    EXPECT_EQ(parent_.got.back().code, SB_ENDSCROLL);
    // The bar itself moves only when its owner sets the position.
    EXPECT_EQ(bar_.GetScrollPos(), 0);
}

// Bars share the pictures their folder's first bar of each direction read:
// a horizontal bar made after a vertical one still shows them turned (its
// picture is the vertical bar's mirrored across the diagonal), and a folder
// that had no pictures for its first bar is read again for the next.
TEST(ScrollBarSkin, BarsOfOneFolderShareItsPicturesTurnedForTheirDirection) {
    testkit::uiApp();
    testkit::UiHome home;  // no pictures yet
    Parent parent;
    ASSERT_TRUE(parent.create(nullptr, plat::Rect{0, 0, 400, 400}, plat::ws::Frameless));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMin = 0;
    info.nMax = 999;
    info.nPage = 100;
    info.nPos = 300;
    const auto picture = [&](bool horizontal) {
        CXeScrollBar bar;
        EXPECT_TRUE(bar.Create(horizontal, true, horizontal ? plat::Rect{0, 0, 300, 14} : plat::Rect{0, 0, 14, 300},
                               &parent, 7));
        bar.SetScrollInfo(info);
        plat::Image shown = bar.grab();
        bar.destroy();
        return shown;
    };
    // Has to be drawn before the pictures are copied in: it is the plain-colour reference, and it
    // proves that a failed read is not remembered for this folder.
    const plat::Image bare = picture(false);
    std::filesystem::create_directories(home.root() / "pixmaps");
    std::filesystem::copy(std::filesystem::path(KITS_SKIN_DIR) / "scroll", home.root() / "pixmaps" / "scroll",
                          std::filesystem::copy_options::recursive);
    const plat::Image vertical = picture(false);
    const plat::Image horizontal = picture(true);
    const plat::Image again = picture(true);
    ASSERT_EQ(vertical.size(), (plat::Size{14, 300}));
    ASSERT_EQ(horizontal.size(), (plat::Size{300, 14}));
    // `skinned` needs a single differing pixel, while the other two must hold for the whole
    // picture.
    bool skinned = false, turned = true, same = true;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 14; ++x) {
            skinned = skinned || vertical.pixel(x, y) != bare.pixel(x, y);
            turned = turned && horizontal.pixel(y, x) == vertical.pixel(x, y);
            same = same && again.pixel(y, x) == horizontal.pixel(y, x);
        }
    EXPECT_TRUE(skinned) << "the pictures copied in after the first bar are shown by the next";
    EXPECT_TRUE(turned) << "the horizontal bar shows the vertical bar's pictures turned";
    EXPECT_TRUE(same) << "a second horizontal bar shows what the first one did";
    parent.destroy();
}

// The parameter is the `horizontal` argument of Create; the lambda turns it into the readable
// suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothDirections, ScrollBarTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Horizontal" : "Vertical"; });

}  // namespace
}  // namespace kits::test
