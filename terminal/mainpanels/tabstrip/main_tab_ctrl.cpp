/*
 * Adds a drop-down of groups and three view buttons to one category of the strip and keeps them in
 * step with the selection. A choice travels from ShowDropDownMenu through BuildDropDownMenu and
 * TrackMenu to OnDropDownMenuCommand and DispatchDropDownChoice, which hands the sub-item to the
 * event handler. Selecting a plain item of that category undoes the choice. The cloud pointers
 * refer to controls owned by the base's category list, so they stay null until CreateCloudEditors
 * runs and must be dropped whenever that list is cleared.
 */
#include "tabstrip/main_tab_ctrl.h"

#include "menu/menu.h"

namespace ui {

void ClearDropDownItems(CTabItem* item) {
    if (item) item->ClearSubItems();
}

void SetDropDownCurrent(CTabItem* item, int subItemId) {
    if (item) item->currentSubItem = item->FindSubItem(subItemId);
}

CTalvorMainTabCtrl::CTalvorMainTabCtrl() = default;

CTalvorMainTabCtrl::~CTalvorMainTabCtrl() {
    // The base destroys the window; the cloud references go with it.
    eventHandler = nullptr;
    // Destroying here, before the base destructor runs, lets the RemoveAll call made for
    // WM_DESTROY still reach this class's override.
    destroy();
    cloudCategory = nullptr;
    cloudDropDown = lastDropDown = nullptr;
}

void CTalvorMainTabCtrl::RemoveAll() {
    CTalvorMainTabCtrlBase::RemoveAll();
    cloudCategory = nullptr;
    cloudDropDown = nullptr;
    lastDropDown = nullptr;
    cloudViewButtons[0] = cloudViewButtons[1] = cloudViewButtons[2] = nullptr;
}

void CTalvorMainTabCtrl::ShowCloudViewButtons(bool shown) {
    for (CTabItem* b : cloudViewButtons) {
        if (b) b->SetVisible(shown);
    }
    Repaint();
}

void CTalvorMainTabCtrl::CreateCloudEditors(int category) {
    struct View {
        int id;
        const wchar_t* normal;
        const wchar_t* hover;
        CTabButtonRect rect;
    };
    // These offsets count from the panel's right edge, so button 1 is the rightmost: in the 392
    // wide panel it spans 355 to 391 and button 3 spans 283 to 319. The drop-down counts from the
    // left and spans 168 to 242.
    static constexpr View kViews[] = {
        {1, L"TabCtl_GraphNormal", L"TabCtl_GraphHover", {1, 4, 36, 22}},
        {2, L"TabCtl_MultNormal", L"TabCtl_MultHover", {37, 4, 36, 22}},
        {3, L"TabCtl_ListNormal", L"TabCtl_ListHover", {73, 4, 36, 22}},
    };
    for (const View& v : kViews) AddToolButton(v.id, category, L"", v.normal, v.hover, v.hover, L"", v.rect);
    cloudDropDown = AddDropDownButton(kTabCloudDropDownId, category, L"", L"关闭菜单", L"TabCtl_2Normal",
                                      L"TabCtl_2Hover", L"TabCtl_2Down", L"", {168, 3, 74, 22});
    CTabCategory* c = FindCategory(category);
    if (!c || !c->toolPanel) return;
    for (int k = 0; k < 3; ++k) cloudViewButtons[k] = c->FindTool(k + 1);
    cloudCategory = c;
    SetEditorWidth(c, 392);
}

void CTalvorMainTabCtrl::Select(int category, int item, int subItem, int notify) {
    if (!eventHandler) return;
    const Resolved r = Resolve(category, item, subItem);
    // Without a resolved item the group choice and the view buttons are left as they are.
    if (r.category && r.category == cloudCategory && r.item && r.item != cloudDropDown) {
        ShowCloudViewButtons(false);
        if (cloudDropDown) cloudDropDown->currentSubItem = nullptr;
    }
    eventHandler->OnSelect(IdOf(r.category), IdOf(r.item), IdOf(r.subItem));
    ApplySelection(r, notify);
    Repaint();
}

void CTalvorMainTabCtrl::ShowCategory(CTabCategory* category) {
    CTalvorMainTabCtrlBase::ShowCategory(category);
    // OnDropDownMenuCommand sets the category's current item to null when a group is picked, so a
    // non-null one here means a plain item is showing and no group is to be reopened.
    if (!cloudCategory || currentCategory != cloudCategory || cloudCategory->currentItem) return;
    if (!lastDropDown || lastDropDown != cloudDropDown || !cloudDropDown->currentSubItem) return;
    auto* handler = dynamic_cast<CTalvorMainTabCtrlEventHandler*>(eventHandler);
    if (!handler) return;
    const CTabSubItem shownLast = *cloudDropDown->currentSubItem;
    handler->OnCloudGroupItem(shownLast.id, shownLast.text);
}

void CTalvorMainTabCtrl::BuildDropDownMenu(CTabItemEx* d, menu::CTalvorMenu& m) {
    for (const auto& s : d->subItems) {
        if (s->separator) {
            m.AppendItem(nullptr, 0, L"", true);
            continue;
        }
        // The sub-item id sits in the high word and the low word stays 0, which keeps it apart
        // from the menuText entry's command 1: id 5 becomes 327680, and OnDropDownMenuCommand
        // shifts it back to 5.
        menu::CTalvorMenuItem* entry = m.AppendItem(nullptr, static_cast<int>(s->id) << 16, s->text);
        entry->checked = d->currentSubItem == s.get();
    }
    if (!d->menuText.empty()) m.AppendItem(nullptr, 1, d->menuText);
}

void CTalvorMainTabCtrl::OnDropDownMenuCommand(CTabItemEx* d, int command) {
    if (!d || command == -1) return;
    const int low = command & 0xFFFF;
    if (low == 1 || low == 2) return;
    if (d != cloudDropDown) return;
    if (CTabCategory* c = FindCategory(d->category)) SetCategoryCurrentItem(c, nullptr);
    lastDropDown = d;
    DispatchDropDownChoice(d, (command >> 16) & 0xFFFF);
}

void CTalvorMainTabCtrl::DispatchDropDownChoice(CTabItemEx* d, int subItemId) {
    if (!d || d != cloudDropDown) return;
    CTabSubItem* s = d->FindSubItem(subItemId);
    if (!s) return;
    const CTabSubItem chosen = *s;  // the handler may rebuild the list
    if (auto* handler = dynamic_cast<CTalvorMainTabCtrlEventHandler*>(eventHandler)) {
        handler->OnCloudGroupItem(chosen.id, chosen.text);
    }
    ShowCloudViewButtons(true);
}

void CTalvorMainTabCtrl::ShowDropDownMenu(CTabItemEx* d) {
    if (!d || !eventHandler || eventHandler->OnMenuOpening() == 0) return;
    menu::CTalvorMenu m;
    m.Create(this);
    BuildDropDownMenu(d, m);
    const int command = TrackMenu(m);
    // The strip may have been rebuilt while the menu ran.
    if (d != cloudDropDown) return;
    OnDropDownMenuCommand(d, command);
}

}  // namespace ui
