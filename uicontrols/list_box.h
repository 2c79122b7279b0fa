#pragma once
// Window-backed owner-drawn list box. Each entry is drawn as its text
// (draw mode 1) or as its item panel (draw mode 2), a copy of the template
// panel made when the entry is added. Item signals carry no index: the
// receivers ask the list.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_base.h"
#include "panel.h"
#include "ui/controls/list_box.h"

namespace ui {

class CTalvorListBox : public plat::ListBox, public CTalvorWindowControl {
public:
    CTalvorListBox();
    ~CTalvorListBox() override;
    void OnHostCreate(HWND host) override;
    plat::LResult handleMessage(plat::Message& m) override;
    void drawItem(plat::DrawItem& item) override;

    // The item panel at an index; null out of range.
    CTalvorControlBase* GetItem(int index) const;
    // The first entry whose rectangle holds the client point; -1 when none.
    int HitTestItem(plat::Point p) const;
    // Appends an entry (its text kept in full) with a copy of the template
    // panel when there is one; returns its index.
    int AddItem(const std::wstring& text, std::uintptr_t data = 0);
    // Out-of-range indexes are ignored.
    void DeleteItem(int index);
    void ResetItems();
    // Deletes every item panel, then clears the list; 0 as LB_RESETCONTENT.
    int DeleteAllItems();
    // A new panel copying the item template (the caller fills it and adds
    // it as an item); null without a template.
    CTalvorPanel* CreateItemPanel() const;
    // The caller's data of an item panel (0 when none).
    std::uintptr_t GetItemData(CTalvorControlBase* panel) const;
    int ItemCount() const { return static_cast<int>(texts.size()); }

    signal2<CEventObject*, CTalvorArgs&> itemClickedSignal, itemPressedSignal, itemRightClickedSignal,
        itemDoubleClickedSignal, scrolledSignal;
    int hoverSelect = 0;
    int rightClickSelect = 0;
    int itemHeight = 25;
    int drawMode = 1;
    int border = 1;
    plat::Color borderColor = 0;
    plat::Color bgColor = 0xFFFF00, textColor = 0, selBgColor = 0xFFFF00, selTextColor = 0;
    std::unique_ptr<CTalvorPanel> itemTemplate;
    std::vector<CTalvorControlBase*> itemPanels;  // owned; one per entry (may be null)
    std::map<CTalvorControlBase*, std::uintptr_t> itemIndex;
    std::vector<std::wstring> texts;  // the entries' full texts

private:
    void Emit(signal2<CEventObject*, CTalvorArgs&>& s);
};

}  // namespace ui
