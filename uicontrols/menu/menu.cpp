/*
 * Builds a menu's tree of panels and items and runs it once. Create must come first, because
 * AppendItem and TrackPopupMenu need the root panel it makes; without one they return null and -1.
 * The menu owns the root panel, a panel its items and an item its sub-menu panel, so dropping the
 * root frees the whole tree.
 */
#include "menu/menu.h"

namespace menu {

namespace {
CTalvorMenu*& current() {
    static CTalvorMenu* c = nullptr;
    return c;
}
}  // namespace

CTalvorMenu* CTalvorMenu::Current() { return current(); }

CTalvorMenu::CTalvorMenu() = default;

CTalvorMenu::~CTalvorMenu() {
    if (current() == this) current() = nullptr;
    DestroyPanelTree();
}

void CTalvorMenu::DestroyPanelTree() { rootPanel.reset(); }

int CTalvorMenu::Create(plat::Window* ownerWindow) {
    DestroyPanelTree();
    // The result is still 1, but the old tree is gone and there is no root, so nothing can be
    // appended or shown.
    if (!ownerWindow) return 1;
    owner = ownerWindow;
    rootPanel = std::make_unique<CTalvorMenuPanel>(ownerWindow, nullptr);
    rootPanel->ApplySkin(0, skinKeys);
    rootPanel->owningMenu = this;
    return 1;
}

CTalvorMenuItem* CTalvorMenu::AppendItem(CTalvorMenuItem* parentItem, CTalvorMenu& menu, int command,
                                         const std::wstring& text, bool separator) {
    CTalvorMenuPanel* root = menu.rootPanel.get();
    if (!root) return nullptr;
    CTalvorMenuPanel* panel = root;
    if (parentItem) {
        if (!parentItem->subMenu) {
            parentItem->subMenu = std::make_unique<CTalvorMenuPanel>(root->ownerWindow, root);
            // A sub-menu is skinned one level deeper than the panel holding its parent item: depth
            // 0 leads to 1.
            const int parentDepth = parentItem->ownerPanel ? parentItem->ownerPanel->depth : 0;
            parentItem->subMenu->ApplySkin(parentDepth + 1, menu.skinKeys);
            parentItem->subMenu->owningMenu = &menu;
        }
        panel = parentItem->subMenu.get();
    }
    auto item = std::make_unique<CTalvorMenuItem>();
    item->ownerPanel = panel;
    if (separator)
        item->separator = 1;
    else
        item->SetItem(command, text, L"");
    panel->items.push_back(std::move(item));
    // Items are allocated singly, so this pointer outlasts later appends; it dies with the tree.
    return panel->items.back().get();
}

int CTalvorMenu::TrackPopupMenu(int x, int y) {
    if (!rootPanel) {
        current() = nullptr;
        return -1;
    }
    tracking = 1;
    current() = this;
    rootPanel->Open(owner, true, x, y);
    // Copied now, because DestroyPanelTree frees the panel that holds it.
    const int result = rootPanel->result;
    tracking = 0;
    DestroyPanelTree();
    current() = nullptr;
    return result;
}

}  // namespace menu
