/*
 * Drives real windows with simulated input, sent and posted messages, timers, tasks and painting,
 * then checks the recorded messages, the returned results and the pixels. Most cases use a fixture
 * whose recording window starts shown and with an empty message list; a test acts, pumps the event
 * loop where delivery is not immediate, and picks messages from the list by id. The cursor clip,
 * the key filters and the application's focus state are not tied to one window, so the tests that
 * change them put them back before they end.
 */
#include "ui/window.h"

#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "test_app.h"
#include "ui/app_focus.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/desktop.h"
#include "ui/input.h"
#include "ui/input_method.h"
#include "ui/key_filter.h"
#include "ui/message.h"

namespace plat {
namespace {

using test::RecordingWindow;

TEST(MessagePacking, HelpersMatchWindowsLayout) {
    struct Case {
        Point p;
        LParam packed;
    };
    // x sits in the low 16 bits and y in the high 16, each in two's complement: {10, 20} gives
    // 0x000A low and 0x0014 high, and {-1, -2} gives 0xFFFF and 0xFFFE. The last pair holds the
    // ends of the signed 16-bit range, so unpacking must extend the sign of each half.
    const Case cases[] = {{{0, 0}, 0}, {{10, 20}, 0x0014000A}, {{-1, -2}, 0xFFFEFFFF}, {{32767, -32768}, 0x80007FFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(pointToLParam(c.p), c.packed);
        EXPECT_EQ(pointFromLParam(c.packed), c.p);
    }
    // The delta travels in the high word and the key flags in the low word, so a negative delta
    // must not disturb the flags, nor the flags the delta.
    WParam wp = makeWheelWParam(MK_CONTROL | MK_LBUTTON, -120);
    EXPECT_EQ(wheelDeltaFromWParam(wp), -120);
    EXPECT_EQ(keyFlagsFromWParam(wp), MK_CONTROL | MK_LBUTTON);
    // The control's id is the low word and the notification the high word: 1001 is 0x03E9 and
    // EN_CHANGE is 0x0300, which gives 0x030003E9.
    EXPECT_EQ(makeCommandWParam(1001, EN_CHANGE), 0x030003E9u);
    EXPECT_EQ(handleProcess(makeHandle(1234, 7)), 1234u);
    EXPECT_EQ(handleSerial(makeHandle(1234, 7)), 7u);
    // Compared with literal numbers, so that a change to the constants shows here even when the
    // code using them stays consistent with itself.
    EXPECT_EQ(WM_PAINT, 0x000Fu);
    EXPECT_EQ(WM_LBUTTONDOWN, 0x0201u);
    EXPECT_EQ(WM_TIMER, 0x0113u);
    EXPECT_EQ(WM_COPYDATA, 0x004Au);
    EXPECT_EQ(WM_USER, 0x0400u);

    struct Parse {
        const char* text;
        Handle value;
    };
    // 4294967297 is 2^32 + 1, a one in each 32-bit half of the handle. The largest 64-bit number
    // is still accepted; one more overflows and gives 0. So do trailing letters, a sign, a leading
    // space and empty text, which makes a refused text look the same as "0" to the caller.
    const Parse parses[] = {{"0", 0}, {"4294967297", makeHandle(1, 1)}, {"18446744073709551615", ~Handle(0)},
                            {"18446744073709551616", 0}, {"12a", 0}, {"-5", 0}, {"", 0}, {" 7", 0}};
    for (const auto& p : parses) EXPECT_EQ(handleFromString(p.text), p.value) << p.text;
    EXPECT_EQ(handleFromString(handleToString(makeHandle(4321, 99))), makeHandle(4321, 99));
}

// Gives each test a fresh frameless window, 200 by 120 at (40, 50), already shown. Tests rely on
// that size for their client positions, for instance in the hit tests near the right and bottom
// edges.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        // A fatal failure in SetUp makes the test framework skip the test body, so the bodies may
        // take the window as created.
        ASSERT_TRUE(win.create(nullptr, Rect::fromSize(40, 50, 200, 120), ws::Frameless));
        win.show();
        // Creating and showing cause messages of their own; they are pumped through first and then
        // dropped, so that the counts in a test start from zero.
        test::pumpPending();
        win.got.clear();
    }
    RecordingWindow win;
};

TEST(CursorClipTest, PointerMovesAreClampedIntoTheClip) {
    test::app();
    // The rectangle is half open: for 100 to 300 across and 50 to 250 down, the last places the
    // pointer can take are x = 299 and y = 249. Each axis is clamped by itself, so {20, 400}
    // becomes {100, 249}.
    Window::clipCursor(Rect{100, 50, 300, 250});
    ASSERT_TRUE(Window::cursorClip().has_value());
    struct Case {
        Point asked, put;
    } cases[] = {
        {{150, 60}, {150, 60}},   // inside: unchanged
        {{100, 50}, {100, 50}},   // the top-left corner belongs to the clip
        {{300, 250}, {299, 249}}, // right and bottom are excluded
        {{20, 400}, {100, 249}},  // outside on two sides
        {{-5, -5}, {100, 50}},
    };
    // The return value is the position after clamping, so the test need not read the real pointer
    // back, which another program or the user could have moved.
    for (const Case& c : cases)
        EXPECT_EQ(Window::setCursorPos(c.asked), c.put) << c.asked.x << "," << c.asked.y;
    Window::clipCursor(std::nullopt);  // freed: moves go where asked
    EXPECT_FALSE(Window::cursorClip().has_value());
    EXPECT_EQ(Window::setCursorPos({20, 400}), (Point{20, 400}));
}

TEST_F(WindowTest, MouseMessagesCarryWindowsIdsAndPackedParameters) {
    // The last button argument is the set of buttons held after the event. That is why the release
    // passes no button and is expected with flags 0, while the move passes the left button and is
    // expected with MK_LBUTTON.
    test::mouse(win, QEvent::MouseButtonPress, Qt::LeftButton, {10, 20}, Qt::LeftButton, Qt::ShiftModifier);
    test::mouse(win, QEvent::MouseMove, Qt::NoButton, {11, 22}, Qt::LeftButton);
    test::mouse(win, QEvent::MouseButtonRelease, Qt::LeftButton, {12, 23}, Qt::NoButton);
    test::mouse(win, QEvent::MouseButtonDblClick, Qt::LeftButton, {12, 23}, Qt::LeftButton);
    test::mouse(win, QEvent::MouseButtonPress, Qt::RightButton, {5, 6}, Qt::RightButton, Qt::ControlModifier);

    struct Expect {
        std::uint32_t id;
        WParam flags;
        Point at;
    };
    const Expect expected[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, {10, 20}},
        {WM_MOUSEMOVE, MK_LBUTTON, {11, 22}},
        {WM_LBUTTONUP, 0, {12, 23}},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, {12, 23}},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, {5, 6}},
    };
    std::vector<Message> mouseMsgs;
    // Other messages may arrive between the mouse events; the id range from WM_MOUSEMOVE to
    // WM_MBUTTONDBLCLK keeps the moves and the left, right and middle buttons, in the order they
    // came.
    for (auto& m : win.got)
        if (m.id >= WM_MOUSEMOVE && m.id <= WM_MBUTTONDBLCLK) mouseMsgs.push_back(m);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(mouseMsgs.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mouseMsgs[i].id, expected[i].id);
        EXPECT_EQ(mouseMsgs[i].wparam, expected[i].flags);
        EXPECT_EQ(pointFromLParam(mouseMsgs[i].lparam), expected[i].at);
    }
}

// The window system's word that the focus moved to another program and
// back reaches the windows that asked once per change, as WM_ACTIVATEAPP;
// other windows do not hear it.
TEST_F(WindowTest, WindowsThatAskHearWhenTheFocusMovesToAnotherProgramAndBack) {
    RecordingWindow child, other;
    ASSERT_TRUE(child.create(&win, Rect::fromSize(0, 0, 20, 20), ws::Child | ws::Visible));
    ASSERT_TRUE(other.create(nullptr, Rect::fromSize(300, 50, 50, 50), ws::Frameless | ws::Tool));
    hearApplicationFocus(win.handle());
    hearApplicationFocus(child.handle());
    hearApplicationFocus(win.handle());  // asking twice is hearing once
    // The focus state belongs to the whole application; it is remembered here and told again at
    // the end, so that later tests find it as it was.
    const bool was = applicationActive();
    // Emits Qt's own signal by hand, which runs the connected slots without needing another
    // program to take the focus.
    const auto tell = [](Qt::ApplicationState s) { emit qGuiApp->applicationStateChanged(s); };
    // Sets a known starting point. Without it the first step, inactive, would be no change if the
    // application had been inactive already, and the expected 0 would be missing.
    tell(Qt::ApplicationActive);
    win.got.clear();
    child.got.clear();
    other.got.clear();
    struct Step {
        Qt::ApplicationState state;
        bool active;
    };
    // Hidden after inactive is no new change for the windows.
    const Step steps[] = {{Qt::ApplicationInactive, false},
                          {Qt::ApplicationHidden, false},
                          {Qt::ApplicationActive, true},
                          {Qt::ApplicationActive, true}};
    std::vector<WParam> heard;
    for (const Step& step : steps) {
        tell(step.state);
        EXPECT_EQ(applicationActive(), step.active) << step.state;
    }
    for (const Message& m : win.only(WM_ACTIVATEAPP)) heard.push_back(m.wparam);
    // Four steps hold two changes: inactive gives 0, hidden adds nothing, the first active gives 1
    // and the second adds nothing. A doubled registration of this window would show as {0, 0, 1,
    // 1}.
    EXPECT_EQ(heard, (std::vector<WParam>{0, 1}));
    EXPECT_EQ(child.only(WM_ACTIVATEAPP).size(), 2u);
    EXPECT_TRUE(other.only(WM_ACTIVATEAPP).empty());
    tell(was ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

TEST_F(WindowTest, WheelGivesSignedDeltaAndScreenPosition) {
    // -240 is two standard wheel steps of 120 towards the user; both are expected in a single
    // message.
    test::wheel(win, {30, 40}, -240, Qt::ControlModifier);
    auto w = win.only(WM_MOUSEWHEEL);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(wheelDeltaFromWParam(w[0].wparam), -240);
    EXPECT_EQ(keyFlagsFromWParam(w[0].wparam), MK_CONTROL);
    // Unlike the button and move messages, which carry client positions, the wheel message carries
    // a screen position, so the expected point is converted first.
    EXPECT_EQ(pointFromLParam(w[0].lparam), win.clientToScreen(Point{30, 40}));
}

TEST_F(WindowTest, KeysGiveVirtualKeyCodesAndCharacters) {
    test::key(win, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    test::key(win, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    test::key(win, QEvent::KeyPress, Qt::Key_F5);
    // The keypad modifier decides the code: the same Qt key gives VK_NUMPAD0 + 5 here instead of
    // the code of the digit row, while the character is still '5'.
    test::key(win, QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    test::key(win, QEvent::KeyPress, Qt::Key_Down);

    auto downs = win.only(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[0].wparam, WParam('A'));
    EXPECT_EQ(downs[1].wparam, WParam(VK_F1 + 4));
    EXPECT_EQ(downs[2].wparam, WParam(VK_NUMPAD0 + 5));
    EXPECT_EQ(downs[3].wparam, WParam(VK_DOWN));
    auto chars = win.only(WM_CHAR);
    // Four presses but two characters: F5 and Down carry no text, so they give a key message
    // alone.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wparam, WParam('a'));
    EXPECT_EQ(chars[1].wparam, WParam('5'));
    EXPECT_TRUE(isKeyDown(VK_F1 + 4)) << "pressed, not released";
    EXPECT_FALSE(isKeyDown('A'));
    test::key(win, QEvent::KeyRelease, Qt::Key_F5);
    EXPECT_FALSE(isKeyDown(VK_F1 + 4));
    auto ups = win.only(WM_KEYUP);
    ASSERT_EQ(ups.size(), 2u);
    // Bit 31 of lparam marks a key going up, as in the Windows layout; code that reads lparam
    // tells a release from a press by it.
    EXPECT_EQ(ups[0].lparam & (LParam(1) << 31), LParam(1) << 31);
}

// Committed input-method text: one WM_IME_COMPOSITION per commit with the
// last character in wparam, the whole text readable only while it runs;
// text still being composed sends nothing; an edit that does not take the
// message still gets the text.
class ImeReadingWindow : public RecordingWindow {
public:
    std::vector<std::wstring> readInside;
    LResult handleMessage(Message& m) override {
        // The text has to be fetched here, inside the handler, because it is gone once the message
        // has been handled. A test that looked it up from the recorded message afterwards would
        // find it empty.
        if (m.id == WM_IME_COMPOSITION) readInside.push_back(imeResultString(handle()));
        return RecordingWindow::handleMessage(m);
    }
};

TEST(InputMethodTest, CommittedTextBecomesACompositionMessageReadWhileItRuns) {
    test::app();
    ImeReadingWindow target;
    ASSERT_TRUE(target.create(nullptr, Rect::fromSize(40, 50, 200, 120), ws::Frameless));
    target.show();
    test::pumpPending();
    target.got.clear();

    playInputMethodCommit(target, L"平安银行");
    playInputMethodCommit(target, L"a");
    // An event with composing text and no commit string, as an input method sends while the user
    // is still choosing characters.
    QInputMethodEvent composing(QStringLiteral("pinyin"), {});
    QCoreApplication::sendEvent(target.nativeWidget(), &composing);
    // An empty commit is no text at all and must send nothing, so the four events above and here
    // leave two messages.
    playInputMethodCommit(target, L"");

    const auto got = target.only(WM_IME_COMPOSITION);
    ASSERT_EQ(got.size(), 2u);
    // A commit of four characters gives one message; wparam has room for the last one alone, and
    // the full text comes from imeResultString.
    EXPECT_EQ(got[0].wparam, WParam(L'行'));
    EXPECT_EQ(got[0].lparam & GCS_RESULTSTR, LParam(GCS_RESULTSTR));
    EXPECT_EQ(got[1].wparam, WParam('a'));
    EXPECT_EQ(target.readInside, (std::vector<std::wstring>{L"平安银行", L"a"}));
    EXPECT_EQ(imeResultString(target.handle()), L"") << "nothing outside the message";

    // The edit has no handler for the composition message in this test, so its text can come only
    // through its own default handling.
    Edit field;
    ASSERT_TRUE(field.create(target, 7, Rect::fromSize(5, 5, 150, 22)));
    playInputMethodCommit(field, L"招商");
    EXPECT_EQ(field.text(), L"招商");
}

// The filters see each key the keyboard delivers once, before any window;
// one may swallow it, and filters may come and go while they run.
TEST_F(WindowTest, KeyFiltersSeeEachKeyOnceBeforeTheWindows) {
    std::vector<std::string> seen;
    bool swallow = false;
    const auto entry = [&seen](const char* who, const KeyStroke& k) {
        seen.push_back(std::string(who) + ":" + std::to_string(k.vk) + (k.down ? "v" : "^"));
    };
    const int first = addKeyFilter([&](const KeyStroke& k) {
        entry("first", k);
        return swallow;
    });
    int second = 0;
    second = addKeyFilter([&](const KeyStroke& k) {
        entry("second", k);
        return false;
    });
    // A window that hands each key it gets on to another window.
    RecordingWindow other;
    ASSERT_TRUE(other.create(nullptr, Rect::fromSize(0, 0, 50, 50), ws::Frameless));
    struct Forwarding : RecordingWindow {
        Window* to = nullptr;
        LResult handleMessage(Message& m) override {
            // Plays the key from within the handling of a played key, so the second delivery is
            // nested in the first. The filters have already seen this key and must not be run
            // again for it.
            if (m.id == WM_KEYDOWN && to) playKey(*to, static_cast<int>(m.wparam), true);
            return RecordingWindow::handleMessage(m);
        }
    } forwarding;
    forwarding.to = &other;
    ASSERT_TRUE(forwarding.create(nullptr, Rect::fromSize(0, 0, 50, 50), ws::Frameless));

    playKey(win, 'A', true);
    playKey(win, 'A', false);
    // 'A' is 65, "v" is down and "^" is up. Filters run in the order they were added, and both
    // finish with the press before the release begins.
    EXPECT_EQ(seen, (std::vector<std::string>{"first:65v", "second:65v", "first:65^", "second:65^"}));
    ASSERT_EQ(win.only(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(win.only(WM_KEYDOWN)[0].wparam, WParam('A'));
    ASSERT_EQ(win.only(WM_KEYUP).size(), 1u);

    seen.clear();
    playKey(forwarding, VK_F1 + 4, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"first:" + std::to_string(VK_F1 + 4) + "v",
                                              "second:" + std::to_string(VK_F1 + 4) + "v"}))
        << "the key handed on is not seen again";
    EXPECT_EQ(other.only(WM_KEYDOWN).size(), 1u);

    // Messages sent to a window are not keyboard input.
    seen.clear();
    // Skips the keyboard path and goes straight to the window procedure: the window records it,
    // the filters do not hear it. The later count of two key-down messages includes this one.
    send(win.handle(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(seen.empty());

    // Swallowed by the first filter: neither the second nor the window get it.
    swallow = true;
    playKey(win, VK_ESCAPE, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"first:" + std::to_string(VK_ESCAPE) + "v"}));
    ASSERT_EQ(win.only(WM_KEYDOWN).size(), 2u);  // 'A' and the sent Delete only
    EXPECT_EQ(win.only(WM_KEYDOWN)[1].wparam, WParam(VK_DELETE));
    swallow = false;

    // The first filter removes the second while it runs: the second is not
    // called for that key, nor later.
    seen.clear();
    // Adds and removes filters around the ones in use, to show that the rest keep their order. The
    // list goes from first, second to first, second, removing; then second, removing; then second,
    // removing, first2; and last second, first2.
    const int remover = addKeyFilter([&](const KeyStroke&) { return false; });
    removeKeyFilter(remover);
    const int removing = addKeyFilter([&](const KeyStroke&) { return false; });
    removeKeyFilter(first);
    const int first2 = addKeyFilter([&](const KeyStroke& k) {
        entry("first", k);
        // Runs for the release of 'B' as well, when the second filter is already gone, so removing
        // an id twice has to be harmless.
        removeKeyFilter(second);
        return false;
    });
    removeKeyFilter(removing);
    // Order now: second, first2; second runs before it is removed.
    playKey(win, 'B', true);
    playKey(win, 'B', false);
    // The press reaches second and then first2, which removes second; the release therefore
    // reaches first2 alone.
    EXPECT_EQ(seen, (std::vector<std::string>{"second:66v", "first:66v", "first:66^"}));
    // The filters hold references to this test's local variables, so none may stay registered
    // after it ends.
    removeKeyFilter(first2);
    seen.clear();
    playKey(win, 'C', true);
    EXPECT_TRUE(seen.empty());
}

// The filters are told whether a key goes to a field that takes typed
// text: edits, a password field among them, and editable combo boxes do; a
// window that paints itself, a read-only edit and a drop-down list do not.
TEST_F(WindowTest, KeyFiltersTellWhetherTheKeyGoesToATextField) {
    std::vector<bool> text;
    const int filter = addKeyFilter([&](const KeyStroke& k) {
        // Takes the press and ignores the release, so that one played key leaves exactly one entry
        // to compare.
        if (k.down) text.push_back(k.text);
        return false;
    });
    Edit edit, password, readOnly;
    ComboBox editable, dropDown;
    ASSERT_TRUE(edit.create(win, 1, Rect::fromSize(0, 0, 80, 20)));
    ASSERT_TRUE(password.create(win, 2, Rect::fromSize(0, 20, 80, 20), ES_PASSWORD));
    ASSERT_TRUE(readOnly.create(win, 3, Rect::fromSize(0, 40, 80, 20), ES_READONLY));
    ASSERT_TRUE(editable.create(win, 4, Rect::fromSize(0, 60, 80, 100), CBS_DROPDOWN));
    ASSERT_TRUE(dropDown.create(win, 5, Rect::fromSize(0, 80, 80, 100), CBS_DROPDOWNLIST));
    const struct {
        const char* what;
        Window* window;
        bool text;
    } cases[] = {{"a window", &win, false},          {"an edit", &edit, true},
                 {"a password field", &password, true}, {"a read-only edit", &readOnly, false},
                 {"an editable combo box", &editable, true}, {"a drop-down list", &dropDown, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        text.clear();
        playKey(*c.window, '7', true);
        playKey(*c.window, '7', false);
        EXPECT_EQ(text, std::vector<bool>{c.text});
    }
    removeKeyFilter(filter);
}

TEST_F(WindowTest, PlayedModifiersHoldUntilReleased) {
    // A letter played with a modifier held comes as the keyboard sends it:
    // with Alt as a system key and no character.
    struct Case {
        int modifier;
        std::uint32_t message;
        // Alt itself already comes as a system key, so both it and R count under WM_SYSKEYDOWN.
        // Control keeps the plain key message but gives no character; Shift changes neither the
        // message nor the fact that a character follows.
        bool character;
    } cases[] = {{VK_MENU, WM_SYSKEYDOWN, false}, {VK_CONTROL, WM_KEYDOWN, false}, {VK_SHIFT, WM_KEYDOWN, true}};
    for (const Case& c : cases) {
        win.got.clear();
        playKey(win, c.modifier, true);
        EXPECT_TRUE(isKeyDown(c.modifier)) << c.modifier;
        playKey(win, 'R', true);
        playKey(win, 'R', false);
        playKey(win, c.modifier, false);
        // The held state is shared by the following rounds: a modifier left down here would change
        // how the next letter is sent.
        EXPECT_FALSE(isKeyDown(c.modifier)) << c.modifier << " stays held";
        ASSERT_EQ(win.only(c.message).size(), 2u) << c.modifier;  // the modifier and R
        EXPECT_EQ(win.only(c.message)[1].wparam, WParam('R')) << c.modifier;
        EXPECT_EQ(!win.only(WM_CHAR).empty(), c.character) << c.modifier;
    }
    // Released, a letter is a plain key again.
    win.got.clear();
    playKey(win, 'R', true);
    EXPECT_EQ(win.only(WM_SYSKEYDOWN).size(), 0u);
    EXPECT_EQ(win.only(WM_KEYDOWN).size(), 1u);
}

TEST_F(WindowTest, SizePaintAndTimerMessages) {
    win.move(Rect::fromSize(40, 50, 300, 150));
    auto sizes = win.only(WM_SIZE);
    // A move may give more than one size message, so the last one is checked: width in the low
    // word, height in the high word.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wparam, SIZE_RESTORED);
    EXPECT_EQ(loWord(sizes.back().lparam), 300);
    EXPECT_EQ(hiWord(sizes.back().lparam), 150);

    win.got.clear();
    // Passing true paints before the call returns; the paint message is looked up right after it
    // without pumping.
    win.invalidate(Rect{10, 10, 20, 30}, true);
    auto paints = win.only(WM_PAINT);
    ASSERT_EQ(paints.size(), 1u);

    // Timer ids may be addresses of objects.
    const auto id = reinterpret_cast<std::uintptr_t>(&win);
    win.setTimer(id, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return win.only(WM_TIMER).size() >= 2; }));
    win.killTimer(id);
    EXPECT_EQ(win.only(WM_TIMER)[0].wparam, id);
    const auto seen = win.only(WM_TIMER).size();
    // A slower timer that fires twice proves that the killed one had time
    // to fire again.
    const std::uintptr_t later = 2;
    win.setTimer(later, 5);
    auto laterTicks = [&] {
        std::size_t n = 0;
        for (const auto& m : win.only(WM_TIMER)) n += m.wparam == later;
        return n;
    };
    ASSERT_TRUE(test::pumpUntil([&] { return laterTicks() >= 2; }));
    win.killTimer(later);
    // Both timers record the same message id, so the later timer's ticks are taken off the total.
    // What is left must equal the count taken when the first timer was killed.
    EXPECT_EQ(win.only(WM_TIMER).size() - laterTicks(), seen);
}

TEST_F(WindowTest, PaintCanvasIsClippedToTheInvalidArea) {
    // Asks for far more than the invalid area, so that the canvas's clip and not the rectangle
    // decides where the red ends. The fixture had shown the window before this painter was set, so
    // white is what was there.
    win.painter = [](Canvas& c) { c.fillRect(Rect{0, 0, 1000, 1000}, rgb(255, 0, 0)); };
    win.invalidate(Rect{10, 10, 20, 20}, true);
    Image shot = win.grab();
    EXPECT_EQ(shot.pixelColor(15, 15), rgb(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(25, 25), rgb(255, 255, 255)) << "outside the invalid area";
}

TEST_F(WindowTest, PostedMessagesFromAnotherThreadArriveInOrder) {
    const Handle h = win.handle();
    // The thread takes the handle by value and does not touch the window object. The negated
    // lparam shows that the sign survives the queue.
    std::thread poster([h] {
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(post(h, WM_USER + 100, static_cast<WParam>(i), -i));
    });
    // Joined before any pumping: posting must return without waiting for the UI thread, or this
    // would hang.
    poster.join();
    ASSERT_TRUE(test::pumpUntil([&] { return win.only(WM_USER + 100).size() == 200; }));
    auto got = win.only(WM_USER + 100);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(got[i].wparam, WParam(i));
        EXPECT_EQ(got[i].lparam, -i);
    }
}

TEST_F(WindowTest, DelayedTasksFromAnotherThreadRunOnTheUiThreadOnceTheirTimeHasPassed) {
    std::atomic<bool> ran{false};
    std::atomic<bool> onUiThread{false};
    // Taken before the thread starts, so the measured time includes the whole delay and the lower
    // bound of 100 ms holds however late the thread runs.
    const auto posted = std::chrono::steady_clock::now();
    std::thread poster([&] {
        Application::postTaskAfter(std::chrono::milliseconds(100), [&] {
            onUiThread = Application::isUiThread();
            // Set last: once the waiting loop sees it, onUiThread already has its answer.
            ran = true;
        });
    });
    poster.join();
    ASSERT_TRUE(test::pumpUntil([&] { return ran.load(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - posted, std::chrono::milliseconds(100));
    EXPECT_TRUE(onUiThread);
}

TEST_F(WindowTest, SendCallsAtOnceAndReturnsTheResult) {
    struct Answering : Window {
        LResult handleMessage(Message& m) override { return m.id == WM_USER + 1 ? m.wparam * 2 : defaultHandling(m); }
    } answering;
    ASSERT_TRUE(answering.create(nullptr, Rect::fromSize(0, 0, 10, 10), ws::Frameless));
    EXPECT_EQ(send(answering.handle(), WM_USER + 1, 21), 42);
    // From another thread the UI thread answers while the caller waits.
    LResult fromThread = 0;
    std::thread t([&] { sendTimeout(answering.handle(), WM_USER + 1, 5, 0, std::chrono::seconds(5), &fromThread); });
    // The pumping has to come before the join. The window answers on this thread, so joining first
    // would leave the sender waiting until its five seconds had passed. The answer is 5 * 2 = 10,
    // and the starting 0 marks that none has come yet.
    test::pumpUntil([&] { return fromThread != 0; });
    t.join();
    EXPECT_EQ(fromThread, 10);
}

TEST_F(WindowTest, GoneWindowsRefuseMessagesAndChildrenGetDestroy) {
    RecordingWindow child;
    ASSERT_TRUE(child.create(&win, Rect::fromSize(5, 5, 20, 20), ws::Child | ws::Visible));
    // Both handles are taken while the windows live, to try them after the windows are gone.
    const Handle parentHandle = win.handle(), childHandle = child.handle();
    EXPECT_NE(parentHandle, childHandle);
    EXPECT_EQ(handleProcess(childHandle), currentProcessId());
    win.destroy();
    EXPECT_FALSE(win.exists());
    EXPECT_FALSE(child.exists());
    // Destroying the parent takes the child with it, yet the child's C++ object and its recorded
    // messages remain and can still be read.
    EXPECT_EQ(child.only(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(isWindow(parentHandle));
    EXPECT_FALSE(post(parentHandle, WM_USER));
    // A send to a gone window gives 0, which a living window may also answer; post tells the two
    // apart by returning false.
    EXPECT_EQ(send(childHandle, WM_USER), 0);
}

TEST_F(WindowTest, CloseMessageDestroysByDefault) {
    const Handle h = win.handle();
    ASSERT_TRUE(post(h, WM_CLOSE));
    ASSERT_TRUE(test::pumpUntil([&] { return !isWindow(h); }));
    EXPECT_EQ(win.only(WM_DESTROY).size(), 1u);
}

TEST_F(WindowTest, FramelessHitTestFromCaptionAndBorder) {
    win.setCaptionHeight(20);
    win.setResizeBorder(4);
    struct Case {
        Point client;
        int hit;
    };
    // With a border of 4 on a 200 by 120 window, {198, 118} lies within 4 of both the right and
    // bottom edges and so hits the corner. {100, 1} lies in the border and in the 20-pixel caption
    // at once: the border wins, or the window could not be sized from its top.
    const Case cases[] = {{{100, 10}, HTCAPTION}, {{100, 60}, HTCLIENT}, {{1, 60}, HTLEFT},
                          {{198, 118}, HTBOTTOMRIGHT}, {{100, 1}, HTTOP}};
    for (const auto& c : cases) {
        EXPECT_EQ(send(win.handle(), WM_NCHITTEST, 0, pointToLParam(win.clientToScreen(c.client))), c.hit)
            << c.client.x << "," << c.client.y;
    }
}

TEST_F(WindowTest, MouseLeaveOnceWhenTrackedAndEnableChanges) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(win.nativeWidget(), &leave);
    EXPECT_TRUE(win.only(WM_MOUSELEAVE).empty()) << "not asked for";
    // A request is used up by the notice it gives, so the second of the two leave events below
    // sends nothing until the window asks again.
    win.trackMouseLeave();
    QCoreApplication::sendEvent(win.nativeWidget(), &leave);
    QCoreApplication::sendEvent(win.nativeWidget(), &leave);
    EXPECT_EQ(win.only(WM_MOUSELEAVE).size(), 1u) << "one notice per request";

    win.enable(false);
    // Disabling a disabled window is no change and sends no message; three calls therefore give
    // two.
    win.enable(false);
    EXPECT_FALSE(win.isEnabled());
    win.enable(true);
    auto enables = win.only(WM_ENABLE);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wparam, 0u);
    EXPECT_EQ(enables[1].wparam, 1u);
}

TEST_F(WindowTest, TooltipsByRectangleLaterOnTop) {
    win.setTooltip(1, Rect{0, 0, 100, 100}, L"全部");
    win.setTooltip(2, Rect{10, 10, 20, 20}, L"小块");
    // {15, 15} lies in both rectangles and the one set later answers. Once that is removed, the
    // larger one beneath shows again.
    EXPECT_EQ(win.tooltipAt({15, 15}), L"小块");
    EXPECT_EQ(win.tooltipAt({50, 50}), L"全部");
    EXPECT_EQ(win.tooltipAt({150, 50}), L"");
    win.removeTooltip(2);
    EXPECT_EQ(win.tooltipAt({15, 15}), L"全部");
}

TEST_F(WindowTest, LayeredWindowShowsItsImageWithAlpha) {
    RecordingWindow layered;
    ASSERT_TRUE(layered.create(nullptr, Rect::fromSize(0, 0, 10, 10), ws::Popup | ws::Translucent | ws::Tool | ws::Visible));
    Image content(30, 20);
    content.fill(rgb(255, 0, 0), 128);
    layered.updateLayered(content, {5, 6});
    // The window takes the image's size, 30 by 20, in place of the 10 by 10 it was created with.
    EXPECT_EQ(layered.clientRect(), (Rect{0, 0, 30, 20}));
    const Image shot = layered.grab();
    // The top byte of a pixel is its alpha; the tolerance of 2 leaves room for rounding. The
    // colour read back is full red, not red scaled by the alpha.
    EXPECT_NEAR(static_cast<int>(shot.pixel(10, 10) >> 24), 128, 2);
    EXPECT_EQ(redOf(shot.pixelColor(10, 10)), 255);
    EXPECT_EQ(layered.only(WM_PAINT).size(), 0u) << "the image is the content";
}

TEST_F(WindowTest, ChildWithoutVisibleStaysHidden) {
    RecordingWindow shown, hidden;
    ASSERT_TRUE(shown.create(&win, Rect::fromSize(0, 0, 5, 5), ws::Child | ws::Visible));
    ASSERT_TRUE(hidden.create(&win, Rect::fromSize(0, 0, 5, 5), ws::Child));
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(shown.parent(), &win);
}

TEST_F(WindowTest, ShowStatesAndScreens) {
    win.show(ShowCommand::Maximize);
    // The window system may change the state some time after the call, so the loop is pumped for
    // up to a second; the check after it decides the result.
    test::pumpUntil([&] { return win.isMaximized(); }, std::chrono::seconds(1));
    EXPECT_TRUE(win.isMaximized());
    win.show(ShowCommand::Restore);
    test::pumpUntil([&] { return !win.isMaximized(); }, std::chrono::seconds(1));
    EXPECT_FALSE(win.isMaximized());
    win.hide();
    EXPECT_FALSE(win.isVisible());
    auto screens = Window::screens();
    ASSERT_FALSE(screens.empty());
    EXPECT_FALSE(Window::workArea(screens[0].geometry.topLeft()).isEmpty());
}

TEST_F(WindowTest, ModalLoopEndsFromATimerThatKillsItself) {
    struct Ending : Window {
        LResult handleMessage(Message& m) override {
            if (m.id == WM_TIMER) {
            // The timer is removed while its own message is still being handled, and the handler
            // goes on to end the loop and run the default handling.
            killTimer(m.wparam);  // from inside its own tick
            endModalLoop(77);
        }
            return defaultHandling(m);
        }
    } dlg;
    ASSERT_TRUE(dlg.create(&win, Rect::fromSize(0, 0, 50, 50), ws::Dialog | ws::Visible));
    // Set before the loop starts, since runModalLoop does not return until something inside it
    // calls endModalLoop; the value given there becomes its result.
    dlg.setTimer(5, 1);
    EXPECT_EQ(dlg.runModalLoop(), 77);
    // The parent must be usable again once the loop has ended.
    EXPECT_TRUE(win.isEnabled());
}

// A window painting one colour all over.
class SolidWindow : public Window {
public:
    explicit SolidWindow(Color c) : colour(c) {}
    LResult handleMessage(Message& m) override {
        if (m.id == WM_PAINT) {
            // There may be no canvas to paint on; the paint is counted all the same, so the
            // counter tells that the message came, not that pixels were written.
            if (Canvas* c = paintCanvas()) c->fillRect(clientRect(), colour);
            ++paints;
            return 0;
        }
        return Window::handleMessage(m);
    }
    Color colour;
    int paints = 0;
};

// Windows' pictures reach the screen and a grab each at its own place: a
// child inside its parent, the parent around it. What of the parent lies
// under the child is painted once the child goes, whether the parent keeps
// a back buffer or paints in place.
TEST(WindowPaintTest, PicturesShowAtTheirPlacesOnScreenAndInGrabs) {
    test::app();
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "painting in place" : "with a back buffer");
        SolidWindow parent(rgb(200, 40, 40)), child(rgb(20, 160, 220));
        parent.paintInPlace(inPlace);
        // At the screen's far corner, away from where other tests' windows sit.
        const Rect all = screen::virtualScreen();
        // Leaves 10 pixels free at the right and the bottom: the frame starts 130 from the right
        // edge and is 120 wide, and starts 100 from the bottom and is 90 high.
        const Rect frame = Rect::fromSize(all.right - 130, all.bottom - 100, 120, 90);
        ASSERT_TRUE(parent.create(nullptr, frame, ws::Frameless | ws::Visible));
        ASSERT_TRUE(child.create(&parent, Rect::fromSize(30, 20, 50, 40), ws::Child | ws::Visible));
        ASSERT_TRUE(test::pumpUntil([&] { return parent.paints > 0 && child.paints > 0; }));
        // The pixel check below reads this by reference, so clearing it later makes the same check
        // expect the parent's colour across the child's place as well.
        bool childShows = true;
        auto wrongPixels = [&](const Image& picture) {
            int wrong = 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    // The child sits at (30, 20) and is 50 by 40, so it covers x from 30 to 79 and
                    // y from 20 to 59 of the picture.
                    const bool inChild = childShows && x >= 30 && x < 80 && y >= 20 && y < 60;
                    if (picture.pixelColor(x, y) != (inChild ? child.colour : parent.colour)) ++wrong;
                }
            return wrong;
        };
        EXPECT_EQ(wrongPixels(parent.grab()), 0) << "the window's grab";
        Image onScreen = screen::grab(frame);
        ASSERT_FALSE(onScreen.isNull());
        EXPECT_EQ(wrongPixels(onScreen), 0) << "the screen";

        child.show(ShowCommand::Hide);
        childShows = false;
        // The screen may lag behind the hiding, so it is grabbed again until no pixel is wrong;
        // the window's own grab is checked after that.
        EXPECT_TRUE(test::pumpUntil([&] { return wrongPixels(screen::grab(frame)) == 0; })) << "the screen, child gone";
        EXPECT_EQ(wrongPixels(parent.grab()), 0) << "the window's grab, child gone";

        // Drawing outside paint lands on the picture as shown.
        {
            // The inner block ends the canvas before the grab reads the picture.
            Canvas c = parent.canvas();
            c.fillRect(Rect{0, 0, 10, 10}, child.colour);
        }
        const Image drawn = parent.grab();
        EXPECT_EQ(drawn.pixelColor(5, 5), child.colour);
        // This point lay under the child before it was hidden, and it must keep the parent's
        // colour while the corner is drawn on.
        EXPECT_EQ(drawn.pixelColor(50, 40), parent.colour);
    }
}

}  // namespace
}  // namespace plat
