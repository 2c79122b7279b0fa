// Watched windows: a window of another program that shows itself over one of
// ours (its holder) hears where the holder is, whether it shows and when its
// top-level window comes to the front, as a child window would follow its
// parent without being told; and whether that top-level window holds the
// focus, which a window of another program cannot otherwise know.
#include <map>
#include <memory>
#include <set>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "internal.h"
#include "ipc.h"
#include "window.h"

namespace plat::detail {
namespace {

class Watch;
std::map<Handle, std::unique_ptr<Watch>>& watches() {
    static std::map<Handle, std::unique_ptr<Watch>> w;
    return w;
}

// Watches the holder's widget and its top-level widget; tells every watcher.
class Watch : public QObject {
public:
    Watch(Handle watched, QWidget* widget) : watched_(watched), widget_(widget), top_(widget->window()) {
        widget_->installEventFilter(this);
        if (top_ != widget_) top_->installEventFilter(this);
    }
    ~Watch() override {
        if (widget_) widget_->removeEventFilter(this);
        if (top_) top_->removeEventFilter(this);
    }
    void add(Handle watcher) {
        watchers_.insert(watcher);
        tell(watcher, state(false));
    }
    QWidget* top() const { return top_; }
    // Posts the state to every watcher; false when none is left.
    bool tellAll(bool raised) {
        const ipc::WatchedWindowState s = state(raised);
        for (auto it = watchers_.begin(); it != watchers_.end();) {
            if (tell(*it, s)) ++it;
            else it = watchers_.erase(it);
        }
        return !watchers_.empty();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
            case QEvent::WindowDeactivate: changed(false); break;
            case QEvent::WindowActivate: changed(true); break;
            default: break;
        }
        return false;
    }

private:
    ipc::WatchedWindowState state(bool raised) const {
        ipc::WatchedWindowState s;
        Window* w = Window::fromHandle(watched_);
        if (!w || !widget_) {
            s.gone = true;
            return s;
        }
        s.rect = w->windowRect();
        s.visible = widget_->isVisible() && !(top_ && top_->isMinimized());
        s.raised = raised;
        s.active = top_ && top_->isVisible() && top_->isActiveWindow();
        return s;
    }
    bool tell(Handle watcher, const ipc::WatchedWindowState& s) const {
        WParam wp = 0;
        LParam lp = 0;
        ipc::packWatchedWindowState(s, wp, lp);
        return post(watcher, ipc::WM_WATCHEDWINDOW, wp, lp);
    }
    void changed(bool raised);

    Handle watched_;
    QPointer<QWidget> widget_;
    QPointer<QWidget> top_;
    std::set<Handle> watchers_;
};

void Watch::changed(bool raised) {
    const Handle watched = watched_;
    const bool gone = !widget_ || !Window::fromHandle(watched);
    const bool anyLeft = tellAll(raised);
    // A gone holder, or one nobody follows any more, is watched no longer;
    // the object goes from the event loop, not from inside its own filter.
    if (gone || !anyLeft) {
        auto it = watches().find(watched);
        if (it != watches().end() && it->second.get() == this) {
            it->second.release()->deleteLater();
            watches().erase(it);
        }
    }
}

}  // namespace

bool watchWindow(Handle watched, Handle watcher) {
    Window* w = Window::fromHandle(watched);
    if (!w || !w->nativeWidget() || watcher == 0) return false;
    auto& slot = watches()[watched];
    if (!slot || slot->top() != w->nativeWidget()->window()) slot = std::make_unique<Watch>(watched, w->nativeWidget());
    slot->add(watcher);
    return true;
}

void noteRaised(Window* topLevel) {
    if (!topLevel || !topLevel->nativeWidget()) return;
    QWidget* top = topLevel->nativeWidget()->window();
    std::vector<Watch*> raised;
    for (auto& [handle, watch] : watches())
        if (watch && watch->top() == top) raised.push_back(watch.get());
    for (Watch* watch : raised) watch->tellAll(true);
}

}  // namespace plat::detail
