// Windows on a desktop whose window manager places, stacks and activates
// them, keys sent through its X server: a key of the desktop reaches its
// window wherever the keyboard is and while the window is hidden; a window
// and a message box of one program stay in front of their owner in
// another, the box with the keyboard; dialogs open centred on the window
// they were opened from, in front of it.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

#include "input_play/system_input.h"
#include "input_play/system_input_qt.h"
#include "system/system.h"
#include "test_app.h"
#include "testkit/support/desktop_windows.h"
#include "ui/dialogs.h"
#include "ui/hot_keys.h"
#include "ui/ipc.h"
#include "ui/message_ids.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// The X window shown now: Qt may have made the widget's window anew.
std::uint32_t xId(Window& w) { return static_cast<std::uint32_t>(w.nativeWidget()->window()->windowHandle()->winId()); }

class DesktopWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        ASSERT_TRUE(systemInput::throughDesktop()) << "not on a desktop";
        ASSERT_TRUE(desk_.connected());
    }
    // A window shown and clicked, as the user picks the window to work in.
    void open(test::RecordingWindow& w, const Rect& r, std::uint32_t style = ws::Frameless) {
        ASSERT_TRUE(w.create(nullptr, r, style | ws::Visible, L"窗口"));
        systemInput::click(w, Point{r.width() / 2, r.height() / 2});
        ASSERT_TRUE(systemInput::waitUntilActive(w));
    }
    static std::size_t hotKeys(const test::RecordingWindow& w) { return w.only(WM_HOTKEY).size(); }
    // The presses of Z the window got, with Alt held or not.
    static std::size_t zPresses(const test::RecordingWindow& w) {
        std::size_t n = 0;
        for (const Message& m : w.got) n += (m.id == WM_KEYDOWN || m.id == WM_SYSKEYDOWN) && m.wparam == 'Z';
        return n;
    }

    testkit::DesktopWindows desk_;
};

TEST_F(DesktopWindowsTest, AKeyOfTheDesktopReachesItsWindowWhereverTheKeyboardIsUntilItGoes) {
    test::RecordingWindow keeper, other, gone;
    ASSERT_NO_FATAL_FAILURE(open(keeper, Rect::fromSize(100, 100, 300, 200)));
    ASSERT_TRUE(registerHotKey(keeper.handle(), 7, MOD_ALT, 'Z'));

    // Hidden, the window still hears the key: it can come back by it.
    keeper.hide();
    ASSERT_NO_FATAL_FAILURE(open(other, Rect::fromSize(500, 100, 300, 200)));
    systemInput::keyClick(Qt::Key_Z, Qt::AltModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return hotKeys(keeper) == 1; })) << "the hidden window did not hear the key";
    EXPECT_EQ(keeper.only(WM_HOTKEY)[0].wparam, 7u);
    EXPECT_EQ(keeper.only(WM_HOTKEY)[0].lparam, makeLParam(static_cast<std::uint16_t>(MOD_ALT), 'Z'));
    EXPECT_EQ(zPresses(other), 0u) << "the key of the desktop also reached the focused window";

    // Other keys, and the key without Alt, go where the keyboard is.
    systemInput::keyClick(Qt::Key_Z);
    ASSERT_TRUE(test::pumpUntil([&] { return zPresses(other) == 1; }));
    EXPECT_EQ(hotKeys(keeper), 1u);

    // Let go, or gone with its window, the key is an ordinary key again.
    ASSERT_TRUE(unregisterHotKey(keeper.handle(), 7));
    ASSERT_TRUE(gone.create(nullptr, Rect::fromSize(0, 0, 10, 10), ws::Frameless));
    ASSERT_TRUE(registerHotKey(gone.handle(), 1, MOD_ALT, 'Z'));
    gone.destroy();
    systemInput::keyClick(Qt::Key_Z, Qt::AltModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return zPresses(other) == 2; }))
        << "the key stayed held for a window that let it go";
    EXPECT_EQ(hotKeys(keeper), 1u);
}

// The other program's tool window and message box are owned by a window of
// this one: the window manager keeps both in front of it, the box on top
// with the keyboard, and the box takes its answer from the keyboard.
TEST_F(DesktopWindowsTest, AWindowAndABoxOfAnotherProgramStayInFrontOfTheirOwnerTheBoxWithTheKeyboard) {
    test::RecordingWindow owner;
    ASSERT_NO_FATAL_FAILURE(open(owner, Rect::fromSize(200, 150, 600, 400), ws::Dialog));
    sys::Process peer;
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "plat_ui_test_peer";
    ASSERT_TRUE(peer.start({program.string(), "owned", std::to_string(owner.handle())}));
    const auto box = [&]() -> std::uint32_t {
        const std::uint32_t active = desk_.active();
        return active && desk_.process(active) == static_cast<std::uint32_t>(peer.pid()) ? active : 0;
    };
    ASSERT_TRUE(test::pumpUntil([&] { return box() != 0; }, std::chrono::seconds(30)))
        << "the other program's box did not take the keyboard";
    const std::uint32_t boxWindow = box();
    EXPECT_EQ(desk_.title(boxWindow), "问题");
    EXPECT_EQ(desk_.owner(boxWindow), xId(owner));
    EXPECT_TRUE(desk_.above(boxWindow, xId(owner)));

    std::uint32_t tool = 0;
    for (std::uint32_t w : desk_.shownWindowsOf(static_cast<std::uint32_t>(peer.pid())))
        if (desk_.title(w) == "随从") tool = w;
    ASSERT_NE(tool, 0u) << "the tool window does not show";
    EXPECT_EQ(desk_.owner(tool), xId(owner));
    EXPECT_TRUE(desk_.above(tool, xId(owner)));
    EXPECT_TRUE(desk_.above(boxWindow, tool)) << "the tool window covers the box";
    const auto states = desk_.states(tool);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end())
        << "a tool window has no taskbar entry";

    systemInput::keyClick(Qt::Key_Return);
    ASSERT_TRUE(test::pumpUntil([&] { return !peer.running(); }, std::chrono::seconds(30)));
    peer.wait();
    EXPECT_EQ(peer.exitCode(), 0) << "the box did not take Enter as its answer";
}

// A dialog that takes its size as it begins.
class GrowingDialog : public Dialog {
public:
    std::function<void()> shown;
    Rect placed;
    ~GrowingDialog() override { destroy(); }

protected:
    bool onInitDialog() override {
        const Rect r = windowRect();
        move(Rect::fromSize(r.left, r.top, 420, 260));
        QTimer::singleShot(0, [this] {
            ASSERT_TRUE(systemInput::waitUntilActive(*this));
            placed = windowRect();
            if (shown) shown();
            endDialog(IDOK);
        });
        return true;
    }
};

TEST_F(DesktopWindowsTest, ADialogOpensCentredOnTheWindowItWasOpenedFromAtItsOwnSize) {
    // Owned, and without an owner: over the active window, the one the user
    // opened it from, not in the middle of the screen. Each from a window
    // of its own that the user has just clicked.
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "without an owner");
        test::RecordingWindow opener;
        ASSERT_NO_FATAL_FAILURE(open(opener, Rect::fromSize(300, 200, 800, 500)));
        const Rect o = opener.windowRect();
        GrowingDialog dialog;
        ASSERT_EQ(dialog.doModal(owned ? &opener : nullptr, Size{200, 100}, L"对话框", ws::Dialog | ws::Frameless),
                  IDOK);
        EXPECT_EQ(dialog.placed.width(), 420);
        EXPECT_EQ(dialog.placed.left + dialog.placed.width() / 2, o.left + o.width() / 2);
        EXPECT_EQ(dialog.placed.top + dialog.placed.height() / 2, o.top + o.height() / 2);
    }
}

// A dialog without an owner opens in front of the window it was opened
// from, tied to it, and takes the keyboard: made hidden beforehand and
// shown as a question box closes, as a menu's question leads to it.
TEST_F(DesktopWindowsTest, ADialogOpensInFrontOfTheWindowItWasOpenedFromWithTheKeyboard) {
    test::RecordingWindow frame, dialog;
    ASSERT_NO_FATAL_FAILURE(open(frame, Rect::fromSize(0, 0, 1200, 800), 0));
    ASSERT_TRUE(dialog.create(nullptr, Rect::fromSize(400, 300, 300, 200), ws::Dialog, L"对话框"));
    dialog.keepInFrontOfOpener();
    QTimer::singleShot(0, [] { systemInput::keyClick(Qt::Key_Return); });
    messageBox(frame.handle(), L"继续吗？", L"问题", MB_OKCANCEL);
    dialog.show();
    ASSERT_TRUE(systemInput::waitUntilActive(dialog)) << "the dialog has not the keyboard";
    EXPECT_EQ(desk_.owner(xId(dialog)), xId(frame));
    EXPECT_TRUE(desk_.above(xId(dialog), xId(frame))) << "the dialog opened under its window";
    EXPECT_TRUE(systemInput::waitUntilShownAt(dialog, Point{150, 100}));
}

}  // namespace
}  // namespace plat
