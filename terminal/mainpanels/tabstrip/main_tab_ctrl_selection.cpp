// The strip's selection and clicks: resolving and showing the current
// category and item, check marks, and the buttons' click handlers.
#include "tabstrip/main_tab_ctrl_base.h"

namespace ui {

// ---- Selection ---------------------------------------------------------------------------------------

CTalvorMainTabCtrlBase::Resolved CTalvorMainTabCtrlBase::Resolve(int category, int item, int subItem) const {
    // The category must be found by its id, but an item or sub-item that isn't found falls back to
    // the current one one level up. So (3, -1, -1) yields category 3 with the item and sub-item
    // last current in it. An unknown category leaves all three null.
    Resolved r;
    r.category = FindCategory(category);
    if (!r.category) return r;
    r.item = r.category->FindItem(item);
    if (!r.item) r.item = r.category->currentItem;
    if (!r.item) return r;
    r.subItem = r.item->FindSubItem(subItem);
    if (!r.subItem) r.subItem = r.item->currentSubItem;
    return r;
}

void CTalvorMainTabCtrlBase::SetCurrent(int category, int item, int subItem, int notify) {
    if (!eventHandler) return;
    const Resolved r = Resolve(category, item, subItem);
    // The handler sees the completed ids, not the ones passed in, with -1 for each part that
    // stayed null. Nothing in the strip changes until it accepts.
    if (eventHandler->OnSelect(IdOf(r.category), IdOf(r.item), IdOf(r.subItem)) != 0) ApplySelection(r, notify);
    Repaint();
}

// Takes the same steps as SetCurrent but is virtual, so a derived strip can change what clicks on
// categories and plain items do without affecting SetCurrent.
void CTalvorMainTabCtrlBase::Select(int category, int item, int subItem, int notify) {
    if (!eventHandler) return;
    const Resolved r = Resolve(category, item, subItem);
    if (eventHandler->OnSelect(IdOf(r.category), IdOf(r.item), IdOf(r.subItem)) != 0) ApplySelection(r, notify);
    Repaint();
}

void CTalvorMainTabCtrlBase::ApplySelection(const Resolved& r, int historyFlag) {
    ShowCategory(r.category);
    if (r.category) SetCategoryCurrentItem(r.category, r.item);
    if (r.item && r.item->currentSubItem != r.subItem) {
        // The new sub-item is stored before SetText runs again with the same text, so anything the
        // item works out there already sees it. The measured flag is cleared before the layout for
        // the same reason.
        r.item->currentSubItem = r.subItem;
        r.item->SetText(r.item->text);
        if (r.category) {
            r.category->measured = false;
            LayoutItems(r.category);
        }
    }
    // AddHistory takes the sub-item before the item; swapping these would record the wrong page.
    if (historyFlag && r.category && r.item) AddHistory(r.category->id, IdOf(r.subItem), r.item->id);
}

void CTalvorMainTabCtrlBase::ShowCategory(CTabCategory* category) {
    // This comes before the early return so that an uncategorised label goes away even when its
    // page is left for the category that is already current.
    DropUncategorisedItem();
    if (category == currentCategory) return;
    if (CTabCategory* old = currentCategory) {
        old->SetPushed(false);
        old->itemsPanel->SetVisible(false);
        if (old->toolPanel) old->toolPanel->SetVisible(false);
    }
    currentCategory = category;
    if (category) {
        // The category is laid out while its panel is still to be shown, so the items have their
        // places when it appears.
        LayoutItems(category);
        category->itemsPanel->SetVisible(true);
        if (category->toolPanel) category->toolPanel->SetVisible(true);
        category->SetPushed(true);
    }
    Repaint();
}

void CTalvorMainTabCtrlBase::SetCategoryCurrentItem(CTabCategory* c, CTabItem* item) {
    if (!c) return;
    // A null item clears the selection: the old item and the overflow button both lose their
    // pushed look.
    if (!item) {
        if (c->currentItem) c->currentItem->SetPushed(false);
        c->currentItem = nullptr;
        if (c->overflowButton) c->overflowButton->SetPushed(false);
        return;
    }
    if (c->currentItem && c->currentItem != item) c->currentItem->SetPushed(false);
    item->SetPushed(true);
    c->currentItem = item;
    if (c->overflowButton) c->overflowButton->SetPushed(c->IndexOf(item) >= c->firstHidden);
}

void CTalvorMainTabCtrlBase::SetItemCheck(int category, int button, bool checked) {
    if (!eventHandler) return;
    CTabCategory* c = FindCategory(category);
    if (!c || c != currentCategory) return;
    // The category is already current here, so this call only drops an uncategorised label.
    ShowCategory(c);
    if (CTabItem* t = c->FindTool(button)) t->SetPushed(checked);
    Repaint();
}

// ---- Mouse -----------------------------------------------------------------------------------------

void CTalvorMainTabCtrlBase::OnCategoryClicked(CEventObject* sender, CTalvorArgs&) {
    auto* c = dynamic_cast<CTabCategory*>(sender);
    // The two -1 ids make Resolve return to the item and sub-item last used in this category.
    if (c) Select(c->id, -1, -1, 1);
}

void CTalvorMainTabCtrlBase::OnItemClicked(CEventObject* sender, CTalvorArgs&) {
    auto* i = dynamic_cast<CTabItem*>(sender);
    // Items with sub-items are left to OnItemReleased, which needs the mouse position; handling
    // them here too would select twice.
    if (!i || i->HasSubItems()) return;
    Select(i->category, i->id, -1, 1);
}

void CTalvorMainTabCtrlBase::OnItemReleased(CEventObject* sender, CTalvorMouseArgs& args) {
    auto* i = dynamic_cast<CTabItem*>(sender);
    if (!i || !i->HasSubItems()) return;
    // The right end of the button, marker width plus 10 pixels, opens the menu. With the right
    // edge at 200 and a marker of 12, that is x from 178 on. Left of it, the current sub-item is
    // selected again, or nothing happens if there is none.
    if (i->rect.right - args.x <= dropDownMarkerWidth + 10) {
        ShowSubItemMenu(i);
    } else if (i->currentSubItem) {
        SetCurrent(i->category, i->id, i->currentSubItem->id, 1);
    }
}

void CTalvorMainTabCtrlBase::OnOverflowReleased(CEventObject* sender, CTalvorMouseArgs&) {
    if (auto* i = dynamic_cast<CTabItem*>(sender)) ShowOverflowMenu(FindCategory(i->category));
}

void CTalvorMainTabCtrlBase::OnToolClicked(CEventObject* sender, CTalvorArgs&) {
    auto* t = dynamic_cast<CTabItem*>(sender);
    if (t && eventHandler) eventHandler->OnToolButton(t->category, t->id, t->rect.left, t->rect.bottom);
}

void CTalvorMainTabCtrlBase::OnDropDownReleased(CEventObject* sender, CTalvorMouseArgs&) {
    if (auto* d = dynamic_cast<CTabItemEx*>(sender)) ShowDropDownMenu(d);
}

void CTalvorMainTabCtrlBase::OnFixedButtonClicked(CEventObject* sender, CTalvorArgs&) {
    // These five run the strip's own methods, which check for a missing handler where they need
    // one. The buttons below only forward to the handler, hence the test between the two groups.
    if (sender == backButton) return GoBack();
    if (sender == forwardButton) return GoForward();
    if (sender == historyButton) return ShowHistoryMenu();
    if (sender == homeButton) return GoHome();
    if (sender == tradeButton) return ShowTradeMenu();
    if (!eventHandler) return;
    if (sender == closeButton) return eventHandler->OnClose();
    if (sender == restoreButton) return eventHandler->OnMaximize();
    if (sender == minButton) return eventHandler->OnMinimize();
    if (sender == logoButton) return eventHandler->OnLogo();
    if (sender == helpButton) return eventHandler->OnHelp();
    if (sender == suggestButton) return eventHandler->OnSuggest();
}

void CTalvorMainTabCtrlBase::GoHome() {
    if (categories.empty() || categories.front()->items.empty()) return;
    CTabCategory* first = categories.front().get();
    CTabItem* s = first->items.front().get();
    if (currentCategory) {
        // From another category, the first step asks for the first category with its remembered
        // item. The second step then asks for its first item unless that is already current, so
        // going home can call OnSelect twice.
        if (currentCategory != first) SetCurrent(first->id, -1, -1, 1);
        if (!currentCategory || !currentCategory->currentItem || currentCategory->currentItem == s) return;
        SetCurrent(first->id, s->id, -1, 1);
        return;
    }
    // Without a current category, home acts only when an uncategorised page's label is showing.
    if (!uncategorisedItem) return;
    SetCurrent(first->id, s->id, -1, 1);
}

}  // namespace ui
