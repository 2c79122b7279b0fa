#pragma once
// The common base of the side panel's two table views (price table and tick
// list): the view font and the geometry of side-by-side column groups of
// identical columns, items filling the first group top to bottom, then the
// next group to the right; the page-key footer with its buy/sell legend and
// the group frames. Subclasses give the columns, their measuring, the title
// row and the rows.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/types.h"

namespace plat {
class Window;
}

// Groups that fit a view `width` pixels wide: the largest g >= 1 with
// g x group width < width; 1 when not even one group fits or the group has
// no width.
int itemshow_GroupCount(int width, int group_width);
// Rows per group for the room left to rows: room / row height, one less
// when the division is exact; -1 (keep the old value) when room or row
// height is not positive.
int itemshow_RowsFor(int room, int row_height);

// Where the footer row puts its page keys and its buy/sell legend, given
// the widths of the keys' text and of the words "买盘" and "卖盘".
struct ItemshowFooterLayout {
    bool legend = false;
    plat::Rect keys;      // the page keys are centred in it
    plat::Rect buy_text;  // "买盘", its square left of it
    plat::Rect buy_box;
    plat::Rect sell_text;
    plat::Rect sell_box;
};
ItemshowFooterLayout itemshow_FooterLayout(const plat::Rect& row, bool with_legend, int keys_w, int buy_w, int sell_w);

class Itemshowbase {
public:
    Itemshowbase();
    virtual ~Itemshowbase();
    Itemshowbase(const Itemshowbase&) = delete;
    Itemshowbase& operator=(const Itemshowbase&) = delete;

    virtual void Paint(plat::Canvas& dc) = 0;
    virtual void SetRect(int left, int top, int right, int bottom);
    virtual bool Create(plat::Window* host);
    virtual void set_StockId(std::uint32_t id);
    // Sets column widths, group width, groups and row height; measures
    // with `font`.
    virtual void calc_Columns(const plat::Font& font);

    // Measures (calc_Columns) and derives rows per group and page size.
    void calc_Rows();
    // Drawing steps the subclasses' Paint runs in this order; each returns
    // the rectangle left for the next.
    plat::Rect draw_Footer(plat::Canvas& dc, plat::Rect r);
    plat::Rect draw_Frame(plat::Color color, plat::Canvas& dc, plat::Rect r);

    // A cell of column `column` (widths in `widths`) in row `row`, measured
    // from x and a top y; empty past the last column.
    plat::Rect cell_Rect(const std::vector<int>& widths, int column, int row, int x, int y) const;
    // The title row's captions of every group, measured from the rectangle
    // draw_Frame left; `align` holds a DT_ flag per column.
    void draw_TitleRow(plat::Canvas& dc, const plat::Rect& frame, const std::vector<std::wstring>& titles,
                       const std::vector<int>& widths, const std::vector<unsigned>& align) const;
    // Where item i (counted from the first item drawn) starts: its group's x
    // and its row.
    plat::Point item_Origin(int i, const plat::Rect& frame) const;
    // The group count and spare of the rule shared by both views, applied
    // to the group width held; the spare is what each group may widen by.
    int apply_GroupRule();

    plat::Rect view_Rect() const { return {m_left, m_top, m_right, m_bottom}; }
    const plat::Font& font() const { return m_font; }

    bool m_bFooter = true;
    bool m_bRowLines = true;
    bool m_bTitle = true;
    bool m_bLegend = true;
    bool m_bFrame = true;
    int m_groupWidth = 0;
    int m_pageSize = 0;
    int m_groups = 0;
    int m_rows = 0;
    int m_firstItem = 0;
    int m_rowHeight = 0;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    plat::Window* m_host = nullptr;
    std::uint32_t m_stockId = 0;

protected:
    plat::Font m_font;
};
