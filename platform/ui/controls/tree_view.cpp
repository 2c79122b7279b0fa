#include "tree_view.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "ui/qt_convert.h"

namespace plat {
namespace {

// Items carry their TreeItem name; names are never reused in a tree.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

QTreeWidget* tree(QWidget* w) { return static_cast<QTreeWidget*>(w); }

TreeItem idOf(const QTreeWidgetItem* item) { return item ? item->data(0, kIdRole).toULongLong() : 0; }

QTreeWidgetItem* find(QTreeWidget* t, TreeItem id) {
    if (!t || id == 0) return nullptr;
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        if (idOf(*it) == id) return *it;
    return nullptr;
}

}  // namespace

TreeView::~TreeView() { destroy(); }

QWidget* TreeView::createWidget(QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setProperty("plat.nextId", QVariant::fromValue<qulonglong>(1));
    return t;
}

void TreeView::onCreated() {
    QTreeWidget* t = tree(nativeWidget());
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (quiet()) return;
        NotifyTreeView n;
        n.itemOld = idOf(before);
        n.itemNew = idOf(now);
        notifyParent(n.hdr, TVN_SELCHANGED);
    });
    auto expanded = [this](QTreeWidgetItem* item, bool on) {
        if (quiet()) return;
        NotifyTreeView n;
        n.itemNew = idOf(item);
        n.expanded = on;
        notifyParent(n.hdr, TVN_ITEMEXPANDED);
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [expanded](QTreeWidgetItem* i) { expanded(i, true); });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [expanded](QTreeWidgetItem* i) { expanded(i, false); });
    QObject::connect(t, &QTreeWidget::itemClicked, t, [this](QTreeWidgetItem* i, int) {
        NotifyTreeView n;
        n.itemNew = idOf(i);
        notifyParent(n.hdr, NM_CLICK);
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem* i, int) {
        NotifyTreeView n;
        n.itemNew = idOf(i);
        notifyParent(n.hdr, NM_DBLCLK);
    });
}

LResult TreeView::handleMessage(Message& m) {
    if (m.id == WM_RBUTTONUP) {
        NotifyTreeView n;
        n.itemNew = hitTest(pointFromLParam(m.lparam));
        notifyParent(n.hdr, NM_RCLICK);
    }
    return Control::handleMessage(m);
}

TreeItem TreeView::insertItem(const std::wstring& text, TreeItem parent, TreeItem after, std::uintptr_t data) {
    QTreeWidget* t = tree(nativeWidget());
    if (!t) return 0;
    QTreeWidgetItem* p = parent == kTreeRoot ? t->invisibleRootItem() : find(t, parent);
    if (!p) return 0;
    const TreeItem id = t->property("plat.nextId").toULongLong();
    t->setProperty("plat.nextId", QVariant::fromValue<qulonglong>(id + 1));
    auto* item = new QTreeWidgetItem(QStringList{qt::str(text)});
    item->setData(0, kIdRole, QVariant::fromValue<qulonglong>(id));
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    Quiet q(*this);
    if (after == kTreeFirst) {
        p->insertChild(0, item);
    } else {
        // After a sibling of the parent; an unknown item appends.
        QTreeWidgetItem* a = after == kTreeLast ? nullptr : find(t, after);
        const int sibling = a ? p->indexOfChild(a) : -1;
        p->insertChild(sibling >= 0 ? sibling + 1 : p->childCount(), item);
    }
    return id;
}

bool TreeView::deleteItem(TreeItem id) {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    if (!item) return false;
    Quiet q(*this);
    delete item;
    return true;
}

void TreeView::deleteAllItems() {
    Quiet q(*this);
    if (QTreeWidget* t = tree(nativeWidget())) t->clear();
}

std::wstring TreeView::text(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    return item ? qt::wstr(item->text(0)) : std::wstring();
}

void TreeView::setText(TreeItem id, const std::wstring& text) {
    if (QTreeWidgetItem* item = find(tree(nativeWidget()), id)) item->setText(0, qt::str(text));
}

std::uintptr_t TreeView::itemData(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    return item ? static_cast<std::uintptr_t>(item->data(0, kDataRole).toULongLong()) : 0;
}

void TreeView::setItemData(TreeItem id, std::uintptr_t data) {
    if (QTreeWidgetItem* item = find(tree(nativeWidget()), id))
        item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
}

TreeItem TreeView::parentItem(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    return item ? idOf(item->parent()) : 0;
}

TreeItem TreeView::childItem(TreeItem id) const {
    QTreeWidget* t = tree(nativeWidget());
    if (!t) return 0;
    QTreeWidgetItem* p = id == kTreeRoot ? t->invisibleRootItem() : find(t, id);
    return p && p->childCount() > 0 ? idOf(p->child(0)) : 0;
}

TreeItem TreeView::nextSibling(TreeItem id) const {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!item) return 0;
    QTreeWidgetItem* p = item->parent() ? item->parent() : t->invisibleRootItem();
    const int at = p->indexOfChild(item);
    return at + 1 < p->childCount() ? idOf(p->child(at + 1)) : 0;
}

int TreeView::count() const {
    QTreeWidget* t = tree(nativeWidget());
    int n = 0;
    if (t)
        for (QTreeWidgetItemIterator it(t); *it; ++it) ++n;
    return n;
}

TreeItem TreeView::selected() const {
    QTreeWidget* t = tree(nativeWidget());
    return t ? idOf(t->currentItem()) : 0;
}

bool TreeView::select(TreeItem id) {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!t || (!item && id != 0)) return false;
    Quiet q(*this);
    t->setCurrentItem(item);
    return true;
}

bool TreeView::expand(TreeItem id, bool on) {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    if (!item) return false;
    Quiet q(*this);
    item->setExpanded(on);
    return true;
}

bool TreeView::isExpanded(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    return item && item->isExpanded();
}

TreeItem TreeView::hitTest(Point p) const {
    QTreeWidget* t = tree(nativeWidget());
    if (!t) return 0;
    return idOf(t->itemAt(t->viewport()->mapFrom(t, qt::point(p))));
}

Rect TreeView::itemRect(TreeItem id) const {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!item) return {};
    return qt::rect(t->visualItemRect(item).translated(t->viewport()->pos()));
}

void TreeView::ensureVisible(TreeItem id) {
    QTreeWidget* t = tree(nativeWidget());
    if (QTreeWidgetItem* item = find(t, id)) t->scrollToItem(item);
}

}  // namespace plat
