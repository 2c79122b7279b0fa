/*
 * Wraps a Qt button chosen by the control style and turns its clicks into BN_CLICKED. Text set
 * before the widget exists waits in pendingText_ until onCreated applies it, while checking and
 * clicking have no effect without a widget. Painting an owner-drawn button runs the other way: the
 * Qt paint event fills a DrawItem and hands it to drawItem.
 */
#include "button.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "owner_draw.h"
#include "ui/controls/check_indicator.h"
#include "ui/qt_convert.h"
#include "ui/window_internal.h"

namespace plat {
namespace {

class OwnerDrawnButton : public QPushButton {
public:
    explicit OwnerDrawnButton(QWidget* parent) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        Button* owner = detail::liveOwner<Button>(this);
        if (!owner) return;  // destroyed, waiting for deletion
        QPainter p(this);
        detail::paintWithCanvas(p, rect(), [this, owner](Canvas& c, const Rect& r) {
            DrawItem item;
            item.ctlType = ODT_BUTTON;
            item.ctlId = owner->id();
            item.hwndItem = owner->handle();
            item.canvas = &c;
            item.rcItem = r;
            if (isDown()) item.itemState |= ODS_SELECTED;
            if (!isEnabled()) item.itemState |= ODS_DISABLED;
            if (hasFocus()) item.itemState |= ODS_FOCUS;
            owner->drawItem(item);
        });
    }
};

}  // namespace

// Called here because virtual calls from a base destructor would no longer reach Button's
// overrides.
Button::~Button() { destroy(); }

QWidget* Button::createWidget(QWidget* parent) {
    // Only the low four bits pick the kind: 0x10009 gives 9, a radio button.
    switch (controlStyle() & 0xF) {
        case BS_AUTOCHECKBOX: {
            // The box in the theme's border colour: the style's own frame
            // is a shade of the window colour, invisible on the dark one.
            auto* box = new QCheckBox(parent);
            box->setStyleSheet(detail::checkIndicatorStyle("QCheckBox"));
            return box;
        }
        case BS_AUTORADIOBUTTON: return new QRadioButton(parent);
        case BS_OWNERDRAW: return new OwnerDrawnButton(parent);
        default: {
            auto* b = new QPushButton(parent);
            b->setDefault((controlStyle() & 0xF) == BS_DEFPUSHBUTTON);
            return b;
        }
    }
}

void Button::onCreated() {
    auto* b = static_cast<QAbstractButton*>(nativeWidget());
    b->setText(qt::str(pendingText_));
    // Qt emits clicked for the user and for click(), but not for setChecked, so checking from code
    // sends no notification.
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { notifyCommand(BN_CLICKED); });
}

void Button::setText(const std::wstring& text) {
    pendingText_ = text;
    if (auto* b = static_cast<QAbstractButton*>(nativeWidget())) b->setText(qt::str(text));
}

std::wstring Button::text() const {
    auto* b = static_cast<QAbstractButton*>(nativeWidget());
    return b ? qt::wstr(b->text()) : pendingText_;
}

void Button::setChecked(bool on) {
    if (auto* b = static_cast<QAbstractButton*>(nativeWidget())) {
        // Qt ignores setChecked(true) on a button that isn't checkable, so a plain push button
        // becomes checkable the first time it is turned on. Turning it off leaves that as it is.
        b->setCheckable(b->isCheckable() || on);
        b->setChecked(on);
    }
}

bool Button::isChecked() const {
    auto* b = static_cast<QAbstractButton*>(nativeWidget());
    return b && b->isChecked();
}

bool Button::isPressed() const {
    auto* b = static_cast<QAbstractButton*>(nativeWidget());
    return b && b->isDown();
}

void Button::click() {
    // Qt does nothing here while the button is disabled, so no BN_CLICKED follows.
    if (auto* b = static_cast<QAbstractButton*>(nativeWidget())) b->click();
}

void Button::drawItem(DrawItem& item) {
    // The parent gets the address of a local of the paint event, so a handler must not keep it.
    if (Window* p = parent()) p->dispatch(WM_DRAWITEM, static_cast<WParam>(id()), reinterpret_cast<LParam>(&item));
}

}  // namespace plat
