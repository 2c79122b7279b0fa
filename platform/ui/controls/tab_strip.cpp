/*
 * Wraps a QTabBar whose currentChanged signal becomes TCN_SELCHANGE. Changes made by the program
 * hold a Quiet while they touch the bar, which the signal handler checks, so only choose() and the
 * user's own picks are reported. Lookups test the widget and the index first and answer with an
 * empty value, 0 or -1 when either is missing.
 */
#include "tab_strip.h"

#include <QTabBar>

#include "ui/qt_convert.h"

namespace plat {
namespace {
QTabBar* bar(QWidget* w) { return static_cast<QTabBar*>(w); }
}  // namespace

TabStrip::~TabStrip() { destroy(); }

QWidget* TabStrip::createWidget(QWidget* parent) {
    auto* b = new QTabBar(parent);
    b->setExpanding(false);
    b->setDrawBase(true);
    return b;
}

void TabStrip::onCreated() {
    QTabBar* b = bar(nativeWidget());
    QObject::connect(b, &QTabBar::currentChanged, b, [this](int) {
        // Qt emits currentChanged for changes made in code too, so this test is what keeps them
        // from the parent.
        if (quiet()) return;
        NotifyHeader h;
        notifyParent(h, TCN_SELCHANGE);
    });
}

int TabStrip::insertItem(int index, const std::wstring& text, std::uintptr_t data) {
    QTabBar* b = bar(nativeWidget());
    if (!b) return -1;
    if (index < 0 || index > b->count()) index = b->count();
    // The first tab put into an empty bar becomes current, which would otherwise be reported as a
    // pick.
    Quiet q(*this);
    int at = b->insertTab(index, qt::str(text));
    b->setTabData(at, QVariant::fromValue<qulonglong>(data));
    return at;
}

bool TabStrip::deleteItem(int index) {
    QTabBar* b = bar(nativeWidget());
    if (!b || index < 0 || index >= b->count()) return false;
    // Removing the current tab makes Qt select another one.
    Quiet q(*this);
    b->removeTab(index);
    return true;
}

void TabStrip::deleteAllItems() {
    QTabBar* b = bar(nativeWidget());
    Quiet q(*this);
    while (b && b->count() > 0) b->removeTab(0);
}

int TabStrip::count() const {
    QTabBar* b = bar(nativeWidget());
    return b ? b->count() : 0;
}

int TabStrip::curSel() const {
    QTabBar* b = bar(nativeWidget());
    return b ? b->currentIndex() : -1;
}

int TabStrip::setCurSel(int index) {
    QTabBar* b = bar(nativeWidget());
    if (!b) return -1;
    // Taken before the change, as the caller gets the old index; -1 can also mean that no tab was
    // current.
    const int before = b->currentIndex();
    if (index < 0 || index >= b->count()) return -1;
    Quiet q(*this);
    b->setCurrentIndex(index);
    return before;
}

std::wstring TabStrip::text(int index) const {
    QTabBar* b = bar(nativeWidget());
    return b && index >= 0 && index < b->count() ? qt::wstr(b->tabText(index)) : std::wstring();
}

std::uintptr_t TabStrip::itemData(int index) const {
    QTabBar* b = bar(nativeWidget());
    return b && index >= 0 && index < b->count() ? static_cast<std::uintptr_t>(b->tabData(index).toULongLong()) : 0;
}

Rect TabStrip::itemRect(int index) const {
    QTabBar* b = bar(nativeWidget());
    return b && index >= 0 && index < b->count() ? qt::rect(b->tabRect(index)) : Rect{};
}

int TabStrip::hitTest(Point p) const {
    QTabBar* b = bar(nativeWidget());
    return b ? b->tabAt(qt::point(p)) : -1;
}

// Holds no Quiet, so the handler from onCreated() reports the change. Choosing the tab that is
// already current emits no signal and reports nothing.
void TabStrip::choose(int index) {
    QTabBar* b = bar(nativeWidget());
    if (b && index >= 0 && index < b->count()) b->setCurrentIndex(index);
}

}  // namespace plat
