// The strip's pop-up menus: an item's sub-items, a category's hidden items
// (">>"), the trade button's channels and entries, the navigation history.
#include "menu/menu.h"
#include "tabstrip/main_tab_ctrl_base.h"

namespace ui {

int CTalvorMainTabCtrlBase::TrackMenu(menu::CTalvorMenu& m) {
    const plat::Point at = plat::Window::cursorPos();
    return m.TrackPopupMenu(at.x, at.y);
}

// ---- Sub-items of an item ----------------------------------------------------------------------------

void CTalvorMainTabCtrlBase::BuildSubItemMenu(CTabItem* item, menu::CTalvorMenu& m) {
    // A check mark needs both the item to be current in the shown category and the sub-item to be
    // current in that item.
    const bool itemIsCurrent = currentCategory && currentCategory->currentItem == item;
    for (const auto& s : item->subItems) {
        if (s->separator) {
            m.AppendItem(nullptr, 0, L"", true);
            continue;
        }
        // The sub-item's id serves directly as the command, which is why OnSubItemMenuCommand can
        // pass it on to SetCurrent unchanged.
        menu::CTalvorMenuItem* entry = m.AppendItem(nullptr, s->id, s->text);
        entry->checked = itemIsCurrent && item->currentSubItem == s.get();
    }
}

void CTalvorMainTabCtrlBase::OnSubItemMenuCommand(CTabItem* item, int command) {
    // Only negative values mean that nothing was chosen; 0 can be a real sub-item id and must get
    // through.
    if (command < 0) return;
    SetCurrent(item->category, item->id, command, 1);
}

void CTalvorMainTabCtrlBase::ShowSubItemMenu(CTabItem* item) {
    if (!item || !currentCategory) return;
    menu::CTalvorMenu m;
    m.Create(this);
    BuildSubItemMenu(item, m);
    // Both ids are read before the menu opens, because the item pointer may no longer be valid
    // once TrackMenu returns.
    const std::uint16_t category = item->category;
    const int id = item->id;
    const int command = TrackMenu(m);
    // The menu's loop may have rebuilt the strip: the item is found again.
    if (CTabItem* again = FindItem(category, id)) OnSubItemMenuCommand(again, command);
}

// ---- Hidden items of a category -----------------------------------------------------------------------

bool CTalvorMainTabCtrlBase::BuildOverflowMenu(CTabCategory* c, menu::CTalvorMenu& m) {
    // The choices are cleared before the early return, so commands of an earlier menu can't be
    // matched against another category.
    overflowChoices.clear();
    if (!c || c->firstHidden < 0 || c->firstHidden >= static_cast<int>(c->items.size())) return false;
    // The new size is the command, so numbering starts at 1 and each command is its index plus
    // one. A hidden item 5 with sub-items 1 and 2 gives command 1 for (5, -1), 2 for (5, 1) and 3
    // for (5, 2). Separators take no slot, so they don't shift the numbers.
    auto choice = [this](int item, int sub) {
        overflowChoices.emplace_back(item, sub);
        return static_cast<int>(overflowChoices.size());
    };
    for (std::size_t k = static_cast<std::size_t>(c->firstHidden); k < c->items.size(); ++k) {
        CTabItem* i = c->items[k].get();
        if (i->separator || !i->shown) continue;
        if (i->HasSubItems()) {
            menu::CTalvorMenuItem* parentEntry = m.AppendItem(nullptr, choice(i->id, -1), i->menuTitle);
            for (const auto& s : i->subItems) {
                if (s->separator) {
                    m.AppendItem(parentEntry, 0, L"", true);
                    continue;
                }
                menu::CTalvorMenuItem* entry = m.AppendItem(parentEntry, choice(i->id, s->id), s->text);
                // Unlike BuildSubItemMenu, this marks the item's remembered sub-item even when the
                // item itself is not the current one.
                entry->checked = i->currentSubItem == s.get();
            }
        } else {
            menu::CTalvorMenuItem* entry = m.AppendItem(nullptr, choice(i->id, -1), i->text);
            entry->checked = c->currentItem == i;
        }
    }
    return true;
}

void CTalvorMainTabCtrlBase::OnOverflowMenuCommand(CTabCategory* c, int command) {
    // This also catches the -1 of a dismissed menu and a category that FindCategory no longer
    // found after the menu closed.
    if (!c || command < 1 || command > static_cast<int>(overflowChoices.size())) return;
    // A stored sub-item of -1 lets Resolve fall back to the item's current sub-item.
    const auto [item, sub] = overflowChoices[static_cast<std::size_t>(command - 1)];
    SetCurrent(c->id, item, sub, 1);
}

void CTalvorMainTabCtrlBase::ShowOverflowMenu(CTabCategory* c) {
    if (!c) return;
    menu::CTalvorMenu m;
    m.Create(this);
    if (!BuildOverflowMenu(c, m)) return;
    // Only the id is kept across the menu's loop; the category is looked up again afterwards, as
    // in ShowSubItemMenu.
    const int id = c->id;
    const int command = TrackMenu(m);
    OnOverflowMenuCommand(FindCategory(id), command);
}

// ---- Trade button -------------------------------------------------------------------------------------

void CTalvorMainTabCtrlBase::BuildTradeMenu(menu::CTalvorMenu& m) {
    if (!tradeChannels.empty()) {
        for (const auto& ch : tradeChannels) {
            // The base of 10 keeps channel commands, for ids from 0 up, clear of the fixed
            // commands 0 to 3: channel 2 becomes command 12. OnTradeMenuCommand must use the same
            // base to find the channel again.
            menu::CTalvorMenuItem* entry = m.AppendItem(nullptr, ch.id + kTabTradeChannelBase, ch.name);
            entry->checked = ch.selected;
        }
        // The separator belongs to the channel block, so without channels the menu starts directly
        // with the fixed entries.
        m.AppendItem(nullptr, 0, L"", true);
    }
    // The spot-trading page, by the name its pane and prompt carry.
    m.AppendItem(nullptr, kTabTradeSpot, L"现货交易");
    m.AppendItem(nullptr, kTabTradeSetup, L"设置委托");
    m.AppendItem(nullptr, kTabTradeOptions, L"修改委托");
    m.AppendItem(nullptr, kTabTradeHelp, L"帮助");
}

void CTalvorMainTabCtrlBase::OnTradeMenuCommand(int command) {
    // Command 0 is the setup entry, so only negative values may be turned away here.
    if (!eventHandler || command < 0) return;
    switch (command) {
        case kTabTradeSetup: eventHandler->OnTradeSetup(); return;
        case kTabTradeOptions: eventHandler->OnTradeOptions(); return;
        case kTabTradeHelp: eventHandler->OnTradeHelp(); return;
        case kTabTradeSpot: eventHandler->OnSpotTradePage(); return;
        default: break;
    }
    // Whatever is not a fixed command is compared with the channels as they are now; a channel
    // removed while the menu was open matches nothing and the command is dropped.
    for (const auto& ch : tradeChannels) {
        if (ch.id + kTabTradeChannelBase == command) {
            const CTabTradeChannel chosen = ch;  // the handler may refill the list
            eventHandler->OnTradeChannel(chosen.id, chosen.name);
            return;
        }
    }
}

void CTalvorMainTabCtrlBase::ShowTradeMenu() {
    if (!eventHandler) return;
    menu::CTalvorMenu m;
    m.Create(this);
    BuildTradeMenu(m);
    OnTradeMenuCommand(TrackMenu(m));
}

// ---- History ------------------------------------------------------------------------------------------

void CTalvorMainTabCtrlBase::BuildHistoryMenu(menu::CTalvorMenu& m) {
    // Commands start at 1, so the newest entry, index 0, is command 1 and OnHistoryMenuCommand
    // subtracts one again.
    for (std::size_t i = 0; i < history.size(); ++i) m.AppendItem(nullptr, static_cast<int>(i) + 1, history[i].text);
}

void CTalvorMainTabCtrlBase::OnHistoryMenuCommand(int command) {
    // The bounds are tested against the current list, which may have become shorter while the menu
    // was open.
    if (command < 1 || command > static_cast<int>(history.size())) return;
    Replay(history[static_cast<std::size_t>(command - 1)]);
}

void CTalvorMainTabCtrlBase::ShowHistoryMenu() {
    if (history.empty()) return;
    menu::CTalvorMenu m;
    m.Create(this);
    BuildHistoryMenu(m);
    OnHistoryMenuCommand(TrackMenu(m));
}

}  // namespace ui
