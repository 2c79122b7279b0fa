/*
 * Checks the small windows shown above others: tips, a notice bubble, a notice dialog and a dialog
 * holding a web page. The window tests create a pop-up, check its size, place or reaction to
 * messages, and save a picture for a person to look at. Whatever depends on a delay, a posted
 * message or a page load is awaited by pumping the UI queue until a condition holds, with a time
 * limit. The address rule of the web dialog needs no window and is tested as a plain function.
 */
#include "html_dialog.h"
#include "http_server.h"
#include "info_dialog.h"
#include "irregular_dialog.h"
#include "text/text.h"
#include "ui/image.h"
#include "ui/web/web_view.h"
#include "ui_env.h"
#include "window_tip.h"

namespace qvui::test {
namespace {

class PopupTest : public UiTest {};

// A dark scene with the pop-ups drawn where they stand on the screen.
plat::Image compose(const plat::Rect& area, std::initializer_list<plat::Window*> windows) {
    plat::Image scene(area.width(), area.height());
    scene.fill(IGetColor(L"BeiJingYanSe"));
    plat::Canvas c(scene);
    // Windows are painted in the order given, later ones on top. With an area starting at 280,
    // 180, a window at 300, 200 lands at 20, 20 in the picture.
    for (plat::Window* w : windows) {
        const plat::Rect r = w->windowRect();
        c.drawImage(w->grab(), r.left - area.left, r.top - area.top);
    }
    return scene;
}

TEST_F(PopupTest, TipsSizeToTheirLinesAndHideAfterTheDelay) {
    plat::Window owner;
    ASSERT_TRUE(owner.create(nullptr, plat::Rect{0, 0, 600, 300}, plat::ws::Frameless));
    QvWindowTip tips[3];
    const struct {
        const wchar_t* text;
        int icon;
    } lines[] = {{L"已加入自选股", QvWindowTip::e_ICON_DONE},
                 {L"叠加品种已达上限（最多3个）", QvWindowTip::e_ICON_REFUSED},
                 {L"MACD 指标：DIF 上穿 DEA", QvWindowTip::e_ICON_NONE}};
    for (int i = 0; i < 3; ++i) {
        // False leaves out the automatic hiding that the last tip of this test requests with true,
        // as these three have to stay up for the picture.
        ASSERT_TRUE(tips[i].CreateTipWnd(&owner, false));
        tips[i].AddTip(lines[i].text, lines[i].icon);
        // Tops at 30, 80 and 130 keep the tips apart and inside the picture's height of 190.
        tips[i].ShowTip(plat::Point{30, 30 + i * 50});
        EXPECT_NE(tips[i].GetSafeHwnd(), 0u);
        EXPECT_TRUE(tips[i].window()->isVisible());
        EXPECT_EQ(tips[i].window()->windowRect().width(), tips[i].GetWidth());
    }
    // An icon takes room beside the text.
    QvWindowTip plain, withIcon;
    // Neither of these tips gets a window: the size has to follow from the added lines alone.
    plain.AddTip(L"同一段文字", QvWindowTip::e_ICON_NONE);
    withIcon.AddTip(L"同一段文字", QvWindowTip::e_ICON_DONE);
    EXPECT_GT(withIcon.get_TipSize().cx, plain.get_TipSize().cx);
    // Two lines are taller than one.
    withIcon.AddTip(L"第二行", QvWindowTip::e_ICON_REFUSED);
    // AddTip appends a line instead of replacing the earlier one, which is why withIcon has two by
    // now.
    EXPECT_GT(withIcon.get_TipSize().cy, plain.get_TipSize().cy);

    ASSERT_TRUE(compose(plat::Rect{0, 0, 360, 190}, {tips[0].window(), tips[1].window(), tips[2].window()})
                    .save(shotPath("qvutility_tips.png")));

    QvWindowTip hiding;
    ASSERT_TRUE(hiding.CreateTipWnd(&owner, true));
    hiding.SetDelay(30);
    hiding.AddTip(L"自动隐藏", QvWindowTip::e_ICON_DONE);
    hiding.ShowTip(plat::Point{10, 10});
    ASSERT_TRUE(hiding.window()->isVisible());
    // Hiding happens while messages are handled, so the test has to pump rather than sleep.
    EXPECT_TRUE(testkit::pumpUntil([&] { return !hiding.window()->isVisible(); }));
    hiding.DestroyTip();
    EXPECT_EQ(hiding.GetSafeHwnd(), 0u);
}

TEST_F(PopupTest, TheNoticeBubblePointsAtItsAnchorAndReportsClicks) {
    CIrregularDialog bubble(nullptr, 3, true);
    std::vector<std::pair<int, std::wstring>> clicks;
    bubble.subscribeClick([&](int kind, const std::wstring& text) { clicks.emplace_back(kind, text); });
    const plat::Rect anchor{200, 80, 280, 104};
    ASSERT_TRUE(bubble.showDialog(anchor, 7, L"您关注的 浦发银行(600000) 涨幅超过 5%，点击查看详情"));
    const plat::Rect at = bubble.windowRect();
    // The bubble hangs directly below its anchor: its top is 104, and its width has to cover the
    // anchor's centre at x = 240.
    EXPECT_EQ(at.top, anchor.bottom);
    EXPECT_TRUE(at.left <= anchor.center().x && anchor.center().x <= at.right);
    EXPECT_EQ(bubble.kind(), 7);

    // The picture is taken before the click, since the click destroys the window.
    ASSERT_TRUE(compose(plat::Rect{at.left - 20, anchor.top - 10, at.right + 20, at.bottom + 20}, {&bubble})
                    .save(shotPath("qvutility_notice_bubble.png")));

    // A button release alone counts as a click. The kind and text handed to showDialog come back
    // to the subscriber, so the caller can tell which notice was clicked.
    plat::send(bubble.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(plat::Point{40, 30}));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].first, 7);
    EXPECT_EQ(clicks[0].second, L"您关注的 浦发银行(600000) 涨幅超过 5%，点击查看详情");
    EXPECT_FALSE(bubble.exists());  // a click closes it
}

TEST_F(PopupTest, TheNoticeDialogShowsAtItsRectangleAndClosesOnWmClose) {
    QvInfoDialog* info = QvInfoDialog::Instance();
    EXPECT_EQ(info, QvInfoDialog::Instance());
    const plat::Rect where{300, 200, 620, 380};
    info->setinfo(L"系统公告", L"今晚 22:00 至 23:00 系统升级维护，期间行情服务可能短暂中断。", where);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowRect(), where);
    ASSERT_TRUE(compose(plat::Rect{280, 180, 640, 400}, {info}).save(shotPath("qvutility_info_dialog.png")));
    // Posting only queues the message, so the window still has to be pumped until it is gone.
    plat::post(info->handle(), plat::WM_CLOSE);
    EXPECT_TRUE(testkit::pumpUntil([&] { return !info->exists(); }));
    // Closing destroys the window but not the object: the same pointer opens a new window with the
    // next setinfo.
    info->setinfo(L"再次", L"打开", where);
    EXPECT_TRUE(info->isVisible());
    // Comes last because it gives up the instance that info points to.
    QvInfoDialog::unInstance();
}

TEST(HtmlDialogAddress, OnlyHttpAndHttpsOpen) {
    struct Case {
        const wchar_t* url;
        bool allowed;
    } cases[] = {{L"http://127.0.0.1:8080/a", true}, {L"HTTPS://example.com", true}, {L"http://", false},
                 {L"file:///etc/passwd", false},      {L"javascript:alert(1)", false}, {L"ftp://x/y", false},
                 {L" http://x", false},               {L"", false}};
    for (const auto& c : cases) EXPECT_EQ(QvHtmlDialog::isAllowedAddress(c.url), c.allowed);
}

TEST_F(PopupTest, TheHtmlDialogShowsATestkitPage) {
    testkit::HttpServer http;
    http.route("GET", "/notice", [](const testkit::HttpRequest&) {
        testkit::HttpResponse r;
        r.headers["Content-Type"] = "text/html; charset=utf-8";
        r.body = R"(<html><head><title>loaded</title><style>
            body { background:#10131a; color:#c8d2e6; font-family:'Noto Sans CJK SC',sans-serif; margin:18px; }
            h2 { color:#e8c86e; font-size:17px; margin:0 0 10px 0; }
            table { border-collapse:collapse; width:100%; font-size:13px; }
            td { padding:6px 8px; border-bottom:1px solid #2c3444; }
            .up { color:#f04848; text-align:right; } .down { color:#26c46a; text-align:right; }
            </style></head><body><h2>今日市场概览</h2><table>
            <tr><td>上证指数</td><td class="up">3,245.18</td><td class="up">+0.86%</td></tr>
            <tr><td>深证成指</td><td class="up">10,912.55</td><td class="up">+1.12%</td></tr>
            <tr><td>创业板指</td><td class="down">2,101.37</td><td class="down">-0.35%</td></tr>
            </table></body></html>)";
        return r;
    });
    ASSERT_TRUE(http.start());
    plat::Window owner;
    ASSERT_TRUE(owner.create(nullptr, plat::Rect{0, 0, 800, 600}, plat::ws::Frameless));
    QvHtmlDialog dlg(2, &owner, 460, 260);
    ASSERT_TRUE(dlg.exists());
    // A refused address is reported by false and leaves the dialog usable for the next call.
    EXPECT_FALSE(dlg.setinfo(L"file:///etc/hostname", L"拒绝"));
    // The server's address is read only after start has succeeded.
    ASSERT_TRUE(dlg.setinfo(plat::text::fromUtf8(http.baseUrl()) + L"/notice", L"市场概览"));
    EXPECT_EQ(dlg.caption(), L"市场概览");
    // The title comes from the served page, so seeing it proves that the page itself arrived.
    // Where the web engine can't run, the test is skipped after twenty seconds instead of failing.
    if (!testkit::pumpUntil([&] { return dlg.view()->title() == L"loaded"; }, std::chrono::seconds(20)))
        GTEST_SKIP() << "the web engine did not start";
    // Let the page paint before the picture is taken.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    // The condition is only the clock: pumping for 800 milliseconds lets the page draw, which a
    // sleep on this thread would hold up. The two-second limit lies well beyond it.
    testkit::pumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, std::chrono::seconds(2));
    ASSERT_TRUE(dlg.grab().save(shotPath("qvutility_html_dialog.png")));
}

}  // namespace
}  // namespace qvui::test
