/*
 * Checks the decision made for each keyboard, focus and mouse message: what the parent window is
 * told, and whether the page is kept from seeing it. The two answers are independent, so a key may
 * go to both, to one or to neither. The decision depends on the message, the modifier keys and a
 * small state made of mode, focus and switches.
 */
#include "core/page_input.h"

#include <gtest/gtest.h>

#include "ui/message_ids.h"

namespace {

using namespace browserhost;
using ToParent = PageInputAction::ToParent;

TEST(PageInput, WhatTheParentGetsAndWhatThePageNeverSees) {
    // The default state: mode 0 with key forwarding on. The other states differ from it in one
    // field each, so a changed result points at that field.
    const PageInputState mode0{};
    PageInputState typing = mode0;
    // Stands for focus in a text field: plain keys stay with the page, but Alt+Z still goes to the
    // parent.
    typing.forwardKeys = false;
    PageInputState keysOff = mode0;
    // True switches forwarding off, as does focusFlag below for focus reports.
    keysOff.keyboardFlag = true;
    PageInputState focusOff = mode0;
    focusOff.focusFlag = true;
    // The first field is the mode: the rows use 2 for IM and 4 for a room.
    const PageInputState mode2{2};
    // In a room a right press reaches the page, while modes 0 and 2 swallow it.
    const PageInputState mode4{4};
    struct Case {
        const char* what;
        std::uint32_t message;
        std::uint64_t key;
        bool ctrl, alt;
        PageInputState state;
        ToParent toParent;
        bool swallow;
    } const cases[] = {
        {"key on a link", plat::WM_KEYDOWN, 'A', false, false, mode0, ToParent::PostSame, false},
        {"key release on a link", plat::WM_KEYUP, 'A', false, false, mode0, ToParent::PostSame, false},
        {"key in a text field", plat::WM_KEYDOWN, 'A', false, false, typing, ToParent::None, false},
        {"keys switched off", plat::WM_KEYDOWN, 'A', false, false, keysOff, ToParent::None, false},
        {"key in IM mode", plat::WM_KEYDOWN, 'A', false, false, mode2, ToParent::None, false},
        {"key in a room", plat::WM_KEYDOWN, 'A', false, false, mode4, ToParent::None, false},
        {"Alt+Z", plat::WM_SYSKEYDOWN, 'Z', false, true, mode0, ToParent::PostSame, true},
        {"Alt+z in a text field", plat::WM_SYSKEYDOWN, 'z', false, true, typing, ToParent::PostSame, true},
        {"Alt+X", plat::WM_SYSKEYDOWN, 'X', false, true, mode0, ToParent::None, false},
        {"Ctrl+Alt+Esc", plat::WM_SYSKEYDOWN, 27, true, true, mode0, ToParent::None, true},
        {"F10", plat::WM_KEYDOWN, 121, false, false, mode0, ToParent::None, true},
        // F11 has the key code of a lower-case z.
        {"Alt+F11", plat::WM_SYSKEYDOWN, 122, false, true, mode0, ToParent::PostSame, true},
        {"F10 as a system key", plat::WM_SYSKEYDOWN, 121, false, false, mode0, ToParent::None, true},
        {"focus", plat::WM_SETFOCUS, 0, false, false, mode0, ToParent::PostFocus, false},
        {"focus switched off", plat::WM_SETFOCUS, 0, false, false, focusOff, ToParent::None, false},
        {"press in IM mode", plat::WM_LBUTTONDOWN, 1, false, false, mode2, ToParent::SendLButton, false},
        {"release in IM mode", plat::WM_LBUTTONUP, 0, false, false, mode2, ToParent::SendLButton, false},
        {"press in mode 0", plat::WM_LBUTTONDOWN, 1, false, false, mode0, ToParent::None, false},
        {"double click", plat::WM_LBUTTONDBLCLK, 1, false, false, mode0, ToParent::PostDoubleClick, false},
        {"right press", plat::WM_RBUTTONDOWN, 2, false, false, mode0, ToParent::None, true},
        {"right release in IM mode", plat::WM_RBUTTONUP, 0, false, false, mode2, ToParent::None, true},
        {"right press in a room", plat::WM_RBUTTONDOWN, 2, false, false, mode4, ToParent::None, false},
    };
    for (const Case& c : cases) {
        const PageInputAction a = decidePageInput(c.message, c.key, c.ctrl, c.alt, c.state);
        // Both answers are checked for each row, because Alt+Z is posted and swallowed while F10
        // is swallowed and posted nowhere.
        EXPECT_EQ(a.toParent, c.toParent) << c.what;
        EXPECT_EQ(a.swallow, c.swallow) << c.what;
    }
}

}  // namespace
