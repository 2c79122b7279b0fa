/*
 * Wraps a one-column QTreeWidget in which callers name items by number instead of by pointer. An
 * index kept as a child of the widget turns names into items, and item data roles hold the
 * caller's value, picture numbers, check state and background. Qt signals and mouse messages
 * become notifications to the parent; changes made under a Quiet still update pictures and check
 * state but are not reported. Insertion and deletion must keep the index in step with the tree,
 * since nearly every lookup goes through it. Label editing and tips use helper widgets of their
 * own.
 */
#include "tree_view.h"

#include <unordered_map>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "ui/controls/check_indicator.h"
#include "ui/image_internal.h"
#include "ui/native_theme.h"
#include "ui/qt_convert.h"
#include "ui/window_internal.h"

namespace plat {
namespace {

// Items carry their TreeItem name; names are never reused in a tree.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kSelImageRole = Qt::UserRole + 4;
// The check state last seen by the itemChanged handler, which compares it with the box to tell a
// check change from other item changes.
constexpr int kCheckRole = Qt::UserRole + 5;
// The item's own background, kept apart from its brush because setDropHighlight() paints over the
// brush.
constexpr int kBackRole = Qt::UserRole + 6;

// The pictures of the strip, kept with the widget (a child object of
// this name and class only).
struct TreeIcons : QObject {
    std::vector<QPixmap> list;
};
constexpr const char* kIconsName = "plat.treeIcons";

// Creates the holder on first use; the widget owns it through the parent link. TreeIcons declares
// no meta-object of its own, so the search is for a plain QObject by name, and the cast relies on
// that name being used for nothing else.
std::vector<QPixmap>& icons(QWidget* w) {
    QObject* holder = w->findChild<QObject*>(kIconsName, Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new TreeIcons;
        holder->setObjectName(kIconsName);
        holder->setParent(w);
    }
    return static_cast<TreeIcons*>(holder)->list;
}

// Picks the picture for the selected or the normal state. An item with no number set, or one
// outside the list, gets an empty icon, so numbers may be set before the strip is loaded.
void showImage(QWidget* w, QTreeWidgetItem* item, bool selected) {
    const QVariant v = item->data(0, selected ? kSelImageRole : kImageRole);
    const int index = v.isValid() ? v.toInt() : -1;
    const auto& list = icons(w);
    item->setIcon(0, index >= 0 && index < static_cast<int>(list.size()) ? QIcon(list[index]) : QIcon());
}

QTreeWidget* tree(QWidget* w) { return static_cast<QTreeWidget*>(w); }

TreeItem idOf(const QTreeWidgetItem* item) { return item ? item->data(0, kIdRole).toULongLong() : 0; }

// Items by name, kept with the widget (a child object of this name and
// class only), so lookups do not walk the tree.
struct TreeIndex : QObject {
    std::unordered_map<TreeItem, QTreeWidgetItem*> items;
    TreeItem nextId = 1;  // names are never reused in a tree
};
constexpr const char* kIndexName = "plat.treeIndex";

// The tree's index; the last one asked for is remembered (UI thread only)
// until it goes away with its tree.
TreeIndex& indexOf(QTreeWidget* t) {
    static QTreeWidget* lastTree = nullptr;
    static TreeIndex* last = nullptr;
    if (t == lastTree && last) return *last;
    auto* holder = static_cast<TreeIndex*>(t->findChild<QObject*>(kIndexName, Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new TreeIndex;
        holder->setObjectName(kIndexName);
        holder->setParent(t);
        // Without this reset, a new tree created at the address of a destroyed one would match
        // lastTree and get a dangling index.
        QObject::connect(holder, &QObject::destroyed, [holder] {
            if (last == holder) {
                last = nullptr;
                lastTree = nullptr;
            }
        });
    }
    lastTree = t;
    last = holder;
    return *holder;
}

std::unordered_map<TreeItem, QTreeWidgetItem*>& index(QTreeWidget* t) { return indexOf(t).items; }

// A null tree, the name 0 and a deleted item's name all give null, so callers need only one test.
QTreeWidgetItem* find(QTreeWidget* t, TreeItem id) {
    if (!t || id == 0) return nullptr;
    auto& items = index(t);
    const auto it = items.find(id);
    return it == items.end() ? nullptr : it->second;
}

// Removes the item and its whole subtree from the index. It reads the children, so it must run
// before the item is deleted.
void forget(QTreeWidget* t, QTreeWidgetItem* item) {
    index(t).erase(idOf(item));
    for (int i = 0; i < item->childCount(); ++i) forget(t, item->child(i));
}

// The mouse resting on the tree's items: the tree shows its own tips.
class TreeTipFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return false;
        auto* viewport = static_cast<QWidget*>(watched);
        TreeView* owner = detail::liveOwner<TreeView>(viewport->parentWidget());
        if (!owner) return false;
        // The event position is relative to the viewport, while showItemTip() takes a point in the
        // tree widget, frame included.
        const QPoint at = viewport->mapTo(viewport->parentWidget(), static_cast<QHelpEvent*>(e)->pos());
        owner->showItemTip({at.x(), at.y()});
        // Consuming the event keeps the view's standard tooltip handling from running as well.
        return true;
    }
};

// The tooltip window Qt shows, if it shows.
QWidget* shownTip() {
    if (!QToolTip::isVisible()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel")) return w;
    return nullptr;
}

}  // namespace

TreeView::TreeView() { setClassName(L"SysTreeView32"); }
TreeView::~TreeView() { destroy(); }

bool TreeView::showItemTip(Point client) {
    QTreeWidget* t = tree(nativeWidget());
    if (!t) return false;
    QWidget* viewport = t->viewport();
    const QPoint at = viewport->mapFrom(t, QPoint(client.x, client.y));
    QTreeWidgetItem* item = t->itemAt(at);
    const QRect cell = item ? t->visualItemRect(item) : QRect();
    // The text's room: right of the picture, to the viewport's edge.
    const int textLeft = cell.left() + (item && !item->icon(0).isNull() ? t->iconSize().width() + 4 : 0);
    const QFontMetrics metrics(item ? item->font(0) : t->font());
    // With the text starting at 60 and 130 pixels wide, 60 + 130 + 6 = 196: the tip shows in a
    // viewport 190 wide and not in one 200 wide.
    const bool cut = item && textLeft + metrics.horizontalAdvance(item->text(0)) + 6 > viewport->width();
    if (!cut) {
        QToolTip::hideText();
        return false;
    }
    // Passing the cell makes Qt hide the tip once the mouse leaves that item.
    QToolTip::showText(viewport->mapToGlobal(at), item->text(0), viewport, cell);
    // Told once the tip window exists, so that the parent can place it.
    NotifyHeader header;
    notifyParent(header, TTN_SHOW);
    // The parent's handler may have destroyed this control or hidden the tip, so both are checked
    // again.
    return exists() && QToolTip::isVisible();
}

bool TreeView::isTipShown() const { return shownTip() != nullptr; }

bool TreeView::raiseTip() {
    QWidget* tip = shownTip();
    if (!tip) return false;
    tip->raise();
    return true;
}

QWidget* TreeView::createWidget(QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

void TreeView::onCreated() {
    QTreeWidget* t = tree(nativeWidget());
    // Tooltip events for the items arrive at the viewport, not at the tree; the tree owns the
    // filter.
    t->viewport()->installEventFilter(new TreeTipFilter(t));
    if (controlStyle() & TVS_CHECKBOXES) t->setStyleSheet(detail::checkIndicatorStyle("QTreeView"));
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this, t](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        // Pictures are swapped before the quiet test, so a selection made by the program shows the
        // right ones too.
        if (before) showImage(t, before, false);
        if (now) showImage(t, now, true);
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
    // Qt emits itemChanged for text, icon, font and data changes alike; only a check state that
    // differs from kCheckRole gets past the comparison.
    QObject::connect(t, &QTreeWidget::itemChanged, t, [this](QTreeWidgetItem* i, int) {
        if (!(controlStyle() & TVS_CHECKBOXES)) return;
        const bool now = i->checkState(0) == Qt::Checked;
        if (i->data(0, kCheckRole).toBool() == now) return;
        // Stored before the quiet test, so that silent changes are recorded too. This write emits
        // itemChanged again, and the nested call stops at the comparison because the two states
        // now match.
        i->setData(0, kCheckRole, now);
        if (quiet()) return;
        NotifyTreeView n;
        n.itemNew = idOf(i);
        n.checked = now;
        notifyParent(n.hdr, TVN_ITEMCHANGED);
    });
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

// Derives key, drag and right-click notifications from raw messages, ignores the parent's answers
// to them, and then passes the message on to Control in every case.
LResult TreeView::handleMessage(Message& m) {
    if (m.id == WM_KEYDOWN) {
        NotifyTreeKeyDown n;
        n.wVKey = static_cast<int>(m.wparam);
        notifyParent(n.hdr, TVN_KEYDOWN);
    }
    if (m.id == WM_LBUTTONDOWN) {
        pressedAt_ = pointFromLParam(m.lparam);
        // A press on empty space gives 0, which keeps the move branch below from starting a drag.
        pressed_ = hitTest(pressedAt_);
        dragReported_ = false;
    } else if (m.id == WM_LBUTTONUP) {
        pressed_ = 0;
    } else if (m.id == WM_MOUSEMOVE && pressed_ && !dragReported_ && (m.wparam & MK_LBUTTON)) {
        const Point p = pointFromLParam(m.lparam);
        // A drag needs more than 4 pixels on one axis: pressed at (100, 50), a move to (104, 50)
        // is still a click, and (105, 50) starts the drag. dragReported_ limits this to one
        // notification per press.
        if (std::abs(p.x - pressedAt_.x) > 4 || std::abs(p.y - pressedAt_.y) > 4) {
            dragReported_ = true;
            NotifyTreeView n;
            n.itemNew = pressed_;
            // The drag is reported at the point of the press, where the item was picked up, not at
            // the current mouse position.
            n.ptDrag = pressedAt_;
            notifyParent(n.hdr, TVN_BEGINDRAG);
        }
    }
    if (m.id == WM_RBUTTONUP) {
        NotifyTreeView n;
        // itemNew is 0 when the click lands beside the items.
        n.itemNew = hitTest(pointFromLParam(m.lparam));
        notifyParent(n.hdr, NM_RCLICK);
    }
    return Control::handleMessage(m);
}

// Returns the new item's name, or 0 when there is no widget or the parent is unknown. The roles
// are filled before the item joins the tree, so signals raised from then on find its name and
// check state in place.
TreeItem TreeView::insertItem(const std::wstring& text, TreeItem parent, TreeItem after, std::uintptr_t data) {
    QTreeWidget* t = tree(nativeWidget());
    if (!t) return 0;
    QTreeWidgetItem* p = parent == kTreeRoot ? t->invisibleRootItem() : find(t, parent);
    if (!p) return 0;
    const TreeItem id = indexOf(t).nextId++;
    auto* item = new QTreeWidgetItem(QStringList{qt::str(text)});
    item->setData(0, kIdRole, QVariant::fromValue<qulonglong>(id));
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    Quiet q(*this);
    if (controlStyle() & TVS_CHECKBOXES) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        // Matches the unchecked box, so the first itemChanged is not taken for a check change.
        item->setData(0, kCheckRole, false);
    }
    index(t)[id] = item;
    if (after == kTreeFirst) {
        p->insertChild(0, item);
    } else if (after == kTreeSort) {
        // After the last sibling whose text sorts at or before this one
        // (siblings inserted this way are in order).
        const QString key = item->text(0);
        // Binary search for the first sibling that sorts after the key. For "banana" among Apple,
        // Banana, Cherry: mid 1 compares equal, so lo becomes 2; mid 2 is greater, so hi becomes
        // 2, and the item goes between Banana and Cherry. Equal texts thus keep their insertion
        // order.
        int lo = 0, hi = p->childCount();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (QString::compare(p->child(mid)->text(0), key, Qt::CaseInsensitive) <= 0) lo = mid + 1;
            else hi = mid;
        }
        p->insertChild(lo, item);
    } else {
        // After a sibling of the parent; an unknown item appends.
        QTreeWidgetItem* a = after == kTreeLast ? nullptr : find(t, after);
        // An item that exists under another parent gives -1 here and is treated like an unknown
        // one.
        const int sibling = a ? p->indexOfChild(a) : -1;
        p->insertChild(sibling >= 0 ? sibling + 1 : p->childCount(), item);
    }
    return id;
}

bool TreeView::deleteItem(TreeItem id) {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!item) return false;
    Quiet q(*this);
    // Must come before the delete, which destroys the children as well and would leave their names
    // pointing at freed items.
    forget(t, item);
    delete item;
    return true;
}

// Empties the index but leaves nextId alone, so a name kept from before the clearing cannot match
// an item added later.
void TreeView::deleteAllItems() {
    Quiet q(*this);
    if (QTreeWidget* t = tree(nativeWidget())) {
        index(t).clear();
        t->clear();
    }
}

void TreeView::setRedraw(bool on) {
    QTreeWidget* t = tree(nativeWidget());
    if (!t) return;
    t->setUpdatesEnabled(on);
    if (on) t->viewport()->update();
}

std::wstring TreeView::text(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    return item ? qt::wstr(item->text(0)) : std::wstring();
}

void TreeView::setText(TreeItem id, const std::wstring& text) {
    // Needs no Quiet: the itemChanged signal this raises leaves the check state as it was, so
    // nothing is reported.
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

// Gives 0 for a top-level item, as Qt returns a null parent for it, and for an unknown name.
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
    // Top-level items have no parent() in Qt; their siblings hang off the invisible root.
    QTreeWidgetItem* p = item->parent() ? item->parent() : t->invisibleRootItem();
    const int at = p->indexOfChild(item);
    return at + 1 < p->childCount() ? idOf(p->child(at + 1)) : 0;
}

int TreeView::count() const {
    QTreeWidget* t = tree(nativeWidget());
    // Counts items at every depth, collapsed branches included, because the index holds them all.
    return t ? static_cast<int>(index(t).size()) : 0;
}

TreeItem TreeView::selected() const {
    QTreeWidget* t = tree(nativeWidget());
    return t ? idOf(t->currentItem()) : 0;
}

// The name 0 clears the selection, while an unknown name changes nothing and returns false. The
// parent is not told; choose() is the reporting counterpart.
bool TreeView::select(TreeItem id) {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!t || (!item && id != 0)) return false;
    Quiet q(*this);
    t->setCurrentItem(item);
    return true;
}

bool TreeView::choose(TreeItem id) {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!t || !item) return false;
    // Without a Quiet, the currentItemChanged handler sends TVN_SELCHANGED. If the item is already
    // current, Qt emits nothing and the call still returns true.
    t->setCurrentItem(item);
    return true;
}

bool TreeView::expand(TreeItem id, bool on) {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    if (!item) return false;
    // Keeps TVN_ITEMEXPANDED for branches the user opens or closes.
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
    // The viewport sits inside the tree's frame, so the point is shifted into it first; itemRect()
    // applies the opposite shift.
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

// Cuts the strip into pictures cx wide and as high as the strip, replacing the earlier list. A
// null strip or a width of 0 or less leaves the old pictures in place.
void TreeView::setImageStrip(const Image& strip, int cx, Color transparent) {
    QTreeWidget* t = tree(nativeWidget());
    if (!t || strip.isNull() || cx <= 0) return;
    // The colour key is applied to a clone, as the strip belongs to the caller.
    Image keyed = strip.clone();
    keyed.applyColorKey(transparent);
    auto& list = icons(t);
    list.clear();
    // Only full pictures are taken: a strip 50 wide with cx 16 gives those at 0, 16 and 32, and
    // the last 2 pixels are dropped.
    for (int x = 0; x + cx <= keyed.width(); x += cx)
        list.push_back(QPixmap::fromImage(keyed.copy(Rect::fromSize(x, 0, cx, keyed.height())).impl().image));
    t->setIconSize(QSize(cx, keyed.height()));
    // Items hold icons made from the old list, so each one is rebuilt from its stored picture
    // number.
    for (QTreeWidgetItemIterator it(t); *it; ++it) showImage(t, *it, *it == t->currentItem());
}

void TreeView::setItemImage(TreeItem id, int image, int selectedImage) {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!item) return;
    item->setData(0, kImageRole, image);
    item->setData(0, kSelImageRole, selectedImage);
    // Only one of the two numbers shows at a time; the other waits in its role until the current
    // item changes.
    showImage(t, item, item == t->currentItem());
}

int TreeView::itemImage(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    if (!item) return -1;
    const QVariant v = item->data(0, kImageRole);
    return v.isValid() ? v.toInt() : -1;
}

void TreeView::setBold(TreeItem id, bool bold) {
    if (QTreeWidgetItem* item = find(tree(nativeWidget()), id)) {
        // Starts from the item's present font so that only the weight changes.
        QFont f = item->font(0);
        f.setBold(bold);
        item->setFont(0, f);
    }
}

bool TreeView::isBold(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    return item && item->font(0).bold();
}

void TreeView::setCheck(TreeItem id, bool checked) {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    if (!item || !(controlStyle() & TVS_CHECKBOXES)) return;
    // The itemChanged handler still records the new state in kCheckRole, so the user's next click
    // is compared with the right value.
    Quiet q(*this);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool TreeView::check(TreeItem id) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    return item && item->checkState(0) == Qt::Checked;
}

void TreeView::clickCheckBox(TreeItem id) {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    if (!item || !(controlStyle() & TVS_CHECKBOXES)) return;
    // Runs without a Quiet, so the parent gets TVN_ITEMCHANGED as it does for a real click.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TreeView::setItemColors(TreeItem id, Color text, Color background) {
    if (QTreeWidgetItem* item = find(tree(nativeWidget()), id)) {
        item->setForeground(0, QColor(qt::color(text)));
        item->setBackground(0, QColor(qt::color(background)));
        item->setData(0, kBackRole, QColor(qt::color(background)));
    }
}

// Returns false and leaves both colours untouched when setItemColors() was never used on the item.
// The background is read from its role, since the brush may be showing the drop highlight.
bool TreeView::itemColors(TreeItem id, Color& text, Color& background) const {
    QTreeWidgetItem* item = find(tree(nativeWidget()), id);
    const QVariant back = item ? item->data(0, kBackRole) : QVariant();
    if (!back.isValid()) return false;
    text = qt::color(item->foreground(0).color());
    background = qt::color(back.value<QColor>());
    return true;
}

// Moves the highlight to the given item; 0 or an unknown name just removes it. The highlighted
// name lives in a property of the widget.
void TreeView::setDropHighlight(TreeItem id) {
    QTreeWidget* t = tree(nativeWidget());
    if (!t) return;
    const TreeItem old = t->property("plat.drop").toULongLong();
    // The old item gets its own background back before the new one is painted, which also makes
    // repeating the same name harmless. If it was deleted meanwhile, the lookup finds nothing, as
    // names are not reused.
    if (QTreeWidgetItem* before = find(t, old)) {
        const QVariant back = before->data(0, kBackRole);
        before->setBackground(0, back.isValid() ? QBrush(back.value<QColor>()) : QBrush());
    }
    QTreeWidgetItem* item = find(t, id);
    t->setProperty("plat.drop", QVariant::fromValue<qulonglong>(item ? id : 0));
    if (item) item->setBackground(0, QColor(qt::color(currentNativeTheme().accent)));
}

TreeItem TreeView::dropHighlight() const {
    QTreeWidget* t = tree(nativeWidget());
    return t ? t->property("plat.drop").toULongLong() : 0;
}

Image TreeView::createDragImage(TreeItem id) const {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!item) return {};
    const QFontMetrics fm(item->font(0));
    const QIcon icon = item->icon(0);
    const int iconWidth = icon.isNull() ? 0 : t->iconSize().width() + 2;
    // With a picture 16 wide and text 60 wide, iconWidth is 18 and the image 18 + 60 + 4 = 82
    // wide; the text is then drawn from x = 20 in the remaining 62 pixels.
    const int width = iconWidth + fm.horizontalAdvance(item->text(0)) + 4;
    const int height = std::max(fm.height(), icon.isNull() ? 0 : t->iconSize().height()) + 2;
    Image image(width, height);
    image.fill(currentNativeTheme().base, 160);
    QPainter p(&image.impl().image);
    if (!icon.isNull()) icon.paint(&p, QRect(1, (height - t->iconSize().height()) / 2, t->iconSize().width(), t->iconSize().height()));
    p.setFont(item->font(0));
    p.setPen(qt::color(currentNativeTheme().text));
    p.drawText(QRect(iconWidth + 2, 0, width - iconWidth - 2, height), Qt::AlignVCenter | Qt::AlignLeft, item->text(0));
    // Painting has to finish before the image is handed to the caller.
    p.end();
    return image;
}

// Opens a line edit over the item's text. Returns false for an unknown item, while another label
// is being edited, or when the parent answers TVN_BEGINLABELEDIT with non-zero. Pressing Return
// ends the edit through endEditLabel().
bool TreeView::editLabel(TreeItem id) {
    QTreeWidget* t = tree(nativeWidget());
    QTreeWidgetItem* item = find(t, id);
    if (!item || editing_) return false;
    NotifyTreeLabel begin;
    begin.item = id;
    begin.text = qt::wstr(item->text(0));
    if (notifyParent(begin.hdr, TVN_BEGINLABELEDIT) != 0) return false;
    editing_ = id;
    // A child of the viewport, because visualItemRect() gives viewport coordinates.
    auto* editor = new QLineEdit(item->text(0), t->viewport());
    // endEditLabel() finds the editor by this name.
    editor->setObjectName("plat.labelEditor");
    QRect r = t->visualItemRect(item);
    if (!item->icon(0).isNull()) r.setLeft(r.left() + t->iconSize().width() + 4);
    editor->setGeometry(r);
    editor->selectAll();
    editor->show();
    editor->setFocus();
    QObject::connect(editor, &QLineEdit::returnPressed, editor,
                     [this, editor] { endEditLabel(qt::wstr(editor->text()), false); });
    return true;
}

bool TreeView::isEditingLabel() const { return editing_ != 0; }

void TreeView::endEditLabel(const std::wstring& text, bool cancel) {
    QTreeWidget* t = tree(nativeWidget());
    if (!t || !editing_) return;
    const TreeItem id = editing_;
    // Cleared before anything else happens, so a nested call from the parent's handler returns at
    // the test above, and the parent may start a new edit.
    editing_ = 0;
    if (auto* editor = t->viewport()->findChild<QLineEdit*>("plat.labelEditor")) {
        editor->hide();
        // This can run inside the editor's own returnPressed signal, so deletion has to wait for
        // the event loop.
        editor->deleteLater();
    }
    NotifyTreeLabel end;
    end.item = id;
    end.hasText = !cancel;
    end.text = cancel ? std::wstring() : text;
    const LResult keep = notifyParent(end.hdr, TVN_ENDLABELEDIT);
    // The new text is kept only if the parent answers non-zero. setText() looks the item up again,
    // so an item deleted by the handler is simply skipped.
    if (!cancel && keep != 0) setText(id, text);
}

}  // namespace plat
