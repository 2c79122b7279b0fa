#include "menu.h"

#include <QAction>
#include <QMenu>

#include "message.h"
#include "qt_convert.h"
#include "window.h"

namespace plat {
namespace {

std::function<int(const Menu&, Point)>& answerer() {
    static std::function<int(const Menu&, Point)> a;
    return a;
}

void build(QMenu& q, const Menu& m) {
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
            build(*sub, *item.submenu);
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            continue;
        }
        QAction* a = q.addAction(text);
        a->setData(item.id);
        a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (item.flags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

}  // namespace

void Menu::appendItem(int id, const std::wstring& text, std::uint32_t flags) { items_.push_back({id, text, flags, nullptr}); }
void Menu::appendSeparator() { items_.push_back({0, {}, MF_SEPARATOR, nullptr}); }
void Menu::appendSubmenu(const std::wstring& text, Menu submenu) {
    items_.push_back({0, text, MF_POPUP, std::make_shared<Menu>(std::move(submenu))});
}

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
        QMenu q;
        build(q, *this);
        QAction* a = q.exec(qt::point(screen));
        chosen = a ? a->data().toInt() : 0;
    }
    if (chosen != 0 && owner != 0 && !(flags & TPM_RETURNCMD)) post(owner, WM_COMMAND, makeWParam(static_cast<std::uint16_t>(chosen), 0), 0);
    return chosen;
}

void setMenuAnswerer(std::function<int(const Menu&, Point)> a) { answerer() = std::move(a); }

}  // namespace plat
