/*
 * Builds two auto-repeating arrow buttons and routes their clicks to step(), which asks the parent
 * first, then moves the position and reports it. setRange() and setPos() share the same position
 * but only clamp it and refresh the buddy, without telling the parent. The buddy is a plain
 * pointer, written to only while its control exists.
 */
#include "spin_button.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "edit.h"

namespace plat {

SpinButton::~SpinButton() { destroy(); }

QWidget* SpinButton::createWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* b = new QToolButton(w);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setIconSize(QSize(7, 7));
        b->setObjectName(arrow == Qt::UpArrow ? "up" : "down");
        layout->addWidget(b);
    }
    return w;
}

void SpinButton::onCreated() {
    QWidget* w = nativeWidget();
    // Direction comes from the object names given in createWidget(), so the two places must agree
    // on "up".
    for (auto* b : w->findChildren<QToolButton*>()) {
        const int direction = b->objectName() == "up" ? 1 : -1;
        QObject::connect(b, &QToolButton::clicked, w, [this, direction] { step(direction); });
    }
}

void SpinButton::setRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    setPos(pos_);
}

void SpinButton::setPos(int pos) {
    // The range may be inverted, and std::clamp needs its lower bound first.
    const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
    pos_ = std::clamp(pos, lo, hi);
    showInBuddy();
}

void SpinButton::setBuddy(Edit* buddy) {
    buddy_ = buddy;
    if (buddy_ && (controlStyle() & UDS_ALIGNRIGHT) && buddy_->exists()) {
        const Rect r = buddy_->geometryInParent();
        const int width = 16;
        move(Rect::fromSize(r.right, r.top, width, r.height()));
    }
    showInBuddy();
}

void SpinButton::showInBuddy() {
    if (buddy_ && buddy_->exists() && (controlStyle() & UDS_SETBUDDYINT)) buddy_->setText(std::to_wstring(pos_));
}

void SpinButton::step(int direction) {
    // An inverted range (lower above upper) steps the other way, as up-down controls do.
    const int delta = lower_ <= upper_ ? direction : -direction;
    NotifyUpDown n;
    n.iPos = pos_;
    n.iDelta = delta;
    if (notifyParent(n.hdr, UDN_DELTAPOS) != 0) return;
    const int lo = std::min(lower_, upper_), hi = std::max(lower_, upper_);
    // iDelta is read back from the record after the parent has answered.
    int next = pos_ + n.iDelta;
    if (next < lo || next > hi) {
        // In a range 0..10 at 10, a step of +1 gives 11: UDS_WRAP turns it into 0, otherwise the
        // position stays and no WM_VSCROLL follows.
        if (!(controlStyle() & UDS_WRAP)) return;
        next = next < lo ? hi : lo;
    }
    pos_ = next;
    showInBuddy();
    if (Window* p = parent(); p && p->exists())
        p->dispatch(WM_VSCROLL, makeWParam(SB_THUMBPOSITION, static_cast<std::uint16_t>(pos_)),
                    static_cast<LParam>(handle()));
}

}  // namespace plat
