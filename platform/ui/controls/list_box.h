#pragma once
// List box of text entries, optionally owner-drawn with a fixed item
// height (LBS_OWNERDRAWFIXED): each entry is then painted by drawItem (by
// default a WM_DRAWITEM to the parent). Reports LBN_SELCHANGE when the
// user changes the selection and LBN_DBLCLK on a double click.

#include <cstdint>

#include "control.h"

namespace plat {

inline constexpr std::uint32_t LBS_NOTIFY = 0x1;
inline constexpr std::uint32_t LBS_OWNERDRAWFIXED = 0x10;
inline constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x100;
inline constexpr int LB_ERR = -1;

class ListBox : public Control {
public:
    ~ListBox() override;
    int addString(const std::wstring& text);
    int insertString(int index, const std::wstring& text);  // -1 appends
    bool deleteString(int index);
    void resetContent();
    int count() const;
    int curSel() const;  // LB_ERR when none
    bool setCurSel(int index);  // -1 clears
    std::wstring text(int index) const;
    void setItemData(int index, std::uintptr_t data);
    std::uintptr_t itemData(int index) const;
    void setItemHeight(int height);
    int itemHeight() const { return itemHeight_; }
    // The entry's rectangle in client coordinates (LB_GETITEMRECT); empty
    // when the index is out of range.
    Rect itemRect(int index) const;
    // The entry at a client point, LB_ERR below the last one.
    int itemFromPoint(Point p) const;
    int topIndex() const;
    void setTopIndex(int index);

    // Paints an owner-drawn entry. The default sends WM_DRAWITEM
    // (ODT_LISTBOX; ODS_SELECTED for the selection) to the parent.
    virtual void drawItem(DrawItem& item);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    int itemHeight_ = 16;
};

}  // namespace plat
