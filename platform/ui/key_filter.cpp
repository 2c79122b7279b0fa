#include "key_filter.h"

#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "key_filter_internal.h"
#include "message_ids.h"
#include "window.h"
#include "window_internal.h"

namespace plat {
namespace {

struct FilterEntry {
    int id = 0;
    std::shared_ptr<KeyFilter> filter;
};

std::vector<FilterEntry>& filters() {
    static std::vector<FilterEntry> list;
    return list;
}

int& lastFilterId() {
    static int id = 0;
    return id;
}

bool registered(int id) {
    for (const FilterEntry& e : filters())
        if (e.id == id) return true;
    return false;
}

// The Qt key a virtual-key code is typed with (the keys the window layer
// turns into virtual keys).
int qtKeyOfVirtualKey(int vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
        case VK_BACK: return Qt::Key_Backspace;
        case VK_TAB: return Qt::Key_Tab;
        case VK_RETURN: return Qt::Key_Return;
        case VK_SHIFT: return Qt::Key_Shift;
        case VK_CONTROL: return Qt::Key_Control;
        case VK_MENU: return Qt::Key_Alt;
        case VK_ESCAPE: return Qt::Key_Escape;
        case VK_SPACE: return Qt::Key_Space;
        case VK_PRIOR: return Qt::Key_PageUp;
        case VK_NEXT: return Qt::Key_PageDown;
        case VK_END: return Qt::Key_End;
        case VK_HOME: return Qt::Key_Home;
        case VK_LEFT: return Qt::Key_Left;
        case VK_UP: return Qt::Key_Up;
        case VK_RIGHT: return Qt::Key_Right;
        case VK_DOWN: return Qt::Key_Down;
        case VK_INSERT: return Qt::Key_Insert;
        case VK_DELETE: return Qt::Key_Delete;
        case 0xDB: return Qt::Key_BracketLeft;
        case 0xDC: return Qt::Key_Backslash;
        case 0xDD: return Qt::Key_BracketRight;
        default: return 0;
    }
}

// Whether the widget takes typed text. The system's own windows answer the
// input method only to hand committed text on as a message; what they do
// with keys is theirs.
bool takesText(QObject* receiver) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || !widget->isEnabled() || dynamic_cast<detail::WindowWidget*>(widget)) return false;
    // A password field answers no input method, yet takes the keys.
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(widget)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    QCoreApplication::sendEvent(widget, &query);
    return query.value(Qt::ImEnabled).toBool() || (query.value(Qt::ImHints).toInt() & Qt::ImhHiddenText) != 0;
}

}  // namespace

int addKeyFilter(KeyFilter filter) {
    const int id = ++lastFilterId();
    filters().push_back({id, std::make_shared<KeyFilter>(std::move(filter))});
    return id;
}

void removeKeyFilter(int id) {
    auto& list = filters();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            list.erase(it);
            return;
        }
    }
}

void playKey(Window& target, int vk, bool down) {
    QWidget* widget = target.nativeWidget();
    if (!widget) return;
    const int key = qtKeyOfVirtualKey(vk);
    // A played Shift, Ctrl or Alt is held for the keys played after it, as
    // the keyboard holds it, until it is played released.
    detail::PlayedModifiers& state = detail::playedModifiers();
    int& held = state.held;
    const int modifier = vk == VK_SHIFT     ? int(Qt::ShiftModifier)
                         : vk == VK_CONTROL ? int(Qt::ControlModifier)
                         : vk == VK_MENU    ? int(Qt::AltModifier)
                                            : 0;
    const int before = held;
    held = down ? held | modifier : held & ~modifier;
    state.played |= modifier;
    // Letters and digits type their character unless Ctrl or Alt is held.
    const bool typing = down && !(held & (Qt::ControlModifier | Qt::AltModifier));
    const bool upper = held & Qt::ShiftModifier;
    const QString text = typing && vk >= 'A' && vk <= 'Z' ? QString(QChar(upper ? vk : vk - 'A' + 'a'))
                         : typing && vk >= '0' && vk <= '9' ? QString(QChar(vk))
                                                            : QString();
    // A modifier key's own event carries the state before it, as the
    // keyboard reports it; the event's modifiers() gives the state after.
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifier ? before : held), text);
    QCoreApplication::sendEvent(widget, &e);
}

namespace detail {

int qtKeyOf(int vk) { return qtKeyOfVirtualKey(vk); }

bool filterKeyEvent(QObject* receiver, const QEvent* e) {
    if (filters().empty()) return false;
    const auto* ke = static_cast<const QKeyEvent*>(e);
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    const KeyStroke stroke{virtualKeyOf(ke->key(), ke->modifiers()), e->type() == QEvent::KeyPress,
                           ke->isAutoRepeat(), widget ? ownerOf(widget) : nullptr,
                           takesText(const_cast<QObject*>(receiver))};
    // A copy: filters may come and go while they run; one removed by an
    // earlier filter of this key is not called.
    const std::vector<FilterEntry> now = filters();
    for (const FilterEntry& entry : now) {
        if (!registered(entry.id)) continue;
        if ((*entry.filter)(stroke)) return true;
    }
    return false;
}

}  // namespace detail
}  // namespace plat
