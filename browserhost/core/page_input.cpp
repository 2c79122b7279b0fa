/*
 * Decides from one window message, the modifier keys and the state switches what the parent
 * program gets and whether the page loses the message. It carries out nothing itself: the caller
 * has to act on the returned PageInputAction, whose default means that the page gets the message
 * and the parent nothing.
 */
#include "core/page_input.h"

#include "ui/message_ids.h"

namespace browserhost {

namespace {
constexpr std::uint64_t kVkEscape = 27;
constexpr std::uint64_t kVkF10 = 121;
constexpr std::uint64_t kVkF11 = 122;
}  // namespace

PageInputAction decidePageInput(std::uint32_t message, std::uint64_t wparam, bool ctrlDown, bool altDown,
                                const PageInputState& state) {
    using ToParent = PageInputAction::ToParent;
    PageInputAction action;
    const std::uint64_t key = wparam & 0xFF;
    switch (message) {
        case plat::WM_SETFOCUS:
            if (!state.focusFlag) action.toParent = ToParent::PostFocus;
            break;
        case plat::WM_KEYDOWN:
        case plat::WM_KEYUP:
            // F10 is a system key: without Alt it still never reaches pages.
            if (message == plat::WM_KEYDOWN && key == kVkF10) {
                // Leaves before the forwarding test, so the parent does not get this key press
                // either; the key's release takes the normal path below.
                action.swallow = true;
                break;
            }
            if (!state.keyboardFlag && state.pageMode != 2 && state.pageMode != 4 && state.forwardKeys)
                action.toParent = ToParent::PostSame;
            break;
        case plat::WM_SYSKEYDOWN:
            // 0x7A is 122, the value of kVkF11, so Alt+F11 is posted to the parent here; without
            // altDown it is only swallowed below.
            if (altDown && (key == 0x5A || key == 0x7A)) {
                action.toParent = ToParent::PostSame;
                action.swallow = true;
            } else if ((ctrlDown && altDown && key == kVkEscape) || key == kVkF10 || key == kVkF11) {
                action.swallow = true;
            }
            break;
        case plat::WM_LBUTTONDOWN:
        case plat::WM_LBUTTONUP:
            if (state.pageMode == 2) action.toParent = ToParent::SendLButton;
            break;
        case plat::WM_LBUTTONDBLCLK: action.toParent = ToParent::PostDoubleClick; break;
        case plat::WM_RBUTTONDOWN:
        case plat::WM_RBUTTONUP: action.swallow = state.pageMode != 4; break;
        default: break;
    }
    return action;
}

}  // namespace browserhost
