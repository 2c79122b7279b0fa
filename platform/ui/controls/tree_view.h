#pragma once
// Tree of text items. Items are named by TreeItem values that stay valid
// until the item is deleted. Reports through WM_NOTIFY: TVN_SELCHANGED
// (NotifyTreeView) when the user selects, TVN_ITEMEXPANDED, NM_CLICK,
// NM_DBLCLK and NM_RCLICK.

#include <cstdint>

#include "control.h"

namespace plat {

using TreeItem = std::uint64_t;
inline constexpr TreeItem kTreeRoot = 0;  // parent of the top-level items
inline constexpr TreeItem kTreeLast = 0;  // "insert after" for appending
inline constexpr TreeItem kTreeFirst = ~TreeItem(0);

struct NotifyTreeView {
    NotifyHeader hdr;
    TreeItem itemOld = 0;
    TreeItem itemNew = 0;
    bool expanded = false;  // TVN_ITEMEXPANDED: the new state
};

class TreeView : public Control {
public:
    ~TreeView() override;
    TreeItem insertItem(const std::wstring& text, TreeItem parent = kTreeRoot, TreeItem after = kTreeLast,
                        std::uintptr_t data = 0);
    bool deleteItem(TreeItem item);  // with its children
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
    bool expand(TreeItem item, bool on);
    bool isExpanded(TreeItem item) const;
    TreeItem hitTest(Point client) const;
    Rect itemRect(TreeItem item) const;
    void ensureVisible(TreeItem item);
    LResult handleMessage(Message& m) override;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
};

}  // namespace plat
