/*
 * Checks the translucent dialog base through a small subclass: where the caption and content
 * rectangles fall, how the close box reacts to the mouse, and how transparent the rendered picture
 * is. The subclass stores the rectangles that painting hands it, so a test sets the dialog up,
 * calls Create, whose first paint runs both draw methods, and then compares. The fixture prepares
 * the application, a home and the theme before each test, because painting looks up fonts and
 * colours by name.
 */
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "theme.h"
#include "transparent_dlg_base.h"
#include "ui/image.h"
#include "ui_home.h"

namespace {

// A dialog that records the rectangles it is handed and draws a small
// minute chart, as the thumbnails do.
class MiniChart : public CTransparentDlgBase {
public:
    MiniChart() : CTransparentDlgBase(2001, nullptr) {}
    // Destroys the window while the object is still a full MiniChart. In the base destructor,
    // virtual calls would already resolve to the base versions.
    ~MiniChart() override { destroy(); }
    void DrawCaption(plat::Canvas& dc, const plat::Rect& r) override {
        captionRect = r;
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setFont(qvtheme::font(L"UI-BiaoTiZiTi"));
        dc.setTextColor(IGetColor(L"WenBenYanSe"));
        dc.textOut(r.left + 12, r.top + 8, L"平安银行 000001");
        dc.setTextColor(IGetColor(L"ShangZhangYanSe"));
        dc.textOut(r.left + 150, r.top + 8, L"12.86  +2.31%");
    }
    void DrawContent(plat::Canvas& dc, const plat::Rect& r) override {
        contentRect = r;
        const plat::Rect plot = r.inflate(-10, -8);
        dc.setPen(plat::Pen{plat::PenStyle::Dot, 1, IGetColor(L"TimeBianKuangYanSe")});
        // Five lines bound four bands. Multiplying before dividing spreads the rounding: a plot
        // 190 high gets lines at 0, 47, 95, 142 and 190.
        for (int i = 0; i <= 4; ++i) dc.line(plot.left, plot.top + plot.height() * i / 4, plot.right, plot.top + plot.height() * i / 4);
        dc.setPen(plat::Pen{plat::PenStyle::Solid, 1, IGetColor(L"T-ZuoShouJiaXianYanSe")});
        dc.line(plot.left, plot.center().y, plot.right, plot.center().y);
        std::vector<plat::Point> price, average;
        for (int x = plot.left; x < plot.right; x += 3) {
            const int i = x - plot.left;
            // Subtracting moves a point up, since y grows downwards. At i = 120 the price lies 14
            // above the centre (30 * sin 3 is about 4, plus 10) and the average 19 above it.
            price.push_back({x, plot.center().y - static_cast<int>(30 * std::sin(i / 40.0) + i / 12)});
            average.push_back({x, plot.center().y - static_cast<int>(i / 12 + 10 * std::sin(i / 90.0))});
        }
        dc.setAntialias(true);
        dc.setPen(plat::Pen{plat::PenStyle::Solid, 1.2f, IGetColor(L"T-ZhuXianYanSe")});
        dc.polyline(price);
        dc.setPen(plat::Pen{plat::PenStyle::Solid, 1.2f, IGetColor(L"T-JunJiaXianYanSe")});
        dc.polyline(average);
        dc.setAntialias(false);
    }
    plat::Rect captionRect, contentRect;
};

class TransparentDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        home_ = std::make_unique<testkit::UiHome>();
        qvtheme::load(qvtheme::installedThemeFile());
    }
    void TearDown() override { home_.reset(); }
    std::unique_ptr<testkit::UiHome> home_;
};

TEST_F(TransparentDlgTest, CaptionAndContentRectanglesFollowTheMargins) {
    struct Case {
        int margin, layout, left, top, right;
        plat::Rect caption, content;
    } cases[] = {
        // The dialog is 474 x 270 until a subclass sizes it.
        {18, 0, 0, 0, 0, {18, 18, 456, 46}, {18, 46, 456, 252}},
        {10, 0, 4, 2, 6, {10, 10, 464, 46}, {14, 48, 458, 260}},
        {18, 1, 0, 0, 0, {18, 18, 456, 46}, {18, 18, 456, 252}},
    };
    // The settings must be in place before Create, which derives the close box from the margin and
    // paints once. That paint fills both recorded rectangles, so the dialog need not be shown. In
    // the second case the content's left is 10 + 4 = 14, its top 46 + 2 = 48 and its right 474 -
    // 10 - 6 = 458.
    for (const auto& c : cases) {
        MiniChart dlg;
        dlg.m_nMargin = c.margin;
        dlg.m_nLayoutMode = c.layout;
        dlg.m_nMarginLeft = c.left;
        dlg.m_nMarginTop = c.top;
        dlg.m_nMarginRight = c.right;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.GetTemplateId(), 2001);
        EXPECT_EQ(dlg.captionRect, c.caption) << c.margin << "/" << c.layout;
        EXPECT_EQ(dlg.contentRect, c.content) << c.margin << "/" << c.layout;
    }
}

TEST_F(TransparentDlgTest, TheCloseBoxHighlightsAndHidesTheDialog) {
    MiniChart dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.show(plat::ShowCommand::ShowNoActivate);
    ASSERT_TRUE(dlg.isVisible());
    // With the default size and margin the close box is (432, 26, 448, 42), so its centre is (440,
    // 34); the point (60, 120) used below lies in the content.
    const plat::Point inside = dlg.m_rcClose.center();
    plat::send(dlg.handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(inside));
    EXPECT_TRUE(dlg.m_bCloseHover);
    plat::send(dlg.handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(plat::Point{60, 120}));
    EXPECT_FALSE(dlg.m_bCloseHover);
    plat::send(dlg.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(plat::Point{60, 120}));
    EXPECT_TRUE(dlg.isVisible());
    plat::send(dlg.handle(), plat::WM_LBUTTONDOWN, 1, plat::pointToLParam(inside));
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(TransparentDlgTest, ScreenshotKeepsTheShadowTranslucent) {
    plat::Window desk;
    ASSERT_TRUE(desk.create(nullptr, plat::Rect{0, 0, 560, 360}, plat::ws::Frameless));
    MiniChart dlg;
    dlg.m_rcDialog = plat::Rect{40, 40, 514, 310};
    ASSERT_TRUE(dlg.Create());
    dlg.setCaption(L"分时走势");
    // Set by hand and followed by a repaint, so that the picture shows the highlighted close box
    // without any mouse message.
    dlg.m_bCloseHover = true;
    dlg.PaintTransparent();
    dlg.show(plat::ShowCommand::ShowNoActivate);
    const plat::Image shot = dlg.grab();
    ASSERT_FALSE(shot.isNull());
    // The widest shadow layer reaches 12 pixels out from a panel that starts at 18, so nothing is
    // drawn at (1, 1). The panel itself is filled with alpha 238, above the limit of 200.
    EXPECT_LT((shot.pixel(1, 1) >> 24) & 0xFF, 40u);     // the margin's corner is nearly clear
    EXPECT_GT((shot.pixel(200, 150) >> 24) & 0xFF, 200u);  // the panel is nearly opaque
    // Composed over the terminal's background, as the user sees it.
    plat::Image scene(shot.width() + 40, shot.height() + 40);
    scene.fill(IGetColor(L"BeiJingYanSe"));
    {
        plat::Canvas c(scene);
        c.drawImage(shot, 20, 20);
    }
    ASSERT_TRUE(scene.save(std::filesystem::path(QVTHUMBNAIL_SHOT_DIR) / "qvthumbnail_dialog.png"));
}

}  // namespace
