#include "hot_keys.h"

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <xcb/xcb.h>

#include "internal.h"
#include "message.h"
#include "message_ids.h"
#include "window.h"

namespace plat {
namespace {

// The modifiers that tell one key of the desktop from another; Caps Lock
// and Num Lock do not.
constexpr std::uint16_t kCounted = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct HotKey {
    std::uint32_t modifiers = 0;  // MOD_*
    int vk = 0;
    std::uint16_t xMods = 0;
    std::vector<xcb_keycode_t> codes;
};

std::map<std::pair<Handle, int>, HotKey>& hotKeys() {
    static std::map<std::pair<Handle, int>, HotKey> keys;
    return keys;
}

std::uint32_t keysymOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<std::uint32_t>('a' + (vk - 'A'));
    if (vk >= '0' && vk <= '9') return static_cast<std::uint32_t>(vk);
    if (vk >= VK_F1 && vk < VK_F1 + 24) return 0xFFBEu + static_cast<std::uint32_t>(vk - VK_F1);  // XK_F1
    return 0;
}

// The key codes that give the key symbol, shifted or not, in the keyboard's
// first group.
std::vector<xcb_keycode_t> keycodesOf(xcb_connection_t* c, std::uint32_t keysym) {
    std::vector<xcb_keycode_t> codes;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (!reply) return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    const int shown = xcb_get_keyboard_mapping_keysyms_length(reply);
    const std::uint32_t upper = keysym >= 'a' && keysym <= 'z' ? keysym - 'a' + 'A' : keysym;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < per && j < 2 && i * per + j < shown; ++j)
            if (syms[i * per + j] == keysym || syms[i * per + j] == upper) {
                codes.push_back(static_cast<xcb_keycode_t>(first + i));
                break;
            }
    free(reply);
    return codes;
}

std::uint16_t xModifiers(std::uint32_t modifiers) {
    std::uint16_t m = 0;
    if (modifiers & MOD_ALT) m |= XCB_MOD_MASK_1;
    if (modifiers & MOD_CONTROL) m |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT) m |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_WIN) m |= XCB_MOD_MASK_4;
    return m;
}

// Grabs (or lets go of) the key on every root window; false when any grab
// was refused (another program holds the key).
bool grabKey(xcb_connection_t* c, const HotKey& key, bool on) {
    bool ok = true;
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s)) {
        for (xcb_keycode_t code : key.codes)
            for (std::uint16_t lock : kLocks) {
                const std::uint16_t mods = key.xMods | lock;
                if (!on) {
                    xcb_ungrab_key(c, code, s.data->root, mods);
                    continue;
                }
                // The key goes to the grab and to no window, this program's
                // included: a press toggles once.
                xcb_generic_error_t* error = xcb_request_check(
                    c, xcb_grab_key_checked(c, 0, s.data->root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                if (error) {
                    ok = false;
                    free(error);
                }
            }
    }
    xcb_flush(c);
    return ok;
}

// Sees the presses of the grabbed keys among the window system's events.
// They come to the root window, which Qt hands to no widget; Qt still
// reads their time, which the window shown for the key needs to take the
// focus.
class HotKeyFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7F) != XCB_KEY_PRESS) return false;
        const auto* k = static_cast<const xcb_key_press_event_t*>(message);
        if (k->event != k->root) return false;
        const std::uint16_t mods = k->state & kCounted;
        for (const auto& [owner, key] : hotKeys()) {
            if (key.xMods != mods) continue;
            for (xcb_keycode_t code : key.codes)
                if (code == k->detail)
                    post(owner.first, WM_HOTKEY, static_cast<WParam>(owner.second),
                         makeLParam(static_cast<std::uint16_t>(key.modifiers), static_cast<std::uint16_t>(key.vk)));
        }
        return false;
    }
};

HotKeyFilter*& filter() {
    static HotKeyFilter* f = nullptr;
    return f;
}

void filterNeeded() {
    QCoreApplication* app = QCoreApplication::instance();
    if (hotKeys().empty()) {
        if (filter() && app) app->removeNativeEventFilter(filter());
        delete filter();
        filter() = nullptr;
    } else if (!filter() && app) {
        filter() = new HotKeyFilter;
        app->installNativeEventFilter(filter());
    }
}

}  // namespace

bool registerHotKey(Handle window, int id, std::uint32_t modifiers, int vk) {
    if (!Window::fromHandle(window)) return false;
    xcb_connection_t* c = detail::x11Connection();
    const std::uint32_t keysym = keysymOf(vk);
    if (!c || keysym == 0) return false;
    unregisterHotKey(window, id);
    HotKey key{modifiers, vk, xModifiers(modifiers), keycodesOf(c, keysym)};
    if (key.codes.empty()) return false;
    if (!grabKey(c, key, true)) {
        grabKey(c, key, false);
        return false;
    }
    hotKeys()[{window, id}] = std::move(key);
    filterNeeded();
    return true;
}

bool unregisterHotKey(Handle window, int id) {
    const auto it = hotKeys().find({window, id});
    if (it == hotKeys().end()) return false;
    // Another registration of the same key keeps the grab.
    bool shared = false;
    for (const auto& [owner, key] : hotKeys())
        if (owner != it->first && key.xMods == it->second.xMods && key.codes == it->second.codes) shared = true;
    if (xcb_connection_t* c = detail::x11Connection(); c && !shared) grabKey(c, it->second, false);
    hotKeys().erase(it);
    filterNeeded();
    return true;
}

namespace detail {

void dropHotKeys(Handle window) {
    std::vector<int> ids;
    for (const auto& [owner, key] : hotKeys())
        if (owner.first == window) ids.push_back(owner.second);
    for (int id : ids) unregisterHotKey(window, id);
}

}  // namespace detail
}  // namespace plat
