/*
 * Wraps a QComboBox, which holds the entries, their data and the selection; without the widget,
 * queries return CB_ERR, zero or an empty string and changes do nothing. The user's picks and
 * edits arrive through the signals connected in onCreated, the opening and closing of the list
 * through overrides in NotifyingCombo. When owner-drawn, the closed box and the list rows both
 * fill a DrawItem through comboDrawItem and pass it to drawItem.
 */
#include "combo_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "owner_draw.h"
#include "ui/message_ids.h"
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
        // Sent before the list is shown, so entries the handler adds are there when it opens.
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

// Fills what the closed box and the list rows have in common; the callers add the selection, focus
// and closed-box states. With index -1 no item data is looked up.
DrawItem comboDrawItem(ComboBox& owner, Canvas& c, const Rect& r, int index) {
    DrawItem item;
    item.ctlType = ODT_COMBOBOX;
    item.ctlId = owner.id();
    item.itemId = index;
    item.hwndItem = owner.handle();
    item.canvas = &c;
    item.rcItem = r;
    if (index >= 0) item.itemData = owner.itemData(index);
    if (!owner.isEnabled()) item.itemState |= ODS_DISABLED;
    return item;
}

// The closed box of an owner-drawn combo: the frame and arrow of the
// style, the chosen entry painted by its window.
class OwnerDrawCombo : public NotifyingCombo {
public:
    using NotifyingCombo::NotifyingCombo;
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Text and icon are cleared so that the style has no entry of its own to draw beneath what
        // drawItem paints.
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        auto* owner = detail::liveOwner<ComboBox>(this);
        // The frame is already drawn by now, so a combo whose window is gone shows an empty box.
        if (!owner) return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        detail::paintWithCanvas(painter, field, [&](Canvas& c, const Rect& r) {
            DrawItem item = comboDrawItem(*owner, c, r, currentIndex());
            item.itemState |= ODS_COMBOBOXEDIT;
            if (hasFocus()) item.itemState |= ODS_FOCUS;
            owner->drawItem(item);
        });
    }
};

// The entries of an owner-drawn combo's list.
class ComboOwnerDrawDelegate : public QStyledItemDelegate {
public:
    ComboOwnerDrawDelegate(QWidget* combo, QObject* parent) : QStyledItemDelegate(parent), combo_(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        auto* owner = detail::liveOwner<ComboBox>(combo_);
        if (!owner) return;
        detail::paintWithCanvas(*painter, option.rect, [&](Canvas& c, const Rect& r) {
            DrawItem item = comboDrawItem(*owner, c, r, index.row());
            if (option.state & QStyle::State_Selected) item.itemState |= ODS_SELECTED;
            owner->drawItem(item);
        });
    }

private:
    // The window is found through the combo, not through the list view that shows the rows. Not
    // owned: the delegate is a child of that view and goes with the combo.
    QWidget* combo_;
};

}  // namespace

ComboBox::~ComboBox() { destroy(); }

QWidget* ComboBox::createWidget(QWidget* parent) {
    // Holds a bare this, which is why NotifyingCombo checks for a live window before each call.
    auto notify = [this](std::uint32_t code) { notifyCommand(code); };
    // Owner drawing needs the list style without an edit field: 0x13 has the 0x10 bit and 0x13 &
    // 0x3 is 3, so it qualifies. 0x12 gives 2 and becomes an ordinary editable combo.
    const bool ownerDraw = (controlStyle() & CBS_OWNERDRAWFIXED) && (controlStyle() & 0x3) == CBS_DROPDOWNLIST;
    NotifyingCombo* c = ownerDraw ? new OwnerDrawCombo(notify, parent) : new NotifyingCombo(notify, parent);
    if (ownerDraw) c->view()->setItemDelegate(new ComboOwnerDrawDelegate(c, c->view()));
    c->setEditable(!ownerDraw && (controlStyle() & 0x3) == CBS_DROPDOWN);
    // By Qt's default, pressing Enter in the edit field would add the typed text as a new entry.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

void ComboBox::onCreated() {
    QComboBox* c = combo(nativeWidget());
    // Qt emits activated for the user's choice, even of the entry already chosen, but not for
    // setCurrentIndex. So setCurSel sends no CBN_SELCHANGE.
    QObject::connect(c, &QComboBox::activated, c, [this](int) { notifyCommand(CBN_SELCHANGE); });
    // There is a line edit only when the combo is editable. textEdited, unlike textChanged, stays
    // silent when setWindowText changes the text.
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
    // A negative index or one past the end appends, and the real position is returned: with three
    // entries, both -1 and 7 give 3.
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
    // An index past the end leaves the selection alone. A negative one clears it but also returns
    // false, so false doesn't by itself mean that nothing changed.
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
    // Stored as a 64-bit integer so that a pointer-sized value fits; itemData reads it back the
    // same way.
    if (c && index >= 0 && index < c->count()) c->setItemData(index, QVariant::fromValue<qulonglong>(data));
}

std::uintptr_t ComboBox::itemData(int index) const {
    QComboBox* c = combo(nativeWidget());
    if (!c || index < 0 || index >= c->count()) return 0;
    // An entry that never had data set converts to 0, the same result as for a bad index.
    return static_cast<std::uintptr_t>(c->itemData(index).toULongLong());
}

int ComboBox::findStringExact(const std::wstring& text) const {
    QComboBox* c = combo(nativeWidget());
    if (!c) return CB_ERR;
    // MatchFixedString compares the whole text but ignores case, so "OPEN" finds "Open".
    int i = c->findText(qt::str(text), Qt::MatchFixedString);
    return i < 0 ? CB_ERR : i;
}

void ComboBox::showDropDown(bool show) {
    QComboBox* c = combo(nativeWidget());
    if (!c) return;
    // Both calls reach the NotifyingCombo overrides, so opening or closing from code sends
    // CBN_DROPDOWN or CBN_CLOSEUP too.
    if (show)
        c->showPopup();
    else
        c->hidePopup();
}

void ComboBox::choose(int index) {
    QComboBox* c = combo(nativeWidget());
    if (!c || index < 0 || index >= c->count()) return;
    // Set before the signal, so a CBN_SELCHANGE handler that asks curSel gets the new entry. The
    // signal is emitted by hand because setCurrentIndex doesn't emit activated.
    c->setCurrentIndex(index);
    emit c->activated(index);
}

void ComboBox::drawItem(DrawItem& item) {
    // The item is a local of the paint code, so its address holds only during this call. Without a
    // parent nothing is sent and the entry stays unpainted.
    if (Window* p = parent()) p->dispatch(WM_DRAWITEM, static_cast<WParam>(id()), reinterpret_cast<LParam>(&item));
}

}  // namespace plat
