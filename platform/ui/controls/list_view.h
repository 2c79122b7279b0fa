#pragma once
// List view in report mode: columns with headers, rows of texts, check
// boxes, icons from an image strip, full-row selection (single or many),
// grid lines, and virtual rows whose texts the parent gives on demand.
// Reports through WM_NOTIFY:
//   LVN_ITEMCHANGED (NotifyListView): the user changed a row's selection
//     (LVIS_SELECTED in the states) or check box (LVIS_STATEIMAGEMASK);
//   LVN_COLUMNCLICK (NotifyListView, item -1): a header was clicked;
//   LVN_GETDISPINFO (NotifyListDispInfo): a virtual row's text is needed;
//   NM_CUSTOMDRAW (NotifyListCustomDraw): a cell is about to be drawn; the
//     parent may change the colours and answers CDRF_NEWFONT;
//   NM_CLICK, NM_DBLCLK, NM_RCLICK (NotifyItemActivate).

#include <cstdint>
#include <string>
#include <vector>

#include "control.h"
#include "ui/image.h"

namespace plat {

// Control styles.
inline constexpr std::uint32_t LVS_REPORT = 0x0001;
inline constexpr std::uint32_t LVS_SINGLESEL = 0x0004;
inline constexpr std::uint32_t LVS_SHOWSELALWAYS = 0x0008;
inline constexpr std::uint32_t LVS_OWNERDATA = 0x1000;
inline constexpr std::uint32_t LVS_NOCOLUMNHEADER = 0x4000;
// Extended styles.
inline constexpr std::uint32_t LVS_EX_GRIDLINES = 0x0001;
inline constexpr std::uint32_t LVS_EX_CHECKBOXES = 0x0004;
inline constexpr std::uint32_t LVS_EX_FULLROWSELECT = 0x0020;
// Item states.
inline constexpr std::uint32_t LVIS_FOCUSED = 0x0001;
inline constexpr std::uint32_t LVIS_SELECTED = 0x0002;
inline constexpr std::uint32_t LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr std::uint32_t LVIS_UNCHECKED = 0x1000;
inline constexpr std::uint32_t LVIS_CHECKED = 0x2000;
// Column formats.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
// Notification codes.
inline constexpr std::int32_t LVN_ITEMCHANGED = -101;
inline constexpr std::int32_t LVN_COLUMNCLICK = -108;
inline constexpr std::int32_t LVN_GETDISPINFO = -177;
inline constexpr std::int32_t NM_CUSTOMDRAW = -12;
// Custom draw.
inline constexpr std::uint32_t CDDS_ITEMPREPAINT = 0x00010001;
inline constexpr std::uint32_t CDDS_SUBITEM = 0x00020000;
inline constexpr LResult CDRF_DODEFAULT = 0;
inline constexpr LResult CDRF_NEWFONT = 2;

struct NotifyListView {
    NotifyHeader hdr;
    int iItem = -1;
    int iSubItem = 0;
    std::uint32_t uNewState = 0;
    std::uint32_t uOldState = 0;
    std::uint32_t uChanged = 0;  // LVIF_STATE (8) for state changes
};

struct NotifyListDispInfo {
    NotifyHeader hdr;
    int iItem = 0;
    int iSubItem = 0;
    std::wstring text;  // filled by the parent
    int iImage = -1;    // filled by the parent (column 0)
};

struct NotifyListCustomDraw {
    NotifyHeader hdr;
    std::uint32_t dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
    int dwItemSpec = 0;  // the row
    int iSubItem = 0;
    Color clrText = 0;    // the default on entry; the parent may change it
    Color clrTextBk = 0;
};

struct NotifyItemActivate {
    NotifyHeader hdr;
    int iItem = -1;
    int iSubItem = 0;
};

class ListView : public Control {
public:
    ~ListView() override;

    void setExtendedStyle(std::uint32_t exStyle);
    std::uint32_t extendedStyle() const { return exStyle_; }
    // The icons: a horizontal strip of `cx`-wide pictures; pixels of
    // `transparent` become transparent.
    void setImageStrip(const Image& strip, int cx, Color transparent);

    int insertColumn(int index, const std::wstring& heading, int width, int format = LVCFMT_LEFT);
    int columnCount() const;
    bool deleteColumn(int column);
    // Renames a column in place (its width, format and texts stay).
    bool setColumnHeading(int column, const std::wstring& heading);
    std::wstring columnHeading(int column) const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // Rows of a list without LVS_OWNERDATA.
    int insertItem(int index, const std::wstring& text, int image = -1);  // -1 or beyond: appends
    bool setItemText(int item, int subItem, const std::wstring& text);
    std::wstring itemText(int item, int subItem) const;
    bool setItemImage(int item, int image);
    int itemImage(int item) const;  // -1 without a picture or row
    bool deleteItem(int item);
    void deleteAllItems();
    void setItemData(int item, std::uintptr_t data);
    std::uintptr_t itemData(int item) const;
    // Virtual lists: the number of rows; their texts come from LVN_GETDISPINFO.
    void setItemCount(int count);
    int itemCount() const;

    bool setCheck(int item, bool checked);
    bool check(int item) const;

    // Selection; the program's own changes are not reported.
    bool setItemState(int item, std::uint32_t state, std::uint32_t mask);
    std::uint32_t itemState(int item, std::uint32_t mask) const;
    std::vector<int> selectedItems() const;
    int selectedCount() const;
    // The next selected row after `after` (-1: from the start), -1 when none.
    int nextSelected(int after) const;

    Rect itemRect(int item) const;         // the row, client coordinates
    Rect subItemRect(int item, int subItem) const;
    int hitTest(Point client, int* subItem = nullptr) const;  // -1 when no row
    void ensureVisible(int item);
    // Drawing off: rows, texts and checks change without repainting or
    // notifying the view, which is reset once when drawing is turned on.
    void setRedraw(bool on);
    // Repaints the rows (virtual texts and colours are asked for again).
    void redrawItems(int first, int last);

    LResult handleMessage(Message& m) override;

    struct Model;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    std::uint32_t exStyle_ = 0;
    Model* model_ = nullptr;  // owned by the widget
};

}  // namespace plat
