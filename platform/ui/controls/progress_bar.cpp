/*
 * Holds the range and position itself and pushes both to a Qt bar, so values set before the widget
 * exists show once onCreated runs.
 */
#include "progress_bar.h"

#include <algorithm>

#include <QProgressBar>

namespace plat {

ProgressBar::~ProgressBar() { destroy(); }

QWidget* ProgressBar::createWidget(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    return bar;
}

void ProgressBar::onCreated() { showPos(); }

void ProgressBar::setRange(int lower, int upper) {
    lower_ = lower;
    // std::clamp in setPos needs ordered bounds, so 10 to 5 becomes 10 to 10.
    upper_ = std::max(lower, upper);
    setPos(pos_);
}

void ProgressBar::setPos(int pos) {
    pos_ = std::clamp(pos, lower_, upper_);
    showPos();
}

void ProgressBar::showPos() {
    if (auto* bar = qobject_cast<QProgressBar*>(nativeWidget())) {
        bar->setRange(lower_, upper_);
        bar->setValue(pos_);
    }
}

}  // namespace plat
