/*
 * Keeps the list of mouse filters and runs events past them, plays mouse input as Qt events, and
 * holds the program-wide cursor. Played events go through QCoreApplication::sendEvent, so they
 * take the same road through the application object as real ones and meet filterMouseEvent there.
 * The filter list and the cursor flag are shared without a lock, which is why everything here
 * stays on the UI thread.
 */
#include "mouse_filter.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "cursor_internal.h"
#include "message_ids.h"
#include "mouse_filter_internal.h"
#include "window.h"
#include "window_internal.h"

namespace plat {
namespace {

// The filter is shared, so a copied list keeps it alive even if it removes itself while running.
struct MouseFilterEntry {
    int id = 0;
    std::shared_ptr<MouseFilter> filter;
};

std::vector<MouseFilterEntry>& mouseFilters() {
    static std::vector<MouseFilterEntry> list;
    return list;
}

// Counted up before use, so ids start at 1, and an id is not given out again after its filter is
// removed.
int& lastMouseFilterId() {
    static int id = 0;
    return id;
}

bool mouseFilterRegistered(int id) {
    for (const MouseFilterEntry& e : mouseFilters())
        if (e.id == id) return true;
    return false;
}

// Tells whether our one entry is on Qt's stack of override cursors.
bool overrideShown = false;

}  // namespace

int addMouseFilter(MouseFilter filter) {
    const int id = ++lastMouseFilterId();
    mouseFilters().push_back({id, std::make_shared<MouseFilter>(std::move(filter))});
    return id;
}

// An unknown id is ignored. The loop ends right after the erase, which invalidates the iterator.
void removeMouseFilter(int id) {
    auto& list = mouseFilters();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            list.erase(it);
            return;
        }
    }
}

void playMouse(Window& target, std::uint32_t message, Point client) {
    QWidget* widget = target.nativeWidget();
    if (!widget) return;
    const QPointF local(client.x, client.y);
    const QPointF global = widget->mapToGlobal(local);
    if (message == WM_LBUTTONDOWN) {
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        // The buttons argument is the state after the event, so a release reports none held.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    } else if (message == WM_LBUTTONDBLCLK) {
        // A double click is a press, a release, the second press and its
        // release, delivered to the innermost widget under the mouse (the
        // list of a list control, not its frame).
        QWidget* under = widget->childAt(local.toPoint());
        QWidget* receiver = under ? under : widget;
        // A child has its own origin, so the point is converted again from the global one.
        const QPointF at = receiver->mapFromGlobal(global);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(receiver, &e);
        }
    } else if (message == WM_MOUSEMOVE) {
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }
}

void setOverrideCursor(const std::optional<Cursor>& cursor) {
    if (cursor) {
        // setOverrideCursor pushes onto a stack, so a second cursor replaces the top instead:
        // after three calls with a cursor, one call without still clears it.
        if (overrideShown) QApplication::changeOverrideCursor(cursor->impl().qcursor());
        else QApplication::setOverrideCursor(cursor->impl().qcursor());
        overrideShown = true;
    } else if (overrideShown) {
        QApplication::restoreOverrideCursor();
        overrideShown = false;
    }
}

bool hasOverrideCursor() { return overrideShown; }

bool startSystemSizing(Window& topLevel, int hitCode) {
    const Qt::Edges edges = detail::edgesOf(hitCode);
    QWidget* widget = topLevel.nativeWidget();
    if (!edges || !widget) return false;
    // The window handle is null until the native window has been created.
    QWindow* handle = widget->window()->windowHandle();
    return handle && handle->startSystemResize(edges);
}

namespace detail {

bool filterMouseEvent(QObject* receiver, const QEvent* e) {
    // Qt also hands mouse events to the QWindow behind a widget; passing over non-widgets keeps
    // filters from seeing the same event twice.
    if (mouseFilters().empty() || !receiver->isWidgetType()) return false;
    const auto* me = static_cast<const QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonPress && me->button() != Qt::LeftButton) return false;
    const QPoint global = me->globalPosition().toPoint();
    const MouseStroke stroke{e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : WM_LBUTTONDOWN,
                             Point{global.x(), global.y()}, ownerOf(static_cast<const QWidget*>(receiver))};
    // A copy: filters may come and go while they run.
    const std::vector<MouseFilterEntry> now = mouseFilters();
    for (const MouseFilterEntry& entry : now) {
        // An earlier filter may have removed this one during the same event. Filters added
        // meanwhile are not in the copy and start with the next event.
        if (!mouseFilterRegistered(entry.id)) continue;
        if ((*entry.filter)(stroke)) return true;
    }
    return false;
}

}  // namespace detail
}  // namespace plat
