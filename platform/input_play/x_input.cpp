#include "x_input.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "pump_until.h"

namespace plat::systemInput::x11 {
namespace {

using namespace std::chrono_literals;

// How long a stroke may take to reach the program on a loaded machine.
constexpr auto kDeliveryAllowance = 20s;
// The XInput 2 event of a pressed button (Qt takes the mouse through it).
constexpr std::uint16_t kXiButtonPress = 4;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// An XInput 2 device event of the master pointer, which the program takes
// (it also hears the same event of the device under it, which a window
// manager's grab on the master does not hold back). A device event
// names its device at byte 10 and the device it came from at byte 56 (xcb
// puts the full sequence number after the first 32 bytes); a master's
// event comes from another.
bool fromMasterDevice(const xcb_ge_generic_event_t* ge) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(ge);
    std::uint16_t device = 0, source = 0;
    std::memcpy(&device, bytes + 10, sizeof device);
    std::memcpy(&source, bytes + 56, sizeof source);
    return device != source;
}

// What of the server's events the program has handled: the presses that
// reached it, and the last of the marks sent after a stroke.
class Watcher : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_BUTTON_PRESS:
                ++presses;
                return false;
            case XCB_GE_GENERIC: {
                const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
                if (ge->extension == xiOpcode && ge->event_type == kXiButtonPress && fromMasterDevice(ge)) ++presses;
                return false;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (mark == XCB_ATOM_NONE || m->type != mark) return false;
                // Marks come in the order they were sent; while one is
                // awaited, a stroke made meanwhile (by a timer's hand)
                // may send and await later ones.
                seen = std::max(seen, m->data.data32[0]);
                return true;  // the program never sees the marks
            }
            default:
                return false;
        }
    }

    std::uint64_t presses = 0;
    std::uint32_t seen = 0;
    xcb_atom_t mark = XCB_ATOM_NONE;
    std::uint8_t xiOpcode = 0;
};

// A connection of the hands' own to the server, and the keyboard's map.
struct Server {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_keycode_t firstKeycode = 0;
    int symsPerCode = 0;
    std::vector<xcb_keysym_t> syms;
    Watcher watcher;
    QCoreApplication* watchedApp = nullptr;
    std::uint32_t lastMark = 0;
    // Modifiers pressed as keys of their own, and those held only around
    // one stroke.
    Qt::KeyboardModifiers held;
    Qt::KeyboardModifiers around;
    // The last press, so that two separate clicks at one place are not
    // taken for a double click.
    QElapsedTimer lastPress;
    QPoint lastPressAt;
    int lastButton = 0;
    QPoint pointer{-1, -1};
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "input through the X server: %s\n", what);
    std::abort();
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto reply = own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Server& server() {
    static Server* made = [] {
        auto* s = new Server;
        s->c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(s->c)) fail("cannot connect to the display");
        const xcb_setup_t* setup = xcb_get_setup(s->c);
        s->root = xcb_setup_roots_iterator(setup).data->root;
        auto test = own(xcb_test_get_version_reply(s->c, xcb_test_get_version(s->c, 2, 2), nullptr));
        if (!test) fail("the server has no XTEST extension");
        s->firstKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto map = own(xcb_get_keyboard_mapping_reply(
            s->c, xcb_get_keyboard_mapping(s->c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
        if (!map) fail("the keyboard's map cannot be read");
        s->symsPerCode = map->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        s->syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
        s->watcher.mark = internAtom(s->c, "_TALVOR_INPUT_SETTLED");
        const char xi[] = "XInputExtension";
        auto ext = own(xcb_query_extension_reply(s->c, xcb_query_extension(s->c, sizeof xi - 1, xi), nullptr));
        if (ext && ext->present) s->watcher.xiOpcode = ext->major_opcode;
        return s;
    }();
    // A test binary may make its application more than once.
    if (made->watchedApp != QCoreApplication::instance()) {
        made->watchedApp = QCoreApplication::instance();
        if (made->watchedApp) made->watchedApp->installNativeEventFilter(&made->watcher);
    }
    return *made;
}

// The events the server's replies to the hands' connection left behind
// (errors of requests about windows gone meanwhile) are of no interest.
void dropEvents(Server& s) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(s.c)) std::free(e);
}

void fake(Server& s, std::uint8_t type, std::uint8_t detail, QPoint at = {}) {
    const xcb_window_t root = type == XCB_MOTION_NOTIFY ? s.root : xcb_window_t{XCB_WINDOW_NONE};
    xcb_test_fake_input(s.c, type, detail, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(at.x()),
                        static_cast<std::int16_t>(at.y()), 0);
}

// A keycode that types `sym`, and whether Shift must be held for it.
bool keycodeOf(const Server& s, xcb_keysym_t sym, xcb_keycode_t& code, bool& shift) {
    for (int column = 0; column < std::min(2, s.symsPerCode); ++column) {
        for (std::size_t at = static_cast<std::size_t>(column); at < s.syms.size();
             at += static_cast<std::size_t>(s.symsPerCode)) {
            if (s.syms[at] != sym) continue;
            code = static_cast<xcb_keycode_t>(s.firstKeycode + at / static_cast<std::size_t>(s.symsPerCode));
            shift = column == 1;
            return true;
        }
    }
    return false;
}

struct ModifierKey {
    Qt::KeyboardModifier modifier;
    int qtKey;
    xcb_keysym_t sym;
};
constexpr ModifierKey kModifierKeys[] = {{Qt::ShiftModifier, Qt::Key_Shift, XK_Shift_L},
                                         {Qt::ControlModifier, Qt::Key_Control, XK_Control_L},
                                         {Qt::AltModifier, Qt::Key_Alt, XK_Alt_L},
                                         {Qt::MetaModifier, Qt::Key_Meta, XK_Super_L}};
constexpr Qt::KeyboardModifiers kKeyModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

void modifierKey(Server& s, const ModifierKey& m, bool down) {
    xcb_keycode_t code = 0;
    bool shift = false;
    if (keycodeOf(s, m.sym, code, shift)) fake(s, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code);
}

// Holds exactly `wanted` of the modifiers (besides those held as keys of
// their own) for the next stroke.
void holdAround(Server& s, Qt::KeyboardModifiers wanted) {
    wanted &= kKeyModifiers;
    for (const ModifierKey& m : kModifierKeys) {
        if (s.held & m.modifier) continue;
        const bool want = wanted & m.modifier, has = s.around & m.modifier;
        if (want == has) continue;
        modifierKey(s, m, want);
        s.around.setFlag(m.modifier, want);
    }
}

// Every one of our windows, by the server's name for it.
std::unordered_map<xcb_window_t, QWindow*> ownWindows() {
    std::unordered_map<xcb_window_t, QWindow*> windows;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->type() != Qt::ForeignWindow) windows.emplace(static_cast<xcb_window_t>(w->winId()), w);
    return windows;
}

// The top-level window of ours under a point of the screen, as the server
// stacks the windows (another program's window may cover ours).
QWindow* ownWindowAt(Server& s, QPoint global) {
    const auto windows = ownWindows();
    QWindow* found = nullptr;
    xcb_window_t under = s.root;
    for (int depth = 0; depth < 32; ++depth) {
        auto reply = own(xcb_translate_coordinates_reply(
            s.c,
            xcb_translate_coordinates(s.c, s.root, under, static_cast<std::int16_t>(global.x()),
                                      static_cast<std::int16_t>(global.y())),
            nullptr));
        if (!reply || reply->child == XCB_WINDOW_NONE) break;
        under = reply->child;
        if (auto it = windows.find(under); it != windows.end()) found = it->second;
    }
    while (found && found->parent()) found = found->parent();
    return found;
}

// The window that has the keyboard's focus on the server.
xcb_window_t serverFocus(Server& s) {
    auto reply = own(xcb_get_input_focus_reply(s.c, xcb_get_input_focus(s.c), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

// The server has put the keyboard's focus on a shown window of this
// program other than `gone`: the focus has settled there (the program may
// still name the gone one its focus window for a while, or for good). The
// window manager's own window, which holds the focus between two
// windows, is no place to settle.
bool focusSettledAwayFrom(Server& s, xcb_window_t gone) {
    const xcb_window_t focus = serverFocus(s);
    if (focus == gone) return false;
    const auto windows = ownWindows();
    const auto it = windows.find(focus);
    return it != windows.end() && it->second->isVisible();
}

// A window the desktop activates when it is clicked.
bool takesFocusOnClick(const QWindow& w) {
    const Qt::WindowType type = w.type();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
    if (w.flags() & (Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)) return false;
    QWindow* modal = QGuiApplication::modalWindow();
    return modal == nullptr || modal == &w;
}

// Two presses of one button at one place within the double-click time make
// a double click: a separate click waits until that time has passed, as a
// hand that clicks twice does.
void paceSeparatePress(Server& s, int button, QPoint at) {
    if (!s.lastPress.isValid() || button != s.lastButton) return;
    const auto* hints = QGuiApplication::styleHints();
    const int near = hints->mouseDoubleClickDistance();
    if ((at - s.lastPressAt).manhattanLength() > 2 * near) return;
    const qint64 wait = hints->mouseDoubleClickInterval() + 50 - s.lastPress.elapsed();
    if (wait > 0) pumpUntil([&] { return s.lastPress.elapsed() > hints->mouseDoubleClickInterval() + 50; },
                            std::chrono::milliseconds(wait + 1000));
}

int xButton(Qt::MouseButton b) { return b == Qt::RightButton ? 3 : b == Qt::MiddleButton ? 2 : 1; }

// Presses `count` times (each let go at once when `release`), then waits
// until presses that come to one of our windows have reached the program
// and the window manager has activated the window clicked.
void press(Server& s, int button, int count, bool release) {
    QWindow* target = QApplication::activePopupWidget() ? nullptr : ownWindowAt(s, s.pointer);
    const bool ours = target != nullptr || QApplication::activePopupWidget() != nullptr;
    QWindow* focusedBefore = QGuiApplication::focusWindow();
    const bool activates = target && target != focusedBefore && target->isVisible() && takesFocusOnClick(*target) &&
                           serverFocus(s) != static_cast<xcb_window_t>(target->winId());
    const std::uint64_t before = s.watcher.presses;
    for (int i = 0; i < count; ++i) {
        fake(s, XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button));
        if (release) fake(s, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
    }
    xcb_flush(s.c);
    s.lastPress.start();
    s.lastPressAt = s.pointer;
    s.lastButton = button;
    if (ours && !pumpUntil([&] { return s.watcher.presses >= before + static_cast<std::uint64_t>(count); },
                           kDeliveryAllowance))
        std::fprintf(stderr, "input through the X server: a press never reached the window under the pointer\n");
    settle();
    // The window manager activates the window clicked; the program learns
    // it after the press (it may also give the focus to a window the
    // clicked one holds, or keep it where it is).
    if (activates) pumpUntil([&] { return QGuiApplication::focusWindow() != focusedBefore; }, 5s);
}

// Before a key goes down: the keyboard goes where the desktop has put the
// focus once it has settled, as a user sees it before typing. When the
// window that had the focus has gone, the window manager gives the focus
// to another (its owner, most often) a while after; when a modal window
// is up, to that window once it is shown.
void awaitSettledFocus() {
    if (QApplication::activePopupWidget()) return;
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused && !focused->isVisible()) {
        const auto gone = static_cast<xcb_window_t>(focused->winId());
        Server& s = server();
        // The program names no focus window at first: the window manager
        // holds the keyboard itself before it hands it on.
        pumpUntil(
            [&] {
                const QWindow* now = QGuiApplication::focusWindow();
                return (now && now != focused && now->isVisible()) || focusSettledAwayFrom(s, gone);
            },
            5s);
    }
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal && modal->isVisible() && QGuiApplication::focusWindow() != modal)
        pumpUntil([modal] { return QGuiApplication::focusWindow() == modal; }, 5s);
}

}  // namespace

bool active() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void settle() {
    Server& s = server();
    dropEvents(s);
    // A mark sent after the strokes to a window of ours comes to the program
    // after every event the strokes gave it.
    xcb_window_t target = XCB_WINDOW_NONE;
    if (QWindow* focused = QGuiApplication::focusWindow(); focused && focused->handle())
        target = static_cast<xcb_window_t>(focused->winId());
    if (target == XCB_WINDOW_NONE) {
        const auto windows = ownWindows();
        if (!windows.empty()) target = windows.begin()->first;
    }
    if (target == XCB_WINDOW_NONE) {
        free(xcb_get_input_focus_reply(s.c, xcb_get_input_focus(s.c), nullptr));
        QGuiApplication::sync();
        return;
    }
    const std::uint32_t mark = ++s.lastMark;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = s.watcher.mark;
    message.data.data32[0] = mark;
    auto error = own(xcb_request_check(s.c, xcb_send_event_checked(s.c, 0, target, XCB_EVENT_MASK_NO_EVENT,
                                                                   reinterpret_cast<const char*>(&message))));
    if (error) {  // the window went meanwhile
        QGuiApplication::sync();
        return;
    }
    if (!pumpUntil([&] { return s.watcher.seen >= mark; }, kDeliveryAllowance))
        std::fprintf(stderr, "input through the X server: the program handled no events in time\n");
}

QPoint screenPoint(QWidget& widget, QPointF local) {
    Server& s = server();
    QWidget* top = widget.window();
    // The window's own name for its server window: the widget's may name one
    // the window has made anew since (a change of its flags does).
    if (!top->windowHandle()) top->winId();
    const auto id = [top] { return static_cast<xcb_window_t>(top->windowHandle()->winId()); };
    const auto viewable = [&] {
        auto attributes = own(xcb_get_window_attributes_reply(s.c, xcb_get_window_attributes(s.c, id()), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    if (!viewable() && !pumpUntil(viewable, 10s))
        std::fprintf(stderr, "input through the X server: the window pointed at is not shown\n");
    settle();
    auto at = own(xcb_translate_coordinates_reply(s.c, xcb_translate_coordinates(s.c, id(), s.root, 0, 0), nullptr));
    const QPoint origin = at ? QPoint(at->dst_x, at->dst_y) : top->mapToGlobal(QPoint(0, 0));
    return origin + widget.mapTo(top, local).toPoint();
}

bool shownAt(QWidget& widget, QPointF local) {
    if (!widget.isVisible()) return false;
    const QPoint at = screenPoint(widget, local);
    QWindow* shown = ownWindowAt(server(), at);
    return shown != nullptr && shown == widget.window()->windowHandle();
}

void pointerTo(QPoint global) {
    Server& s = server();
    if (global == s.pointer) return;
    s.pointer = global;
    fake(s, XCB_MOTION_NOTIFY, 0, global);
    settle();
}

void button(Qt::MouseButton b, bool down, Qt::KeyboardModifiers mods, bool secondOfDouble) {
    Server& s = server();
    holdAround(s, mods);
    if (down) {
        if (!secondOfDouble) paceSeparatePress(s, xButton(b), s.pointer);
        press(s, xButton(b), 1, false);
    } else {
        fake(s, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(xButton(b)));
    }
    holdAround(s, {});
    settle();
}

void doubleClick() {
    Server& s = server();
    paceSeparatePress(s, 1, s.pointer);
    press(s, 1, 2, true);
    s.lastPress.invalidate();
}

void key(int qtKey, bool down, Qt::KeyboardModifiers mods, const QString& text) {
    Server& s = server();
    if (down) awaitSettledFocus();
    for (const ModifierKey& m : kModifierKeys) {
        if (m.qtKey != qtKey) continue;
        if (!(s.around & m.modifier)) modifierKey(s, m, down);
        s.around &= ~Qt::KeyboardModifiers(m.modifier);
        s.held.setFlag(m.modifier, down);
        settle();
        return;
    }
    xcb_keysym_t sym = 0;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        sym = XK_a + static_cast<xcb_keysym_t>(qtKey - Qt::Key_A);
    else if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde)
        sym = static_cast<xcb_keysym_t>(qtKey);  // Latin-1 keys are named by their character
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        sym = XK_F1 + static_cast<xcb_keysym_t>(qtKey - Qt::Key_F1);
    else {
        static const std::unordered_map<int, xcb_keysym_t> named = {
            {Qt::Key_Escape, XK_Escape},   {Qt::Key_Tab, XK_Tab},          {Qt::Key_Backtab, XK_Tab},
            {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter},
            {Qt::Key_Insert, XK_Insert},   {Qt::Key_Delete, XK_Delete},    {Qt::Key_Pause, XK_Pause},
            {Qt::Key_Print, XK_Print},     {Qt::Key_Home, XK_Home},        {Qt::Key_End, XK_End},
            {Qt::Key_Left, XK_Left},       {Qt::Key_Up, XK_Up},            {Qt::Key_Right, XK_Right},
            {Qt::Key_Down, XK_Down},       {Qt::Key_PageUp, XK_Prior},     {Qt::Key_PageDown, XK_Next},
            {Qt::Key_Menu, XK_Menu},       {Qt::Key_CapsLock, XK_Caps_Lock}, {Qt::Key_NumLock, XK_Num_Lock}};
        if (auto it = named.find(qtKey); it != named.end()) sym = it->second;
    }
    xcb_keycode_t code = 0;
    bool shift = false;
    if (sym == 0 || !keycodeOf(s, sym, code, shift)) {
        // No key types it: the input method commits the text.
        if (down && !text.isEmpty())
            if (QObject* focused = QGuiApplication::focusObject()) {
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QCoreApplication::sendEvent(focused, &commit);
            }
        return;
    }
    if (shift || qtKey == Qt::Key_Backtab || (text.size() == 1 && text[0].isUpper())) mods |= Qt::ShiftModifier;
    holdAround(s, mods);
    fake(s, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code);
    if (!down) holdAround(s, {});
    settle();
}

}  // namespace plat::systemInput::x11
