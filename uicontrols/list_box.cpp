/*
 * Keeps a list's entries outside the window and mirrors them into it. The vectors texts and
 * itemPanels run in parallel, and their index is also the window's entry number, so an entry added
 * to or removed from one must be added to or removed from the others; itemIndex holds the caller's
 * data by panel. Entries can be added before a window exists, and OnHostCreate then hands the
 * texts over. Input reaches handleMessage, which hit-tests it and raises the item signals, while
 * drawItem paints one row at a time.
 */
#include "list_box.h"

#include "control_factory.h"
#include "draw_helpers.h"

namespace ui {

CTalvorListBox::CTalvorListBox() { typeName = L"LISTBOX"; }

CTalvorListBox::~CTalvorListBox() {
    // With the window gone first, no row can be painted from a panel that ResetItems deletes, and
    // ResetItems skips its window call.
    destroy();
    ResetItems();
}

void CTalvorListBox::OnHostCreate(HWND host) {
    if (!host || !host->exists()) return;
    if (!exists() && !create(*host, 0, plat::Rect{},
                             plat::LBS_NOINTEGRALHEIGHT | plat::LBS_OWNERDRAWFIXED | plat::LBS_NOTIFY,
                             plat::ws::Visible))
        return;
    setItemHeight(itemHeight);
    setColors(bgColor, textColor);
    SetHwnd(this);
    rect = {};
    // Added in order, so that the window's entry numbers match the indexes of texts and
    // itemPanels.
    for (const std::wstring& t : texts) addString(t);
}

CTalvorControlBase* CTalvorListBox::GetItem(int index) const {
    if (index < 0 || index >= static_cast<int>(itemPanels.size())) return nullptr;
    return itemPanels[index];
}

int CTalvorListBox::HitTestItem(plat::Point p) const {
    for (int i = 0; i < count(); ++i) {
        if (itemRect(i).contains(p)) return i;
    }
    return -1;
}

int CTalvorListBox::AddItem(const std::wstring& text, std::uintptr_t data) {
    texts.push_back(text);
    CTalvorControlBase* panel = itemTemplate ? CTalvorControlFactory::GetInstance()->Clone(itemTemplate.get()) : nullptr;
    // The panel is not part of a control tree; the list owns it through itemPanels and deletes it.
    if (panel) panel->parent = nullptr;
    // Pushed even when null, to keep the index the same as in texts. The data is stored under the
    // panel, so an entry without one keeps none and GetItemData answers 0.
    itemPanels.push_back(panel);
    if (panel) itemIndex[panel] = data;
    if (exists()) addString(text);
    return static_cast<int>(texts.size()) - 1;
}

void CTalvorListBox::DeleteItem(int index) {
    if (index < 0 || index >= static_cast<int>(texts.size())) return;
    texts.erase(texts.begin() + index);
    CTalvorControlBase* panel = itemPanels[index];
    itemPanels.erase(itemPanels.begin() + index);
    // The data goes with the panel; otherwise a later panel allocated at the same address could be
    // found with the old data.
    itemIndex.erase(panel);
    delete panel;
    // By the time the window drops its row, texts and itemPanels already have the new numbering,
    // which drawItem uses for a repaint.
    if (exists()) deleteString(index);
}

void CTalvorListBox::ResetItems() {
    for (CTalvorControlBase* p : itemPanels) delete p;
    itemPanels.clear();
    itemIndex.clear();
    texts.clear();
    if (exists()) resetContent();
}

int CTalvorListBox::DeleteAllItems() {
    ResetItems();
    return 0;  // what LB_RESETCONTENT answers
}

// The caller owns the result: it is not entered in itemPanels, so ResetItems will not delete it.
CTalvorPanel* CTalvorListBox::CreateItemPanel() const {
    if (!itemTemplate) return nullptr;
    auto* panel = new CTalvorPanel();
    panel->CopyFrom(*itemTemplate);
    return panel;
}

std::uintptr_t CTalvorListBox::GetItemData(CTalvorControlBase* panel) const {
    auto it = itemIndex.find(panel);
    return it == itemIndex.end() ? 0 : it->second;
}

void CTalvorListBox::Emit(signal2<CEventObject*, CTalvorArgs&>& s) {
    CTalvorArgs a;
    s.emit(this, a);
}

plat::LResult CTalvorListBox::handleMessage(plat::Message& m) {
    const plat::Point p = plat::pointFromLParam(m.lparam);
    switch (m.id) {
        case plat::WM_MOUSEMOVE:
            if (hoverSelect) {
                const int i = HitTestItem(p);
                // Selecting only on a change spares a reselection at each mouse move inside the
                // same row.
                if (i != -1 && i != curSel()) setCurSel(i);
            }
            break;
        case plat::WM_LBUTTONDOWN:
            // Raised before the base handles the press, so a receiver that asks for the selection
            // may still get the previous entry.
            if (HitTestItem(p) != -1) Emit(itemPressedSignal);
            break;
        case plat::WM_LBUTTONUP:
            if (HitTestItem(p) != -1) Emit(itemClickedSignal);
            break;
        case plat::WM_RBUTTONUP:
            if (HitTestItem(p) != -1) Emit(itemRightClickedSignal);
            break;
        case plat::WM_RBUTTONDOWN:
            // The standard list box does not select on a right press, so it is done here.
            if (rightClickSelect) {
                if (const int i = HitTestItem(p); i != -1) setCurSel(i);
            }
            break;
        case plat::WM_LBUTTONDBLCLK: {
            const plat::LResult r = plat::ListBox::handleMessage(m);
            if (HitTestItem(p) != -1) Emit(itemDoubleClickedSignal);
            return r;
        }
        case plat::WM_VSCROLL: {
            // The base scrolls first, so that receivers find the rows at their new places.
            const plat::LResult r = plat::ListBox::handleMessage(m);
            Emit(scrolledSignal);
            return r;
        }
        default: break;
    }
    return plat::ListBox::handleMessage(m);
}

void CTalvorListBox::drawItem(plat::DrawItem& item) {
    plat::Canvas* g = item.canvas;
    if (!g) return;
    const bool selected = item.itemState & plat::ODS_SELECTED;
    g->fillRect(item.rcItem, selected ? selBgColor : bgColor);
    if (drawMode == 1) {
        // The entry's full text: long texts are not cut at a buffer size.
        const std::wstring t = item.itemId >= 0 && item.itemId < static_cast<int>(texts.size())
                                   ? texts[item.itemId]
                                   : text(item.itemId);
        StringFormat format;
        format.alignment = StringAlignment::Near;
        format.lineAlignment = StringAlignment::Center;
        format.lineLimit = true;
        format.ellipsis = true;
        DrawString(g, t, DefaultFont(), item.rcItem, format, selected ? selTextColor : textColor);
    } else if (drawMode == 2) {
        // An itemId of -1, which an empty list box can send, gets null here and leaves just the
        // background.
        CTalvorControlBase* panel = GetItem(item.itemId);
        if (!panel) return;
        const plat::Point o = item.rcItem.topLeft();
        // The panel is placed at each paint because its row's rectangle changes with scrolling.
        // The clip keeps it from drawing over neighbouring rows and is undone by restore.
        panel->Move(item.rcItem.width(), item.rcItem.height(), &o, false);
        g->save();
        g->intersectClipRect(item.rcItem);
        CTalvorPaintArgs args(g, &item.rcItem);
        panel->Paint(args);
        g->restore();
    }
}

}  // namespace ui
