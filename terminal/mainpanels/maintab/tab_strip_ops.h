#pragma once
// What the main tab controller asks of its strip: building categories,
// items and sub-items, selecting, the custom-stock and cloud tool buttons,
// the cloud group drop-down, the trade channels, the logo and the history.
// The main window's strip answers it; tests answer it with a recording
// double. Ids are 16-bit values, -1 (65535) for none.
//
// Threads: the main window's thread.

#include <string>

namespace maintab {

class TabStripOps {
public:
    virtual ~TabStripOps() = default;

    virtual void RemoveAll() = 0;
    virtual bool AddCategory(int id, const std::wstring& text, int editorWidth) = 0;
    virtual bool AddItem(int item, int category, const std::wstring& text) = 0;
    virtual bool AddSubItem(int category, int item, int subItem, const std::wstring& text) = 0;
    virtual bool AddItemSeparater(int category) = 0;
    virtual void SetItemText(int category, int item, const std::wstring& text) = 0;
    virtual void SetItemVisible(int category, int item, bool shown) = 0;
    virtual int ShowUncategorcialItem(int category, int item, const std::wstring& text,
                                      const std::wstring& text2) = 0;
    virtual void SetCurrent(int category, int item, int subItem, bool notify) = 0;
    virtual void SetItemCheck(int category, int button, bool checked) = 0;
    virtual void ClearCategoryItems(int category) = 0;
    virtual void CreateSelfBlockEditors(int category) = 0;
    virtual void CreateCloudEditors(int category) = 0;

    // The cloud category's group drop-down (none until CreateCloudEditors
    // found the category with a tool panel).
    virtual bool HasCloudDropDown() const = 0;
    virtual void ClearCloudGroups() = 0;
    virtual void AddCloudGroup(int subItem, const std::wstring& text) = 0;
    virtual void AddCloudSeparator() = 0;
    virtual void SetCloudCurrent(int subItem) = 0;

    virtual void ClearTradeChannels() = 0;
    virtual bool AddTradeChannel(int id, const std::wstring& name) = 0;
    virtual void SelectTradeChannel(int id) = 0;
    // The name of the channel with the id; empty when there is none.
    virtual std::wstring GetTradeChannelName(int id) const = 0;

    virtual void LoadLogoImage(const std::wstring& path) = 0;
    virtual void SetActiveLook(bool active) = 0;
    virtual void SetMaximized(bool maximized) = 0;
    virtual void GoBack() = 0;
};

}  // namespace maintab
