// Desktop services the chat windows use: screen grabs, flashing, opening
// addresses, the installed font families.
#include "ui/desktop.h"

#include <algorithm>
#include <cwchar>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/font.h"
#include "ui/window.h"

namespace plat {
namespace {

TEST(DesktopServices, OpenUrlTakesOnlyWebAddresses) {
    test::app();
    std::vector<std::wstring> opened;
    // Stands in for the desktop's opener, so no browser starts and the addresses that get through
    // can be counted.
    desktop::setUrlOpener([&](const std::wstring& u) {
        opened.push_back(u);
        return true;
    });
    struct Row {
        const wchar_t* url;
        bool opens;
    };
    const Row rows[] = {
        {L"http://127.0.0.1:8080/行情?a=1", true},
        {L"HTTPS://example.invalid/x", true},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"/usr/bin/xterm", false},
        {L"http://", false},
        {L"", false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(desktop::openUrl(rows[i].url), rows[i].opens) << "row " << i;
    // Matches the two accepted rows, so a refused address never gets as far as the opener.
    EXPECT_EQ(opened.size(), 2u);
    // The opener refers to the local vector, so it has to be taken out before that goes away.
    desktop::setUrlOpener(nullptr);
}

TEST(DesktopServices, ScreenGrabIsClippedToTheScreens) {
    test::app();
    const Rect all = screen::virtualScreen();
    ASSERT_GT(all.width(), 0);
    // Measured from the corner of the virtual screen, which need not lie at 0,0 when there are
    // several monitors.
    const Image part = screen::grab(Rect::fromSize(all.left + 10, all.top + 10, 64, 48));
    ASSERT_FALSE(part.isNull());
    EXPECT_EQ(part.width(), 64);
    EXPECT_EQ(part.height(), 48);
    // Starts 20 pixels before the right edge and asks for 100, so 20 are left. An area wholly
    // outside gives a null image instead of an empty one.
    const Image edge = screen::grab(Rect::fromSize(all.right - 20, all.top, 100, 30));
    EXPECT_EQ(edge.width(), 20) << "clipped at the right edge";
    EXPECT_TRUE(screen::grab(Rect::fromSize(all.right + 100, all.top, 50, 50)).isNull());
}

TEST(DesktopServices, TopLevelWindowsAreTheNonChildWindowsOldestFirst) {
    test::app();
    Window first, second, child, owned, unmade;
    ASSERT_TRUE(first.create(nullptr, Rect::fromSize(0, 0, 100, 80), ws::Frameless));
    ASSERT_TRUE(second.create(nullptr, Rect::fromSize(0, 0, 100, 80), ws::Frameless | ws::Visible));
    ASSERT_TRUE(child.create(&second, Rect::fromSize(0, 0, 20, 20), ws::Child | ws::Visible));
    // It has a parent but not ws::Child, so it is owned rather than contained and must be listed.
    ASSERT_TRUE(owned.create(&second, Rect::fromSize(0, 0, 50, 40), ws::Frameless));
    // Fetches the list anew on each call, so it sees windows that were destroyed in between. The
    // result is the window's place in it, or -1 when it is not listed.
    auto position = [](const Window* w) {
        const std::vector<Window*> all = screen::topLevelWindows();
        const auto it = std::find(all.begin(), all.end(), w);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    };
    // Tests for 0 or more rather than an exact place, since other windows may be open in the same
    // program.
    EXPECT_GE(position(&first), 0) << "hidden windows are listed too";
    EXPECT_GT(position(&second), position(&first));
    EXPECT_EQ(position(&child), -1);
    EXPECT_GT(position(&owned), position(&second)) << "an owned window is a top-level one";
    EXPECT_EQ(position(&unmade), -1);
    first.destroy();
    EXPECT_EQ(position(&first), -1);
    EXPECT_GE(position(&second), 0);
}

TEST(DesktopServices, FlashingLastsUntilStoppedOrActivated) {
    test::app();
    Window a, b;
    ASSERT_TRUE(a.create(nullptr, Rect::fromSize(0, 0, 200, 100), ws::Visible));
    ASSERT_TRUE(b.create(nullptr, Rect::fromSize(300, 0, 200, 100), ws::Visible));
    b.bringToFront();
    // The focus change comes through the event loop. Window a must be inactive before it flashes,
    // or the activation below would change nothing.
    ASSERT_TRUE(test::pumpUntil([&] { return !a.nativeWidget()->isActiveWindow(); }));
    a.flash(true);
    EXPECT_TRUE(a.isFlashing());
    a.flash(false);
    EXPECT_FALSE(a.isFlashing());
    a.flash(true);
    a.bringToFront();
    EXPECT_TRUE(test::pumpUntil([&] { return !a.isFlashing(); })) << "activation ends it";
    a.destroy();
    b.destroy();
}

// The program's icon is what the desktop shows on its windows' title bars
// and in its task switcher, for windows made before it was set too.
TEST(DesktopServices, TheProgramsIconShowsOnItsWindows) {
    test::app();
    Window before;
    ASSERT_TRUE(before.create(nullptr, Rect::fromSize(0, 0, 200, 100), ws::Visible));
    Image icon(32, 32);
    {
        // The block ends the canvas before the image is used as the icon.
        Canvas c(icon);
        c.fillRect(Rect{0, 0, 32, 32}, rgb(30, 60, 180));
    }
    Application::setWindowIcon(icon);
    Window after;
    ASSERT_TRUE(after.create(nullptr, Rect::fromSize(300, 0, 200, 100), ws::Visible));
    for (Window* w : {&before, &after}) {
        // Read from the native window handle, whose icon is what Qt passes to the window system.
        // The handle exists only once the native window has been made, which showing it does.
        const QImage shown = w->nativeWidget()->window()->windowHandle()->icon().pixmap(32, 32).toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixelColor(16, 16), QColor(30, 60, 180));
    }
    // The icon belongs to the whole application. An empty image removes it, from windows already
    // open too, so later tests start without one.
    Application::setWindowIcon(Image());
    EXPECT_TRUE(after.nativeWidget()->window()->windowHandle()->icon().isNull());
}

TEST(DesktopServices, FontFamiliesListTheInstalledFaces) {
    test::app();
    const std::vector<std::wstring> families = fontFamilies();
    ASSERT_FALSE(families.empty());
    // Compares the family that the default font really resolves to, since the name asked for may
    // itself not be installed.
    EXPECT_TRUE(std::find(families.begin(), families.end(), resolvedFamily(Font{})) != families.end())
        << "the default face resolves to an installed family";
}

}  // namespace
}  // namespace plat
