// The chart's pop-up menu as the user sees it: shown, its items take the
// sizes MeasureItem gives and are painted by DrawItem in the chart theme
// over the whole borderless menu, and a click on an item chooses it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "k_popup_menu.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "ui/application.h"
#include "ui/image.h"
#include "ui/message_ids.h"

namespace {

// Glyph edges are blended; their cores carry the colour.
bool kPopupShownNear(plat::Color a, plat::Color b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

TEST(KPopupMenuShown, ItemsTakeTheirMeasuredSizeAndTheThemesColoursAndAClickChooses) {
    testkit::uiApp();
    testkit::UiHome home;
    const wchar_t* captions[] = {L"日线", L"周线图表", L"月线", L"关闭\tDel"};
    std::optional<plat::OpenMenu> shown;
    int chosen = -1;
    int widest = 0, height = 0;
    {
        CK_PopupMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        for (int i = 0; i < 4; ++i) menu.AppendOwnerDrawn(100 + i, captions[i], i == 2 ? plat::MF_GRAYED : plat::MF_STRING);
        menu.CheckMenuItem(100, true);
        for (const wchar_t* caption : captions) {
            KPopupMeasureItem m{caption};
            menu.MeasureItem(m);
            widest = std::max(widest, m.itemWidth);
            height = m.itemHeight;
        }
        plat::Application::postTask([&] {
            const std::optional<plat::OpenMenu> before = plat::openMenu();
            ASSERT_TRUE(before.has_value());
            ASSERT_EQ(before->itemRects.size(), 4u);
            // The mouse over the second item highlights it.
            const plat::Rect second = before->itemRects[1];
            plat::playOpenMenuMouse(plat::WM_MOUSEMOVE, {second.left + 5, (second.top + second.bottom) / 2});
            shown = plat::openMenu();
            plat::playOpenMenuMouse(plat::WM_LBUTTONDOWN, {second.left + 5, (second.top + second.bottom) / 2});
        });
        chosen = menu.TrackPopupMenu({300, 200}, nullptr);
    }
    EXPECT_EQ(chosen, 101);
    ASSERT_TRUE(shown.has_value());

    // Borderless: the items are the measured height, as wide as the widest,
    // stacked from the menu's corner and filling it.
    int top = 0;
    for (const plat::Rect& r : shown->itemRects) {
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.width(), widest);
        EXPECT_EQ(r.height(), height);
        top = r.bottom;
    }
    EXPECT_EQ(shown->screen.width(), widest);
    EXPECT_EQ(shown->screen.height(), 4 * height);

    const plat::Image& picture = *shown->picture;
    ASSERT_TRUE(picture.save((std::filesystem::path(KCONTENT_SHOT_DIR) / "k_popup_menu_shown.png").string()));
    // Every corner is the items' background; each item's text in its
    // state's colour: checked and highlighted blue, greyed grey.
    for (const plat::Point p : {plat::Point{0, 0}, plat::Point{widest - 1, 0}, plat::Point{0, 4 * height - 1},
                                plat::Point{widest - 1, 4 * height - 1}})
        EXPECT_EQ(picture.pixelColor(p.x, p.y), 0x392927u) << p.x << "," << p.y;
    auto has = [&](int item, plat::Color colour) {
        const plat::Rect r = shown->itemRects[static_cast<std::size_t>(item)];
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (kPopupShownNear(picture.pixelColor(x, y), colour)) return true;
        return false;
    };
    EXPECT_TRUE(has(0, 0xF99739)) << "checked";
    EXPECT_TRUE(has(1, 0xF99739)) << "under the mouse";
    EXPECT_TRUE(has(2, 0x7F7F7F)) << "greyed";
    EXPECT_TRUE(has(3, IGetColor(L"K-CaiDanXiangWenBenSe")));
    EXPECT_FALSE(has(3, 0xF99739));
}

}  // namespace
