/*
 * Wraps a QListWidget as a single-selection list addressed by index. The text and the caller's
 * data live in the widget's items, while this class keeps only the entry height. The list's own
 * setters hold a Quiet, because Qt signals a changed current row for them as well as for the user.
 * With LBS_OWNERDRAWFIXED a delegate takes over painting and passes each entry through drawItem()
 * to the parent.
 */
#include "list_box.h"

#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "owner_draw.h"
#include "ui/qt_convert.h"
#include "ui/window_internal.h"

namespace plat {
namespace {

// Translates Qt's paint request into a DrawItem and calls the owner's virtual drawItem(), so a
// subclass can paint by itself instead of asking the parent. The owner is looked up on each call
// because the widget can outlive the ListBox.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    // `list` is the list box's widget, the delegate's parent.
    explicit OwnerDrawDelegate(QWidget* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ListBox* owner = detail::liveOwner<ListBox>(list_);
        if (!owner) return;  // destroyed, waiting for deletion
        detail::paintWithCanvas(*painter, option.rect, [&](Canvas& c, const Rect& r) {
            DrawItem item;
            item.ctlType = ODT_LISTBOX;
            item.ctlId = owner->id();
            item.itemId = index.row();
            item.hwndItem = owner->handle();
            item.canvas = &c;
            item.rcItem = r;
            // An entry that was given no data holds an invalid QVariant, which converts to 0.
            item.itemData = static_cast<std::uintptr_t>(index.data(Qt::UserRole).toULongLong());
            if (option.state & QStyle::State_Selected) item.itemState |= ODS_SELECTED;
            if (option.state & QStyle::State_HasFocus) item.itemState |= ODS_FOCUS;
            if (!(option.state & QStyle::State_Enabled)) item.itemState |= ODS_DISABLED;
            owner->drawItem(item);
        });
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only the height is replaced, so owner-drawn entries follow itemHeight() whatever their
        // font would need.
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        const ListBox* owner = detail::liveOwner<ListBox>(list_);
        return owner ? QSize(natural.width(), owner->itemHeight()) : natural;
    }

private:
    QWidget* list_;
};

QListWidget* list(QWidget* w) { return static_cast<QListWidget*>(w); }

}  // namespace

ListBox::~ListBox() { destroy(); }

QWidget* ListBox::createWidget(QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    if (controlStyle() & LBS_OWNERDRAWFIXED) l->setItemDelegate(new OwnerDrawDelegate(l));
    return l;
}

void ListBox::onCreated() {
    QListWidget* l = list(nativeWidget());
    // The row number can change without the user, for instance when an entry is inserted above the
    // current one, hence the quiet() test.
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this](int) {
        if (!quiet()) notifyCommand(LBN_SELCHANGE);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [this](QListWidgetItem*) { notifyCommand(LBN_DBLCLK); });
}

int ListBox::addString(const std::wstring& text) { return insertString(-1, text); }

int ListBox::insertString(int index, const std::wstring& text) {
    QListWidget* l = list(nativeWidget());
    if (!l) return LB_ERR;
    // An index outside the list appends: with 3 entries, both -1 and 7 become 3, and 3 is
    // returned.
    if (index < 0 || index > l->count()) index = l->count();
    auto* item = new QListWidgetItem(qt::str(text));
    // The height is given to each item on insertion; setItemHeight() updates the ones already
    // present.
    item->setSizeHint(QSize(0, itemHeight_));
    Quiet q(*this);
    l->insertItem(index, item);
    return index;
}

bool ListBox::deleteString(int index) {
    QListWidget* l = list(nativeWidget());
    if (!l || index < 0 || index >= l->count()) return false;
    Quiet q(*this);
    // takeItem() removes the entry from the widget and hands over its ownership, so it must be
    // deleted here.
    delete l->takeItem(index);
    return true;
}

void ListBox::resetContent() {
    Quiet q(*this);
    if (QListWidget* l = list(nativeWidget())) l->clear();
}

int ListBox::count() const {
    QListWidget* l = list(nativeWidget());
    return l ? l->count() : 0;
}

int ListBox::curSel() const {
    QListWidget* l = list(nativeWidget());
    // Qt keeps the current row and the selection apart. A row that is current but not selected
    // counts as no selection.
    return l && l->currentRow() >= 0 && l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : LB_ERR;
}

bool ListBox::setCurSel(int index) {
    QListWidget* l = list(nativeWidget());
    if (!l || index >= l->count()) return false;
    Quiet q(*this);
    // Clearing returns false although it succeeds, so for a negative index the result doesn't
    // signal a failure. The current row is reset too, so that choosing the same row again is a
    // change.
    if (index < 0) {
        l->clearSelection();
        l->setCurrentRow(-1);
        return false;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

std::wstring ListBox::text(int index) const {
    QListWidget* l = list(nativeWidget());
    return l && index >= 0 && index < l->count() ? qt::wstr(l->item(index)->text()) : std::wstring();
}

void ListBox::setItemData(int index, std::uintptr_t data) {
    QListWidget* l = list(nativeWidget());
    if (l && index >= 0 && index < l->count()) l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
}

std::uintptr_t ListBox::itemData(int index) const {
    QListWidget* l = list(nativeWidget());
    if (!l || index < 0 || index >= l->count()) return 0;
    return static_cast<std::uintptr_t>(l->item(index)->data(Qt::UserRole).toULongLong());
}

void ListBox::setItemHeight(int height) {
    itemHeight_ = std::max(1, height);
    QListWidget* l = list(nativeWidget());
    if (!l) return;
    // Each item carries its own size hint, so the existing ones are rewritten before the layout is
    // redone.
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSizeHint(QSize(0, itemHeight_));
    l->doItemsLayout();
}

Rect ListBox::itemRect(int index) const {
    QListWidget* l = list(nativeWidget());
    if (!l || index < 0 || index >= l->count()) return {};
    QRect r = l->visualItemRect(l->item(index));
    // visualItemRect() is relative to the viewport. Adding the viewport's position gives
    // coordinates of the whole control: with a 1-pixel frame, an entry at y = 32 is returned at y
    // = 33.
    r.translate(l->viewport()->pos());
    return qt::rect(r);
}

int ListBox::itemFromPoint(Point p) const {
    QListWidget* l = list(nativeWidget());
    if (!l) return LB_ERR;
    // The reverse of the shift in itemRect(): the client point is mapped into the viewport before
    // the lookup.
    QListWidgetItem* item = l->itemAt(l->viewport()->mapFrom(l, qt::point(p)));
    return item ? l->row(item) : LB_ERR;
}

int ListBox::topIndex() const {
    QListWidget* l = list(nativeWidget());
    if (!l) return 0;
    // Looks up the entry just inside the viewport's top left corner. An empty list gives 0, the
    // same as a list scrolled to its start.
    QListWidgetItem* item = l->itemAt(QPoint(1, 1));
    return item ? l->row(item) : 0;
}

void ListBox::setTopIndex(int index) {
    QListWidget* l = list(nativeWidget());
    if (l && index >= 0 && index < l->count()) l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
}

void ListBox::drawItem(DrawItem& item) {
    // The parent paints during this call; the record and its canvas are not to be kept afterwards.
    if (Window* p = parent()) p->dispatch(WM_DRAWITEM, static_cast<WParam>(id()), reinterpret_cast<LParam>(&item));
}

}  // namespace plat
