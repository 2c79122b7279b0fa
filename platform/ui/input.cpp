#include "input.h"

#include <set>

#include <QGuiApplication>

#include "key_filter_internal.h"
#include "message_ids.h"

namespace plat {
namespace detail {

std::set<int>& keysDown() {
    static std::set<int> keys;
    return keys;
}

// Shift, Ctrl and Alt as keys played (key_filter.h) left them: `held` the
// ones down, `played` every one played since the keyboard's last own key.
// The window system's modifier state follows played presses but not their
// releases, so a played modifier's state is taken from here.
PlayedModifiers& playedModifiers() {
    static PlayedModifiers modifiers;
    return modifiers;
}

void forgetPlayedModifiers() { playedModifiers() = {}; }

void noteKey(int vk, bool down) {
    if (vk == 0) return;
    if (down)
        keysDown().insert(vk);
    else
        keysDown().erase(vk);
}

}  // namespace detail

bool isKeyDown(int vk) {
    const detail::PlayedModifiers& played = detail::playedModifiers();
    const Qt::KeyboardModifiers mods =
        (QGuiApplication::queryKeyboardModifiers() & ~Qt::KeyboardModifiers(played.played)) |
        Qt::KeyboardModifiers(played.held);
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    switch (vk) {
        case VK_SHIFT: return mods & Qt::ShiftModifier;
        case VK_CONTROL: return mods & Qt::ControlModifier;
        case VK_MENU: return mods & Qt::AltModifier;
        case VK_LBUTTON: return buttons & Qt::LeftButton;
        case VK_RBUTTON: return buttons & Qt::RightButton;
        case VK_MBUTTON: return buttons & Qt::MiddleButton;
        default: return detail::keysDown().count(vk) > 0;
    }
}

}  // namespace plat
