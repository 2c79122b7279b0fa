/*
 * Joins the TabStripOps interface to a real tab window, so that the controller's calls need no
 * knowledge of the window class. That class is only declared here, which keeps its header out of
 * the files that include this one. The strip is the window's sole owner.
 */
#pragma once
// The controller's strip in the main window: the main category tab window
// (ui::CTalvorMainTabCtrl) behind the operations the controller uses.
//
// Threads: the main window's thread.

#include <memory>

#include "maintab/tab_strip_ops.h"

namespace ui {
class CTalvorMainTabCtrl;
}

namespace maintab {

class MainTabStrip : public TabStripOps {
public:
    // The window exists as soon as this returns, so the other methods need no null check on
    // strip_.
    MainTabStrip();
    ~MainTabStrip() override;

    // The reference is to the same window that the operations below act on, and it must not
    // outlive this strip.
    ui::CTalvorMainTabCtrl& Window() { return *strip_; }

    void RemoveAll() override;
    bool AddCategory(int id, const std::wstring& text, int editorWidth) override;
    bool AddItem(int item, int category, const std::wstring& text) override;
    bool AddSubItem(int category, int item, int subItem, const std::wstring& text) override;
    bool AddItemSeparater(int category) override;
    void SetItemText(int category, int item, const std::wstring& text) override;
    void SetItemVisible(int category, int item, bool shown) override;
    int ShowUncategorcialItem(int category, int item, const std::wstring& text, const std::wstring& text2) override;
    void SetCurrent(int category, int item, int subItem, bool notify) override;
    void SetItemCheck(int category, int button, bool checked) override;
    void ClearCategoryItems(int category) override;
    void CreateSelfBlockEditors(int category) override;
    void CreateCloudEditors(int category) override;
    // Tells the caller whether the four cloud group calls below will have an effect; without a
    // drop-down they return silently.
    bool HasCloudDropDown() const override;
    void ClearCloudGroups() override;
    void AddCloudGroup(int subItem, const std::wstring& text) override;
    void AddCloudSeparator() override;
    void SetCloudCurrent(int subItem) override;
    void ClearTradeChannels() override;
    bool AddTradeChannel(int id, const std::wstring& name) override;
    void SelectTradeChannel(int id) override;
    std::wstring GetTradeChannelName(int id) const override;
    void LoadLogoImage(const std::wstring& path) override;
    void SetActiveLook(bool active) override;
    void SetMaximized(bool maximized) override;
    void GoBack() override;

private:
    // The unique_ptr member and the declared destructor leave the class neither copyable nor
    // movable.
    std::unique_ptr<ui::CTalvorMainTabCtrl> strip_;
};

}  // namespace maintab
