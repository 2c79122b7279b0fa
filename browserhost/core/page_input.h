#pragma once
// What the main page's input does besides reaching the page: which key,
// focus and button messages of the page the parent program also gets, and
// which the page never sees.
//
// Threads: any; no state.

#include <cstdint>

#include "panelmanager/panel_codes.h"

namespace browserhost {

// The switches the decision reads.
struct PageInputState {
    int pageMode = 0;
    bool keyboardFlag = false;  // on: keys are not forwarded
    bool focusFlag = false;     // on: focus is not reported
    bool forwardKeys = true;    // off while an editable element has the focus
};

struct PageInputAction {
    enum class ToParent {
        None,
        PostSame,        // post the same message and parameters
        PostFocus,       // post QV_3WSETFOCUS with the same parameters
        SendLButton,     // send UM_LBUTTONDOWN (button point in parent coordinates); 2 swallows
        PostDoubleClick  // post UM_LBUTTONDBLCLK (point in parent coordinates)
    };
    ToParent toParent = ToParent::None;
    bool swallow = false;  // the page does not get the message
};

// `ctrlDown` and `altDown`: the modifier state at the message.
PageInputAction decidePageInput(std::uint32_t message, std::uint64_t wparam, bool ctrlDown, bool altDown,
                                const PageInputState& state);

}  // namespace browserhost
