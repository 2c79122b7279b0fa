// The launcher's drawn controls without a window: the check box's press and
// release, the text's compounding font scale, the link's target and click,
// and what each paints over a background.
#include "launcher_controls.h"

#include "ui_support.h"

namespace {

using login::ui::CIconLink;
using login::ui::CLoginCheckBox;
using login::ui::CLoginText;

// Each row begins with a fresh, unchecked box and makes one press and one release. The mark
// changes on the release, provided the press landed on the box too.
TEST(LauncherControlsTest, CheckBoxTogglesOnlyWhenPressedAndReleasedOnIt) {
    struct Row {
        const char* name;
        bool down, up;  // the press and the release land on the box
        bool checked;
    };
    const Row rows[] = {
        {"click on the box", true, true, true},
        {"pressed on the box, released elsewhere", true, false, false},
        {"pressed elsewhere, released on the box", false, true, false},
    };
    for (const Row& r : rows) {
        CLoginCheckBox box;
        box.Init(nullptr, 10, 10, 100, 26);
        // The owner forwards the button only when the point is on the box,
        // and clears the pressed mark on every release.
        if (r.down && box.HitTest(12, 12)) box.OnLButtonDown();
        // The release point differs from the press point, yet both lie on the box: a click may
        // wander inside it and still count.
        if (r.up && box.HitTest(50, 20)) box.OnLButtonUp();
        box.ClearPressed();
        EXPECT_EQ(box.GetCheck(), r.checked) << r.name;
        EXPECT_FALSE(box.pressed()) << r.name;
    }
}

TEST(LauncherControlsTest, TextFontScalesCompound) {
    CLoginText text;
    // The height is read from the control rather than written as a number, so the test holds
    // whatever the default font is.
    const int base = text.font().height;
    ASSERT_TRUE(text.ScaleFont(1.5));
    ASSERT_TRUE(text.ScaleFont(1.5));
    // Each scaling truncates to a whole height before the next one starts from it. A base of 13
    // goes to 19 and then 28, while a single scaling by 2.25 would give 29.
    EXPECT_EQ(text.font().height, static_cast<int>(static_cast<int>(base * 1.5) * 1.5));
    EXPECT_FALSE(text.ScaleFont(0.0));
}

// The target decides first and the text is the fallback; with both empty, a complete click calls
// no handler.
TEST(LauncherControlsTest, LinkFiresWithItsTargetOrItsText) {
    struct Row {
        const char* name;
        const wchar_t* target;
        const wchar_t* text;
        bool pressFirst;
        int clicks;
    };
    const Row rows[] = {
        {"placeholder target", L"http://about:blank", L"QQ账号登录", true, 1},
        {"no target, the text serves", L"", L"找回密码", true, 1},
        {"neither target nor text", L"", L"", true, 0},
        {"release without a press", L"http://about:blank", L"x", false, 0},
    };
    for (const Row& r : rows) {
        CIconLink link(r.target);
        link.SetWindowText(r.text);
        int clicks = 0;
        link.connectClicked([&] { ++clicks; });
        if (r.pressFirst) link.OnLButtonDown();
        link.OnLButtonUp();
        EXPECT_EQ(clicks, r.clicks) << r.name;
    }
}

// The link is 100 wide, so x = 150 is off it. Leaving carries no position, so it has to clear the
// mark by itself.
TEST(LauncherControlsTest, LinkIsHotOnlyWhileTheMouseIsOverIt) {
    CIconLink link(L"x");
    link.Init(nullptr, 0, 0, 100, 24);
    link.OnMouseMove(50, 10);
    EXPECT_TRUE(link.hot());
    link.OnMouseMove(150, 10);
    EXPECT_FALSE(link.hot());
    link.OnMouseMove(50, 10);
    link.OnMouseLeave();
    EXPECT_FALSE(link.hot());
}

TEST(LauncherControlsTest, ElementsPaintTheirColoursOverTheBackground) {
    login::test::App();
    plat::Image image(200, 60);
    image.fill(0x000000);
    {
        // The canvas lives in this inner block, so it is gone before the pixels of the image are
        // read below.
        plat::Canvas canvas(image);
        CIconLink link(L"x");
        link.Init(nullptr, 0, 0, 200, 30);
        link.SetWindowText(L"新浪微博登录");
        link.Paint(canvas);
        CLoginText text;
        text.Init(nullptr, 0, 30, 200, 60);
        text.SetTextColor(0xFFFFFF);
        text.SetText(L"数据下载中...");
        text.Paint(canvas);
    }
    bool orange = false, white = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const plat::Color c = image.pixelColor(x, y);
            // The link owns the rows above 30 and the text those from 30 down. The match is exact,
            // so a blended edge pixel does not count and one fully covered pixel is enough.
            orange |= y < 30 && c == CIconLink::kNormalColor;
            white |= y >= 30 && c == 0xFFFFFF;
        }
    EXPECT_TRUE(orange);
    EXPECT_TRUE(white);
}

}  // namespace
