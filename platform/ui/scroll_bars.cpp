/*
 * Reads and drives a control's Qt scroll bars, and reports their changes to a listener. Each
 * public function first casts the control's native widget to a scroll area and does nothing, or
 * returns the default state, when that fails. The listener lives in a watcher object parented to
 * the scroll area and found again by its object name, so no table of listeners is kept here. Bar
 * signals reach it through a queued call, so the listener runs after the code that changed the bar
 * has returned.
 */
#include "scroll_bars.h"

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QObject>
#include <QScrollBar>

#include "ui/window.h"

namespace plat {
namespace {

constexpr const char* kWatcherName = "platScrollBarWatcher";

QAbstractScrollArea* scrollAreaOfControl(const Window& control) {
    return qobject_cast<QAbstractScrollArea*>(control.nativeWidget());
}

QScrollBar* nativeBarOf(QAbstractScrollArea* area, ScrollBarKind bar) {
    if (!area) return nullptr;
    return bar == ScrollBarKind::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
}

// Holds the listener; a child of the scrolling widget, so it goes with it.
class ScrollBarWatcher : public QObject {
public:
    ScrollBarWatcher(QAbstractScrollArea* area, std::function<void(ScrollBarKind)> changed)
        : QObject(area), changed_(std::move(changed)) {
        setObjectName(kWatcherName);
        for (ScrollBarKind kind : {ScrollBarKind::Horizontal, ScrollBarKind::Vertical}) {
            QScrollBar* bar = nativeBarOf(area, kind);
            // Reported once the control is done: it sets the range before
            // the page, and a page change has no signal of its own.
            auto report = [this, kind] {
                // One bit per bar, 1 for horizontal and 2 for vertical, so a burst on one bar
                // queues a single call without holding back the other's.
                const int bit = 1 << static_cast<int>(kind);
                if (pending_ & bit) return;
                pending_ |= bit;
                QMetaObject::invokeMethod(
                    this,
                    [this, kind, bit] {
                        // Cleared before the listener runs, so a change it makes itself queues a
                        // new report.
                        pending_ &= ~bit;
                        if (changed_) changed_(kind);
                    },
                    Qt::QueuedConnection);
            };
            connect(bar, &QScrollBar::rangeChanged, this, report);
            connect(bar, &QScrollBar::valueChanged, this, report);
            connect(bar, &QScrollBar::actionTriggered, this, report);
        }
    }

private:
    std::function<void(ScrollBarKind)> changed_;
    int pending_ = 0;
};

}  // namespace

ScrollBarState scrollBarState(const Window& control, ScrollBarKind kind) {
    ScrollBarState s;
    QScrollBar* bar = nativeBarOf(scrollAreaOfControl(control), kind);
    if (!bar) return s;
    s.min = bar->minimum();
    s.page = bar->pageStep();
    // Qt's maximum is the last position, not the last line: with maximum 80 and page 20 this gives
    // 80 + 19 = 99.
    s.max = bar->maximum() + (s.page > 0 ? s.page - 1 : 0);
    s.pos = bar->value();
    // Taken from Qt's own range: content that fits has range 0..0, yet with page 20 the max above
    // is 19.
    s.needed = bar->maximum() > bar->minimum();
    return s;
}

void scrollControl(Window& control, ScrollBarKind kind, int code, int trackPos) {
    QScrollBar* bar = nativeBarOf(scrollAreaOfControl(control), kind);
    if (!bar) return;
    switch (code) {
        case 0:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case 1:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case 2:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case 3:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case 4:
        case 5:
            // Qt clamps the value to the bar's range.
            bar->setValue(trackPos);
            break;
        case 6:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case 7:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        default:
            break;
    }
}

void replaceScrollBars(Window& control, std::function<void(ScrollBarKind)> changed) {
    QAbstractScrollArea* area = scrollAreaOfControl(control);
    if (!area) return;
    // The old watcher goes first, so one listener at most remains; its connections and queued
    // reports end with it.
    delete area->findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly);
    const Qt::ScrollBarPolicy policy = changed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    area->setVerticalScrollBarPolicy(policy);
    area->setHorizontalScrollBarPolicy(policy);
    if (changed) new ScrollBarWatcher(area, std::move(changed));
}

}  // namespace plat
