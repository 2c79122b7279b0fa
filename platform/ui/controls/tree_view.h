#pragma once
// Tree of text items. Items are named by TreeItem values that stay valid
// until the item is deleted. Reports through WM_NOTIFY: TVN_SELCHANGED
// (NotifyTreeView) when the user selects, TVN_ITEMEXPANDED, NM_CLICK,
// NM_DBLCLK and NM_RCLICK; with TVS_CHECKBOXES, TVN_ITEMCHANGED when the
// user toggles a check box; TVN_KEYDOWN (NotifyTreeKeyDown) for each key
// pressed in the tree; TVN_BEGINDRAG when the user starts dragging an
// item with the left button; TVN_BEGINLABELEDIT and TVN_ENDLABELEDIT
// (NotifyTreeLabel) around editing an item's text in place: a non-zero
// answer to the first cancels the editing, to the second keeps the text.
//
// Items may carry pictures of an image strip, bold text, colours of their
// own and the drop highlight of a drag. When the mouse rests on an item
// whose text the tree cuts off, its whole text shows as a tooltip; the
// parent hears TTN_SHOW (a plain NotifyHeader from the tree) as it shows.

#include <cstdint>

#include "control.h"
#include "ui/image.h"

namespace plat {

using TreeItem = std::uint64_t;
inline constexpr TreeItem kTreeRoot = 0;  // parent of the top-level items
inline constexpr TreeItem kTreeLast = 0;  // "insert after" for appending
inline constexpr TreeItem kTreeFirst = ~TreeItem(0);
// "insert after" for the place in text order among the siblings.
inline constexpr TreeItem kTreeSort = ~TreeItem(0) - 1;

inline constexpr std::uint32_t TVS_EDITLABELS = 0x0008;
inline constexpr std::uint32_t TVS_CHECKBOXES = 0x0100;
inline constexpr std::int32_t TVN_ITEMCHANGED = -419;
inline constexpr std::int32_t TVN_BEGINDRAG = -456;
inline constexpr std::int32_t TVN_BEGINLABELEDIT = -459;
inline constexpr std::int32_t TVN_ENDLABELEDIT = -460;
inline constexpr std::int32_t TVN_KEYDOWN = -412;
// From a control's tooltip, to the control's parent, as it shows.
inline constexpr std::int32_t TTN_SHOW = -521;

struct NotifyTreeKeyDown {
    NotifyHeader hdr;
    int wVKey = 0;
};

struct NotifyTreeView {
    NotifyHeader hdr;
    TreeItem itemOld = 0;
    TreeItem itemNew = 0;
    bool expanded = false;  // TVN_ITEMEXPANDED: the new state
    bool checked = false;   // TVN_ITEMCHANGED: the new check state
    Point ptDrag;           // TVN_BEGINDRAG: client point where the drag began
};

struct NotifyTreeLabel {
    NotifyHeader hdr;
    TreeItem item = 0;
    bool hasText = false;  // TVN_ENDLABELEDIT: false when the editing was cancelled
    std::wstring text;
};

class TreeView : public Control {
public:
    TreeView();
    ~TreeView() override;
    TreeItem insertItem(const std::wstring& text, TreeItem parent = kTreeRoot, TreeItem after = kTreeLast,
                        std::uintptr_t data = 0);
    bool deleteItem(TreeItem item);  // with its children
    // Stops painting while many items change; painting resumes (and the
    // tree repaints) with true.
    void setRedraw(bool on);
    void deleteAllItems();
    std::wstring text(TreeItem item) const;
    void setText(TreeItem item, const std::wstring& text);
    std::uintptr_t itemData(TreeItem item) const;
    void setItemData(TreeItem item, std::uintptr_t data);
    TreeItem parentItem(TreeItem item) const;  // 0 for a top-level item
    TreeItem childItem(TreeItem item) const;   // first child; kTreeRoot: first top-level item
    TreeItem nextSibling(TreeItem item) const;
    int count() const;  // every item
    TreeItem selected() const;
    bool select(TreeItem item);
    // Selects as the user does (TVN_SELCHANGED follows).
    bool choose(TreeItem item);
    bool expand(TreeItem item, bool on);
    bool isExpanded(TreeItem item) const;
    TreeItem hitTest(Point client) const;
    Rect itemRect(TreeItem item) const;
    void ensureVisible(TreeItem item);

    // Pictures from a horizontal strip of `cx`-wide images; pixels of
    // `transparent` become transparent. -1 shows no picture.
    void setImageStrip(const Image& strip, int cx, Color transparent);
    void setItemImage(TreeItem item, int image, int selectedImage);
    int itemImage(TreeItem item) const;
    void setBold(TreeItem item, bool bold);
    bool isBold(TreeItem item) const;
    // Check boxes (TVS_CHECKBOXES); the program's own changes are not reported.
    void setCheck(TreeItem item, bool checked);
    bool check(TreeItem item) const;
    // Plays the user's click on an item's check box.
    void clickCheckBox(TreeItem item);
    // Colours of one item's text and background (custom draw).
    void setItemColors(TreeItem item, Color text, Color background);
    // The colours set for the item; false when it has none of its own.
    bool itemColors(TreeItem item, Color& text, Color& background) const;
    // The drop target of a drag, highlighted; 0 clears it.
    void setDropHighlight(TreeItem item);
    TreeItem dropHighlight() const;
    // The item's picture and text as the drag follows the mouse.
    Image createDragImage(TreeItem item) const;
    // Plays the mouse resting on a client point: the tooltip of a cut-off
    // item shows (true) or any tooltip hides (false).
    bool showItemTip(Point client);
    // The tooltip shows.
    bool isTipShown() const;
    // Moves the shown tooltip to the top of the z-order without activating,
    // moving or sizing it; false when none shows.
    bool raiseTip();
    // In-place editing of an item's text.
    bool editLabel(TreeItem item);
    bool isEditingLabel() const;
    // Ends the editing as the user does: Enter with `text`, or Escape.
    void endEditLabel(const std::wstring& text, bool cancel);

    LResult handleMessage(Message& m) override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    TreeItem pressed_ = 0;
    Point pressedAt_;
    bool dragReported_ = false;
    TreeItem editing_ = 0;
};

}  // namespace plat
