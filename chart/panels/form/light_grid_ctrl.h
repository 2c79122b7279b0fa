#pragma once
// The light grid: cells, row heights, column widths and merged ranges inside
// a drawing rectangle of a host window it does not own. It paints on the
// canvas it is handed and asks the host to repaint by invalidating
// rectangles. The single-stock view derives from it and paints itself; the
// grid's own Draw serves owners that do not.
//
// Threads: UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "grid_cell.h"
#include "grid_types.h"
#include "theme.h"
#include "ui/image.h"
#include "ui/types.h"

namespace plat {
class Canvas;
class Window;
}  // namespace plat

// A cell of the light grid: the grid kit's cell (text, colours, format,
// font, margin, state) with what the single-stock view keeps per cell.
// Merged ranges: the top-left cell holds the extent, the others their
// offset to it and the extent (-1, -1).
class CSglGridCell : public CGridCell {
public:
    // Text with the cell's format, font and colour; the background only
    // when the cell has a colour of its own.
    void draw_Text(plat::Canvas& dc, const plat::Rect& r) const;

    int show_data = 0;
    int high_light = 0;
    int mark = 0;
    bool line_below = false;
    bool line_right = false;
    int merge_rows = -1;
    int merge_cols = -1;
    int offset_row = 0;
    int offset_col = 0;
    int row = 0;
    int col = 0;
};

class CGrid_Ctrl {
public:
    CGrid_Ctrl();
    virtual ~CGrid_Ctrl();
    CGrid_Ctrl(const CGrid_Ctrl&) = delete;
    CGrid_Ctrl& operator=(const CGrid_Ctrl&) = delete;

    virtual void Draw(plat::Canvas* dc);
    virtual bool get_CellOrigin(int row, int col, plat::Point* origin) const;
    virtual bool get_CellRect(int row, int col, plat::Rect* rect) const;
    virtual void update_Layout() {}
    virtual CSglGridCell* create_Cell(int row, int col);
    virtual void destroy_Cell(int row, int col);

    // Binds the host and loads the add, arrow and two mark pictures.
    bool Create(plat::Window* host);

    bool set_RowCount(int rows);
    bool set_ColCount(int cols);
    void delete_AllItems();
    int get_RowCount() const { return rows_; }
    int get_ColCount() const { return cols_; }
    void set_FixedRowCount(int n) { fixed_rows_ = n; }
    void set_FixedColCount(int n) { fixed_cols_ = n; }
    bool set_RowHeight(int row, int height);
    bool set_ColWidth(int col, int width);
    int get_RowHeight(int row) const;
    int get_ColWidth(int col) const;

    CSglGridCell* get_Cell(int row, int col) const;
    bool set_Item(const GV_ITEM& item);
    std::wstring get_ItemText(int row, int col) const;
    void clear_Texts(int first_row, int first_col, int last_row, int last_col);
    bool redraw_Cell(int row, int col);
    void merge_Cells(int first_row, int first_col, int last_row, int last_col);
    CCellID get_MergedTopLeft(int row, int col) const;
    bool get_CellRangeRect(const CCellRange& range, plat::Rect* rect) const;
    // First and last visible rows and columns, and the pixels they cover.
    CCellRange get_VisibleRange(plat::Rect* extent = nullptr) const;
    const std::vector<int>& column_Order() const { return column_order_; }

    void set_DrawRect(const plat::Rect& r) { draw_rect_ = r; }
    const plat::Rect& get_DrawRect() const { return draw_rect_; }
    void set_GridLineColour(COLORREF c) { grid_line_colour_ = c; }
    COLORREF get_GridLineColour() const { return grid_line_colour_; }
    void set_GridLines(int mode) { grid_lines_ = mode; }
    void set_AllowDraw(bool on) { allow_draw_ = on; }
    bool get_AllowDraw() const { return allow_draw_; }
    CGridDefaultCell& default_Cell() { return default_cells_[0]; }
    plat::Window* host() const { return host_; }
    void clear_CurrentDC() { current_dc_ = nullptr; }

    const plat::Image& add_Image() const { return images_[0]; }
    const plat::Image& arrow_Image() const { return images_[1]; }
    const plat::Image& rise_Image() const { return images_[2]; }
    const plat::Image& fall_Image() const { return images_[3]; }

protected:
    void invalidate_Draw(bool erase);
    CCellID top_LeftNonFixed() const;

    plat::Window* host_ = nullptr;
    plat::Canvas* current_dc_ = nullptr;
    plat::Image images_[4];
    COLORREF grid_line_colour_ = 0x00C0C0C0;
    int grid_lines_ = 3;
    bool allow_draw_ = true;
    int rows_ = 0;
    int cols_ = 0;
    int fixed_rows_ = 0;
    int fixed_cols_ = 0;
    std::vector<int> row_heights_;
    std::vector<int> col_widths_;
    std::vector<int> column_order_;
    std::vector<std::vector<std::unique_ptr<CSglGridCell>>> cells_;
    CGridDefaultCell default_cells_[4];
    plat::Rect draw_rect_;
};
