// What the window manager is told of top-level windows beyond Qt's own
// words: the owner of an owned window, also one of another program
// (window.h, setOwnerWindow), which it keeps in front of its owner; and
// that a tool window has no taskbar entry and stays out of the window
// switcher (ws::Tool).
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"
#include "ipc.h"
#include "window.h"

namespace plat {
namespace {

// Only X11 names windows alike for every program.
bool tiesAcrossPrograms() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The tie of a top-level widget to its owner, a child object of the widget.
// Qt makes the widget's window anew when its content needs another kind of
// surface (a web page's), which forgets the tie: it is made again each time
// the widget is about to show.
class OwnerTie : public QObject {
public:
    static constexpr char kName[] = "plat-owner-tie";

    OwnerTie(QWidget& top, QWidget* localOwner, WId foreignOwner, bool asShown = false)
        : QObject(&top), top_(&top), local_(localOwner), asShown_(asShown) {
        setObjectName(QLatin1String(kName));
        // The window standing for another program's window in this one.
        if (foreignOwner) {
            foreign_ = QWindow::fromWinId(foreignOwner);
            if (foreign_) static_cast<QObject*>(foreign_)->setParent(this);
        }
        top.installEventFilter(this);
    }
    bool valid() const { return local_ || foreign_; }
    // Made by the window's showing (tieAsShown), not asked for by setOwnerWindow.
    bool asShown() const { return asShown_; }
    QWidget* localOwner() const { return local_; }
    bool apply() {
        QWindow* owner = foreign_;
        if (local_) {
            local_->winId();
            owner = local_->windowHandle();
        }
        if (!top_) return false;
        top_->winId();
        QWindow* own = top_->windowHandle();
        if (!owner || !own || owner == own) return false;
        if (own->transientParent() != owner) own->setTransientParent(owner);
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == top_ && e->type() == QEvent::Show) apply();
        return false;
    }

private:
    QPointer<QWidget> top_;
    QPointer<QWidget> local_;
    QWindow* foreign_ = nullptr;
    bool asShown_ = false;
};

OwnerTie* tieOf(QWidget& top) {
    return top.findChild<OwnerTie*>(QLatin1String(OwnerTie::kName), Qt::FindDirectChildrenOnly);
}

bool plainWindow(const QWidget* w) {
    return w && w->isWindow() && w->isVisible() && !w->isMinimized() && w->windowType() == Qt::Window;
}

// The window a dialog without an owner belongs to as it shows: the active
// window, else the program's largest plain window on the screen (its main
// window, while the desktop has not yet given the focus back to it).
QWidget* ownerAsShown(const QWidget& self) {
    QWidget* active = QApplication::activeWindow();
    if (active && active != &self && active->isVisible()) return active;
    QWidget* best = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &self && plainWindow(w) &&
            (!best || w->width() * w->height() > best->width() * best->height()))
            best = w;
    return best;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = XCB_ATOM_NONE;
    if (r) a = r->atom;
    free(r);
    return a;
}

// Tells the window manager, while the widget's window is not mapped yet,
// that it skips the taskbar and the pager (the window switcher follows
// them). Qt keeps the states it finds when it maps the window.
class OffTaskbar : public QObject {
public:
    explicit OffTaskbar(QWidget& top) : QObject(&top), top_(&top) { top.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == top_ && e->type() == QEvent::Show) mark();
        return false;
    }

private:
    void mark() {
        xcb_connection_t* c = detail::x11Connection();
        if (!c || !top_ || !top_->windowHandle()) return;
        const auto window = static_cast<xcb_window_t>(top_->winId());
        const xcb_atom_t state = atom(c, "_NET_WM_STATE");
        std::vector<xcb_atom_t> states;
        if (xcb_get_property_reply_t* r =
                xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            if (r->format == 32) states.assign(atoms, atoms + xcb_get_property_value_length(r) / 4);
            free(r);
        }
        for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            const xcb_atom_t a = atom(c, name);
            if (a != XCB_ATOM_NONE && std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
        xcb_flush(c);
    }

    QPointer<QWidget> top_;
};

}  // namespace

namespace detail {

xcb_connection_t* x11Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void keepOffTaskbar(QWidget& top) {
    if (top.isWindow() && tiesAcrossPrograms()) new OffTaskbar(top);
}

std::uint64_t nativeTopLevelId(Window& w) {
    QWidget* widget = w.nativeWidget();
    if (!widget || !tiesAcrossPrograms()) return 0;
    return static_cast<std::uint64_t>(widget->window()->winId());
}

void tieAsShown(QWidget& top, QWidget* parent) {
    if (!top.isWindow()) return;
    OwnerTie* tie = tieOf(top);
    // An owner the program named stays.
    if (tie && !tie->asShown()) return;
    // Qt ties a window with an owner to its owner's window itself, and a
    // dialog without one to the program's group, which a window manager may
    // stack under the focused window.
    if (parent || top.windowType() != Qt::Dialog) return;
    QWidget* owner = ownerAsShown(top);
    if (!owner || owner == &top) return;
    if (tie && tie->localOwner() == owner) return;
    // Never in front of a window that is itself kept in front of this one.
    for (QWindow* up = owner->windowHandle(); up; up = up->transientParent())
        if (up == top.windowHandle()) return;
    delete tie;
    tie = new OwnerTie(top, owner, 0, true);
    if (!tie->apply()) delete tie;
}

bool tieToOwner(QWidget& top, Handle owner) {
    if (!top.isWindow()) return false;
    for (OwnerTie* old : top.findChildren<OwnerTie*>(QLatin1String(OwnerTie::kName), Qt::FindDirectChildrenOnly))
        delete old;
    QWidget* local = nullptr;
    std::uint64_t foreign = 0;
    if (Window* w = Window::fromHandle(owner)) {
        if (!w->nativeWidget()) return false;
        local = w->nativeWidget()->window();
    } else {
        foreign = owner && tiesAcrossPrograms() ? ipc::nativeWindowId(owner) : 0;
        if (foreign == 0) return false;
    }
    auto* tie = new OwnerTie(top, local, static_cast<WId>(foreign));
    if (!tie->valid() || !tie->apply()) {
        delete tie;
        return false;
    }
    return true;
}

}  // namespace detail

bool Window::setOwnerWindow(Handle owner) {
    QWidget* w = nativeWidget();
    return w && detail::tieToOwner(*w, owner);
}

}  // namespace plat
