#pragma once
// The buttons of the main category tab: the strip's button (click on press
// plus press and release signals), a category with its items, tool buttons
// and panels, an item (also a separator, a tool button or the overflow
// ">>" button), the drop-down tool button with an extra menu text, and one
// entry of an item's drop-down list.
//
// The strip owns every object here and sets their pushed and hover looks;
// a button never changes its own look on a press.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panel.h"
#include "push_buttons.h"

namespace ui {

class CTabButton : public CTalvorPushButtonEx {
public:
    CTabButton() = default;
    // Enabled and not pushed: takes the focus flag and, for the left button,
    // raises the click signal then the press signal.
    void OnLButtonDown(CTalvorMouseArgs& args) override;
    // Enabled: for the left button raises the release signal (also pushed).
    void OnLButtonUp(CTalvorMouseArgs& args) override;

    // Pushed (down look, stays down) or normal look with the focus dropped.
    void SetPushed(bool pushed);
    bool IsPushed() const { return pressed != 0; }

    signal2<CEventObject*, CTalvorMouseArgs&> pressSignal;
    signal2<CEventObject*, CTalvorMouseArgs&> releaseSignal;

private:
    // Expires with the button, so a press can tell whether a slot of its
    // click deleted it.
    std::shared_ptr<bool> aliveToken = std::make_shared<bool>(true);
};

// The strip's panels carry no frame pictures: they paint their fill and
// their controls only (the library panel would compose an empty frame
// through a picture of its whole size on every paint).
class CTabStripPanel : public CTalvorPanel {
public:
    void Paint(CTalvorPaintArgs& args) override {
        PaintBoxBackground(args.graphics, rect, fill, fillColor, border, borderColor);
        children.Paint(args);
    }
};

class CTabSubItem {
public:
    CTabSubItem(std::uint16_t category, std::uint16_t item, std::uint16_t id, const std::wstring& text,
                bool separator)
        : category(category), item(item), id(id), text(text), separator(separator) {}
    virtual ~CTabSubItem() = default;

    std::uint16_t category;
    std::uint16_t item;
    std::uint16_t id;  // 65535 for a separator
    std::wstring text;
    bool separator;
};

// Text colours of items (0x00BBGGRR).
inline constexpr plat::Color kTabItemTextNormal = 0x853800;
inline constexpr plat::Color kTabItemTextHover = 0xE47101;
inline constexpr plat::Color kTabItemTextPushed = 0xFFFFFF;

// Pixels at the right end of an item with sub-items kept for its marker.
inline constexpr int kTabDropDownMarkerRoom = 10;

class CTabItem : public CTabButton {
public:
    // The look of every item: colours, hover and down pictures, anchored
    // left and top; the caption is the text.
    CTabItem(std::uint16_t category, int id, const std::wstring& text, bool autoSize);
    ~CTabItem() override;

    // Appends a sub-item with the item's category and id.
    void AddSubItem(int id, const std::wstring& text);
    // Appends a separator sub-item (id 65535, empty text).
    void AddSubItemSeparator();
    // Deletes every sub-item and forgets the current one.
    void ClearSubItems();
    // The sub-item with the id compared as 16-bit values; null when none.
    CTabSubItem* FindSubItem(int id) const;
    bool HasSubItems() const { return !subItems.empty(); }
    // Makes the item a separator: 5 pixels wide, not hit-testable, the
    // separator picture, no text.
    void MakeSeparator();
    void Paint(CTalvorPaintArgs& args) override;

    std::uint16_t category;
    int id;  // -1 for the overflow button
    std::wstring text;
    std::wstring menuTitle;
    bool autoSize;
    int width = 0;
    bool separator = false;
    std::vector<std::unique_ptr<CTabSubItem>> subItems;
    CTabSubItem* currentSubItem = nullptr;
    bool shown = true;
};

class CTabItemEx : public CTabItem {
public:
    using CTabItem::CTabItem;
    // Shown as the last entry of the drop-down menu when not empty.
    std::wstring menuText;
};

// Text colours of category buttons (0x00BBGGRR).
inline constexpr plat::Color kTabCategoryTextNormal = 0xFFE5DE;
inline constexpr plat::Color kTabCategoryTextHover = 0x4F2719;
inline constexpr plat::Color kTabCategoryTextPushed = 0x784632;

class CTabCategory : public CTabButton {
public:
    // A tool panel is made only for an editor width above 0. The panels are
    // created hidden; the strip puts them into its sub bar.
    CTabCategory(const std::wstring& text, std::uint16_t id, int editorWidth);
    ~CTabCategory() override;

    CTabItem* FindItem(int id) const;
    CTabItem* FindTool(int id) const;
    int IndexOf(const CTabItem* item) const;
    // Deletes the items with their sub-items and the overflow button; the
    // items panel is emptied first (controls detached).
    void ClearItems();

    std::wstring text;
    std::uint16_t id;
    std::vector<std::unique_ptr<CTabItem>> items;
    std::vector<std::unique_ptr<CTabItem>> tools;
    std::unique_ptr<CTalvorPanel> itemsPanel;
    std::unique_ptr<CTalvorPanel> toolPanel;  // null without an editor width
    int editorWidth;
    int measuredWidth = -1;
    int firstHidden = 0;
    std::unique_ptr<CTabItem> overflowButton;
    CTabItem* currentItem = nullptr;
    bool measured = false;
};

}  // namespace ui
