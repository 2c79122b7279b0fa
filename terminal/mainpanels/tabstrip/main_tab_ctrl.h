#pragma once
// The main window's strip: the base strip plus the cloud-indicator
// category's drop-down of groups and its three view-mode buttons. Also the
// helpers that act on a drop-down's entries.
//
// Threads: UI thread only.

#include "tabstrip/main_tab_ctrl_base.h"

namespace ui {

// Deletes all the item's sub-items and forgets its current sub-item.
void ClearDropDownItems(CTabItem* item);
// The sub-item with the id (compared as 16-bit values) becomes current;
// none when there is no such sub-item.
void SetDropDownCurrent(CTabItem* item, int subItemId);

// Id of the cloud drop-down and of the view buttons in their category.
inline constexpr int kTabCloudDropDownId = 4;

class CTalvorMainTabCtrl : public CTalvorMainTabCtrlBase {
public:
    CTalvorMainTabCtrl();
    ~CTalvorMainTabCtrl() override;

    void RemoveAll() override;
    // Selecting a plain item of the cloud category hides the view buttons
    // and clears the drop-down's choice; the selection is applied whatever
    // OnSelect answers.
    void Select(int category, int item, int subItem, int notify) override;
    // Coming back to the cloud category reopens the group shown last.
    void ShowCategory(CTabCategory* category) override;
    void ShowDropDownMenu(CTabItemEx* item) override;
    void BuildDropDownMenu(CTabItemEx* item, menu::CTalvorMenu& menu);
    void OnDropDownMenuCommand(CTabItemEx* item, int command);

    // View buttons 1 to 3 and the group drop-down; the tool panel becomes
    // 392 wide.
    void CreateCloudEditors(int category);
    // With the cloud drop-down: OnCloudGroupItem for the sub-item with the
    // id, and the view buttons are shown. Nothing for a null drop-down.
    void DispatchDropDownChoice(CTabItemEx* dropDown, int subItemId);

    CTabCategory* GetCloudCategory() const { return cloudCategory; }
    CTabItemEx* GetCloudDropDown() const { return cloudDropDown; }
    CTabItemEx* GetLastDropDown() const { return lastDropDown; }
    CTabItem* GetCloudViewButton(int index) const { return index >= 0 && index < 3 ? cloudViewButtons[index] : nullptr; }

private:
    void ShowCloudViewButtons(bool shown);

    CTabCategory* cloudCategory = nullptr;
    CTabItemEx* cloudDropDown = nullptr;
    CTabItemEx* lastDropDown = nullptr;
    CTabItem* cloudViewButtons[3] = {nullptr, nullptr, nullptr};
};

}  // namespace ui
