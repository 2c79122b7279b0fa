/*
 * Builds the main window's menu bar and shortcuts from two constant tables. mainMenuBar turns the
 * first into a plat::Menu, and installMainMenu copies that into Qt widgets. Menu items and
 * shortcuts alike end as a posted WM_COMMAND with the command number in wparam.
 */
#include "app/main_menu.h"

#include <array>

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace browserhost {

namespace {

struct MenuEntry {
    const wchar_t* menu;
    const wchar_t* item;
    int command;
};

constexpr std::array<MenuEntry, 2> kMenuEntries{{
    {L"文件(&F)", L"退出(&X)", kCommandExit},
    {L"帮助(&H)", L"关于(&A) ...", kCommandAbout},
}};

struct Accelerator {
    wchar_t character;
    int command;
};

constexpr std::array<Accelerator, 2> kAccelerators{{{L'?', kCommandAbout}, {L'/', kCommandAbout}}};

}  // namespace

plat::Menu mainMenuBar() {
    plat::Menu bar;
    for (const MenuEntry& e : kMenuEntries) {
        plat::Menu popup;
        popup.appendItem(e.command, e.item);
        bar.appendSubmenu(e.menu, std::move(popup));
    }
    return bar;
}

// Reads the same table the installed shortcuts are made from: '?' with Alt gives 104, and '?'
// without Alt gives 0.
int acceleratorCommand(wchar_t character, bool alt) {
    if (!alt) return 0;
    for (const Accelerator& a : kAccelerators)
        if (a.character == character) return a.command;
    return 0;
}

int installMainMenu(plat::Window& window) {
    QWidget* widget = window.nativeWidget();
    if (!widget) return 0;
    const plat::Handle target = window.handle();
    // Captures the handle by value, not the window reference, so the stored callbacks do not
    // depend on the reference given to this call.
    const auto command = [target](int id) { plat::post(target, plat::WM_COMMAND, static_cast<plat::WParam>(id), 0); };
    // The widget is the Qt parent of the bar and of the shortcuts below, and deletes them with
    // itself.
    auto* bar = new QMenuBar(widget);
    const plat::Menu menus = mainMenuBar();
    for (const plat::Menu::Item& top : menus.items()) {
        QMenu* menu = bar->addMenu(QString::fromStdWString(top.text));
        for (const plat::Menu::Item& item : top.submenu->items()) {
            QAction* action = menu->addAction(QString::fromStdWString(item.text));
            QObject::connect(action, &QAction::triggered, widget, [command, id = item.id] { command(id); });
        }
    }
    for (const Accelerator& a : kAccelerators) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | QChar(a.character).unicode()), widget);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget, [command, id = a.command] { command(id); });
    }
    bar->adjustSize();
    // No layout manages the bar, so its width is set by hand here and again by resizeMainMenu.
    bar->setGeometry(0, 0, widget->width(), bar->sizeHint().height());
    bar->show();
    return bar->sizeHint().height();
}

void resizeMainMenu(plat::Window& window) {
    QWidget* widget = window.nativeWidget();
    if (!widget) return;
    // Limited to direct children so that a menu bar deeper inside the page's widgets is not
    // stretched instead.
    if (auto* bar = widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setGeometry(0, 0, widget->width(), bar->height());
}

}  // namespace browserhost
