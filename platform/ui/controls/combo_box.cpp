#include "combo_box.h"

#include <QComboBox>
#include <QLineEdit>

#include "ui/qt_convert.h"
#include "ui/window_internal.h"

namespace plat {
namespace {

// Tells its window of the pop-up list; a destroyed window (its widget
// hides on the way out and closes the list) hears nothing.
class NotifyingCombo : public QComboBox {
public:
    NotifyingCombo(std::function<void(std::uint32_t)> notify, QWidget* parent)
        : QComboBox(parent), notify_(std::move(notify)) {}
    void showPopup() override {
        if (detail::windowOfWidget(this)) notify_(CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (detail::windowOfWidget(this)) notify_(CBN_CLOSEUP);
    }

private:
    std::function<void(std::uint32_t)> notify_;
};

QComboBox* combo(QWidget* w) { return static_cast<QComboBox*>(w); }

}  // namespace

ComboBox::~ComboBox() { destroy(); }

QWidget* ComboBox::createWidget(QWidget* parent) {
    auto* c = new NotifyingCombo([this](std::uint32_t code) { notifyCommand(code); }, parent);
    c->setEditable((controlStyle() & 0x3) == CBS_DROPDOWN);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

void ComboBox::onCreated() {
    QComboBox* c = combo(nativeWidget());
    QObject::connect(c, &QComboBox::activated, c, [this](int) { notifyCommand(CBN_SELCHANGE); });
    if (c->lineEdit()) {
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString&) {
            notifyCommand(CBN_EDITCHANGE);
        });
    }
}

int ComboBox::addString(const std::wstring& text) { return insertString(-1, text); }

int ComboBox::insertString(int index, const std::wstring& text) {
    QComboBox* c = combo(nativeWidget());
    if (!c) return CB_ERR;
    if (index < 0 || index > c->count()) index = c->count();
    Quiet q(*this);
    c->insertItem(index, qt::str(text));
    return index;
}

bool ComboBox::deleteString(int index) {
    QComboBox* c = combo(nativeWidget());
    if (!c || index < 0 || index >= c->count()) return false;
    c->removeItem(index);
    return true;
}

void ComboBox::resetContent() {
    if (QComboBox* c = combo(nativeWidget())) c->clear();
}

int ComboBox::count() const {
    QComboBox* c = combo(nativeWidget());
    return c ? c->count() : 0;
}

int ComboBox::curSel() const {
    QComboBox* c = combo(nativeWidget());
    return c && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

bool ComboBox::setCurSel(int index) {
    QComboBox* c = combo(nativeWidget());
    if (!c || index >= c->count()) return false;
    c->setCurrentIndex(index < 0 ? -1 : index);
    return index >= 0;
}

std::wstring ComboBox::text(int index) const {
    QComboBox* c = combo(nativeWidget());
    return c && index >= 0 && index < c->count() ? qt::wstr(c->itemText(index)) : std::wstring();
}

std::wstring ComboBox::windowText() const {
    QComboBox* c = combo(nativeWidget());
    return c ? qt::wstr(c->currentText()) : std::wstring();
}

void ComboBox::setWindowText(const std::wstring& text) {
    QComboBox* c = combo(nativeWidget());
    if (c && c->isEditable()) c->setEditText(qt::str(text));
}

void ComboBox::setItemData(int index, std::uintptr_t data) {
    QComboBox* c = combo(nativeWidget());
    if (c && index >= 0 && index < c->count()) c->setItemData(index, QVariant::fromValue<qulonglong>(data));
}

std::uintptr_t ComboBox::itemData(int index) const {
    QComboBox* c = combo(nativeWidget());
    if (!c || index < 0 || index >= c->count()) return 0;
    return static_cast<std::uintptr_t>(c->itemData(index).toULongLong());
}

int ComboBox::findStringExact(const std::wstring& text) const {
    QComboBox* c = combo(nativeWidget());
    if (!c) return CB_ERR;
    int i = c->findText(qt::str(text), Qt::MatchFixedString);
    return i < 0 ? CB_ERR : i;
}

void ComboBox::showDropDown(bool show) {
    QComboBox* c = combo(nativeWidget());
    if (!c) return;
    if (show)
        c->showPopup();
    else
        c->hidePopup();
}

void ComboBox::choose(int index) {
    QComboBox* c = combo(nativeWidget());
    if (!c || index < 0 || index >= c->count()) return;
    c->setCurrentIndex(index);
    emit c->activated(index);
}

}  // namespace plat
