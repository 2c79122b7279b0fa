/*
 * Turns a Menu, a plain list of items with shared submenus, into a live QMenu for the length of
 * one `track` call and maps the user's choice back to an item id. `track` either asks the
 * installed answerer or builds the Qt menu, records it in the list of open menus and blocks in its
 * event loop. `openMenu` and `playOpenMenuMouse` work on the last recorded menu, so they find one
 * only when called from inside that loop. Answerer and list are process-wide statics.
 */
#include "menu.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include "canvas.h"
#include "image.h"
#include "image_internal.h"
#include "message.h"
#include "message_ids.h"
#include "qt_convert.h"
#include "window.h"

namespace plat {
namespace {

std::function<int(const Menu&, Point)>& answerer() {
    static std::function<int(const Menu&, Point)> a;
    return a;
}

// The menus of Menu::track open now, innermost last.
std::vector<QPointer<QMenu>>& openMenus() {
    // QPointer becomes null when its menu is destroyed, so readers test both for an empty list and
    // for a null last entry.
    static std::vector<QPointer<QMenu>> menus;
    return menus;
}

// One owner-drawn item: a widget the size its owner measured, which the
// menu lays out as any item (as wide as the widest) and which paints the
// item through the owner for the state the menu gives it. The menu itself
// handles the mouse and the keys over it, so the item highlights and is
// chosen as a plain one.
class OwnerDrawnItem : public QWidget {
public:
    // The owner measures once, here; a size it would give later is not asked for while the menu is
    // open. Negative sizes become 0.
    OwnerDrawnItem(QMenu& menu, QAction& action, const Menu::Item& item, MenuOwnerDraw& ownerDraw)
        : menu_(menu), action_(action), item_(item), ownerDraw_(ownerDraw) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        MenuMeasureItem m;
        m.id = item.id;
        m.text = &item.text;
        ownerDraw.measureItem(m);
        size_ = QSize(std::max(0, m.itemWidth), std::max(0, m.itemHeight));
    }
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The item is painted into an image of its own and then copied to the widget, so the
        // owner's coordinates start at 0,0 and its drawing cannot reach neighbouring items. The
        // size is at least 1 by 1 even for an item measured as 0.
        const QSize area = size().expandedTo(QSize(1, 1));
        Image picture(area.width(), area.height());
        {
            Canvas canvas(picture);
            MenuDrawItem d;
            d.dc = &canvas;
            d.rcItem = Rect{0, 0, area.width(), area.height()};
            d.id = item_.id;
            d.text = &item_.text;
            // Selected and grayed come from the live Qt menu and action; checked comes from the
            // item's own flags.
            if (menu_.activeAction() == &action_) d.itemState |= ODS_SELECTED;
            if (!action_.isEnabled()) d.itemState |= ODS_GRAYED;
            if (item_.flags & MF_CHECKED) d.itemState |= ODS_CHECKED;
            ownerDraw_.drawItem(d);
        }
        QPainter(this).drawImage(QPoint(0, 0), picture.impl().image);
    }

private:
    QMenu& menu_;
    QAction& action_;
    // Refers into the Menu's item vector, so nothing may be appended to that menu while it is
    // shown.
    const Menu::Item& item_;
    MenuOwnerDraw& ownerDraw_;
    QSize size_;
};

// The menu of owner-drawn items; a borderless one has no frame or margin.
class OwnerDrawnMenu : public QMenu {
public:
    OwnerDrawnMenu(MenuOwnerDraw& ownerDraw, bool borderless) : ownerDraw_(ownerDraw) {
        if (borderless) setStyleSheet("QMenu { border: 0px; padding: 0px; margin: 0px; }");
    }
    // The menu owns the action and the action owns the widget, so both go when the menu does.
    QAction* addOwnerDrawn(const Menu::Item& item) {
        auto* action = new QWidgetAction(this);
        action->setDefaultWidget(new OwnerDrawnItem(*this, *action, item, ownerDraw_));
        addAction(action);
        return action;
    }

private:
    MenuOwnerDraw& ownerDraw_;
};

// Adds exactly one action per item, separators included, which keeps Qt's action order equal to
// the item order. `ownerDrawn` is `q` itself or null; submenus get null, so their MF_OWNERDRAW
// items show as plain ones.
void build(QMenu& q, const Menu& m, OwnerDrawnMenu* ownerDrawn) {
    for (const auto& item : m.items()) {
        if (item.flags & MF_SEPARATOR) {
            q.addSeparator();
            continue;
        }
        QString text = qt::str(item.text);
        // "&x" marks the mnemonic in both systems; a tab separates the
        // accelerator text.
        if (item.submenu) {
            QMenu* sub = q.addMenu(text);
            build(*sub, *item.submenu, nullptr);
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        // An owner-drawn item's text is its owner's to draw.
        const bool owned = ownerDrawn != nullptr && (item.flags & MF_OWNERDRAW);
        QAction* a = owned ? ownerDrawn->addOwnerDrawn(item) : q.addAction(text);
        // The id travels in the action's data, where `track` reads it back, also for an item
        // chosen in a submenu.
        a->setData(item.id);
        a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED) {
            // Qt ignores setChecked on an action that is not checkable, so this order matters.
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

}  // namespace

void Menu::appendItem(int id, const std::wstring& text, std::uint32_t flags) { items_.push_back({id, text, flags, nullptr}); }
void Menu::appendSeparator() { items_.push_back({0, {}, MF_SEPARATOR, nullptr}); }
void Menu::appendSubmenu(const std::wstring& text, Menu submenu) {
    // Copies of a Menu share their submenus: checking an item inside a submenu shows in each copy,
    // while top-level items are separate.
    items_.push_back({0, text, MF_POPUP, std::make_shared<Menu>(std::move(submenu))});
}

// Searches depth first in item order, so the first of several equal ids wins. Separators and the
// submenu entries themselves never match.
const Menu::Item* Menu::find(int id) const {
    for (const auto& item : items_) {
        if (item.submenu) {
            if (const Item* found = item.submenu->find(id)) return found;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

bool Menu::checkItem(int id, bool checked) {
    Item* item = const_cast<Item*>(find(id));
    if (!item) return false;
    item->flags = checked ? (item->flags | MF_CHECKED) : (item->flags & ~MF_CHECKED);
    return true;
}

bool Menu::enableItem(int id, bool enabled) {
    Item* item = const_cast<Item*>(find(id));
    if (!item) return false;
    // Enabling clears both bits, disabling sets only MF_GRAYED: flags 0x2 become 0x0 when enabled
    // and 0x1 when disabled again.
    item->flags = enabled ? (item->flags & ~(MF_GRAYED | MF_DISABLED)) : (item->flags | MF_GRAYED);
    return true;
}

int Menu::track(Point screen, Handle owner, std::uint32_t flags) const {
    int chosen = 0;
    if (answerer()) {
        chosen = answerer()(*this, screen);
        // Only an existing, enabled command can be chosen.
        const Item* item = find(chosen);
        if (!item || (item->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    } else {
        std::unique_ptr<QMenu> q;
        OwnerDrawnMenu* ownerDrawn = nullptr;
        if (ownerDraw_) {
            auto menu = std::make_unique<OwnerDrawnMenu>(*ownerDraw_, borderless_);
            ownerDrawn = menu.get();
            q = std::move(menu);
        } else {
            q = std::make_unique<QMenu>();
        }
        build(*q, *this, ownerDrawn);
        openMenus().push_back(q.get());
        // Runs a nested event loop until the menu closes. A `track` called from within it pushes
        // and pops its own entry before this one returns, so the last entry is this menu's again.
        QAction* a = q->exec(qt::point(screen));
        openMenus().pop_back();
        chosen = a ? a->data().toInt() : 0;
    }
    // The posted wparam has room for 16 bits of the id: 70000 would arrive as 4464, though the
    // return value keeps it whole. The id is returned even when it was also posted.
    if (chosen != 0 && owner != 0 && !(flags & TPM_RETURNCMD)) post(owner, WM_COMMAND, makeWParam(static_cast<std::uint16_t>(chosen), 0), 0);
    return chosen;
}

void setMenuAnswerer(std::function<int(const Menu&, Point)> a) { answerer() = std::move(a); }

std::optional<OpenMenu> openMenu() {
    if (openMenus().empty() || !openMenus().back()) return std::nullopt;
    QMenu* q = openMenus().back();
    OpenMenu view;
    view.picture = std::make_shared<Image>();
    // At least 1 by 1, since a QImage without area is null and cannot be painted on. It starts
    // transparent because a new QImage's pixels are uninitialized.
    QImage shot(q->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    q->render(&shot);
    view.picture->impl().image = shot;
    const QRect onScreen = q->geometry();
    view.screen = Rect::fromSize(onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height());
    for (QAction* a : q->actions()) {
        const QRect r = q->actionGeometry(a);
        view.itemRects.push_back(Rect::fromSize(r.x(), r.y(), r.width(), r.height()));
    }
    return view;
}

bool playOpenMenuMouse(std::uint32_t message, Point menuPoint) {
    if (openMenus().empty() || !openMenus().back()) return false;
    QMenu* q = openMenus().back();
    const QPointF local(menuPoint.x, menuPoint.y);
    const QPointF global = q->mapToGlobal(local);
    // The move goes first for a click too, so that the menu makes the item under the point its
    // active one before the button goes down.
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(q, &move);
    if (message == WM_LBUTTONDOWN) {
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(q, &press);
        // QMenu triggers the item on release, so one WM_LBUTTONDOWN plays the whole click. Other
        // messages play just the move.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(q, &release);
    }
    return true;
}

}  // namespace plat
