// The hands on a desktop (an X server with its window manager): typed
// text reaches the field that has the keyboard, capitals with Shift and
// nothing of a Ctrl that was let go; a click lands on the window the
// server shows at the point and lets the window manager activate it; a
// double click is one, two clicks at one place are two; the first key
// after a window closed reaches the window the focus went back to.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "input_play/system_input.h"
#include "test_app.h"
#include "ui/controls/edit.h"
#include "ui/message_ids.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

class SystemInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::app();
        ASSERT_TRUE(systemInput::throughDesktop()) << "not on a desktop";
    }
    // A window of the desktop with a field, clicked into as the user does.
    static void open(test::RecordingWindow& w, Edit& field, const Rect& r) {
        ASSERT_TRUE(w.create(nullptr, r, ws::Frameless | ws::Visible, L"窗口"));
        ASSERT_TRUE(field.create(w, 1, Rect::fromSize(20, 20, 200, 24)));
        systemInput::click(field, field.clientRect().center());
        ASSERT_TRUE(systemInput::waitUntilFocused(field)) << "the clicked field has not the keyboard";
    }
    static std::size_t count(const test::RecordingWindow& w, std::uint32_t id) { return w.only(id).size(); }
};

TEST_F(SystemInputTest, TypedTextReachesTheFocusedFieldWithCapitalsAndNoModifierLeftHeld) {
    test::RecordingWindow w;
    Edit first, second;
    ASSERT_NO_FATAL_FAILURE(open(w, first, Rect::fromSize(100, 100, 400, 200)));
    ASSERT_TRUE(second.create(w, 2, Rect::fromSize(20, 80, 200, 24)));
    systemInput::typeText(first, L"aB3");
    EXPECT_EQ(first.text(), L"aB3");
    // Ctrl+A takes the whole text; once Ctrl is let go, letters type again.
    systemInput::pressKey(first, 'A', true);
    systemInput::typeText(first, L"xy");
    EXPECT_EQ(first.text(), L"xy");
    systemInput::click(second, second.clientRect().center());
    ASSERT_TRUE(systemInput::waitUntilFocused(second));
    systemInput::typeText(second, L"9Z");
    EXPECT_EQ(second.text(), L"9Z");
    EXPECT_EQ(first.text(), L"xy");
}

TEST_F(SystemInputTest, AClickLandsOnTheWindowShownThereAndTheKeysFollowTheWindowActivated) {
    test::RecordingWindow under, over;
    Edit underField, overField;
    ASSERT_NO_FATAL_FAILURE(open(under, underField, Rect::fromSize(100, 100, 400, 300)));
    ASSERT_NO_FATAL_FAILURE(open(over, overField, Rect::fromSize(300, 200, 400, 300)));
    // A point of the lower window that the upper one covers: the upper one
    // takes the click.
    const Point covered{350, 250};
    under.got.clear();
    over.got.clear();
    systemInput::click(under, covered);
    EXPECT_EQ(count(under, WM_LBUTTONDOWN), 0u) << "a covered window took a click";
    EXPECT_EQ(count(over, WM_LBUTTONDOWN), 1u);
    // A point it shows: the click reaches it, the window manager activates
    // it, and the keys go there.
    systemInput::click(underField, underField.clientRect().center());
    ASSERT_TRUE(systemInput::waitUntilActive(under)) << "the clicked window was not activated";
    systemInput::typeText(underField, L"k");
    EXPECT_EQ(underField.text(), L"k");
    EXPECT_EQ(overField.text(), L"");
    // Once the upper window goes, the point shows the lower one.
    over.hide();
    ASSERT_TRUE(systemInput::waitUntilShownAt(under, covered));
    systemInput::click(under, covered);
    EXPECT_EQ(count(under, WM_LBUTTONDOWN), 1u);
}

TEST_F(SystemInputTest, ADoubleClickIsOneAndTwoClicksAtOnePlaceAreTwo) {
    test::RecordingWindow w;
    ASSERT_TRUE(w.create(nullptr, Rect::fromSize(100, 100, 300, 200), ws::Frameless | ws::Visible, L"窗口"));
    const Point at{150, 100};
    systemInput::click(w, at);
    ASSERT_TRUE(systemInput::waitUntilActive(w));
    w.got.clear();
    systemInput::doubleClick(w, at);
    EXPECT_EQ(count(w, WM_LBUTTONDBLCLK), 1u);
    w.got.clear();
    systemInput::click(w, at);
    systemInput::click(w, at);
    EXPECT_EQ(count(w, WM_LBUTTONDOWN), 2u);
    EXPECT_EQ(count(w, WM_LBUTTONDBLCLK), 0u) << "two separate clicks made a double click";
}

TEST_F(SystemInputTest, TheFirstKeyAfterAWindowClosedReachesTheWindowTheFocusWentBackTo) {
    test::RecordingWindow owner, box;
    Edit ownerField, boxField;
    ASSERT_NO_FATAL_FAILURE(open(owner, ownerField, Rect::fromSize(100, 100, 500, 300)));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (!box.exists()) {
            ASSERT_NO_FATAL_FAILURE(open(box, boxField, Rect::fromSize(200, 150, 300, 150)));
        } else {
            box.show();
            systemInput::click(boxField, boxField.clientRect().center());
            ASSERT_TRUE(systemInput::waitUntilFocused(boxField));
        }
        systemInput::typeText(boxField, L"b");
        box.hide();
        const std::wstring before = ownerField.text();
        systemInput::typeText(ownerField, L"7");
        EXPECT_EQ(ownerField.text(), before + L"7") << "the key after the box closed went elsewhere";
    }
}

}  // namespace
}  // namespace plat
