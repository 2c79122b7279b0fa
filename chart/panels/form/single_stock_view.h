#pragma once
// The single-stock grid view: a light grid filled from the form model (one
// grid row and column per form row and column, labels, fonts, formats,
// separators, highlighted ranges, merges), scaled to the panel, written
// with the data source's values, painted and hit-tested for the panel.
//
// Threads: UI thread only.

#include <vector>

#include "light_grid_ctrl.h"
#include "single_stock_lable.h"

class CSingleStock_Data;

// Horizontal and vertical scales of a form in a drawing rectangle, and the
// column count kept; headless so tests check the arithmetic directly.
struct SglScale {
    float sx = 0;
    float sy = 1;
    int kept_columns = 0;
};
SglScale sgl_FormScale(const CSingleStock_Lable& form, int width, int height);

class CSingleStock_View : public CGrid_Ctrl {
public:
    CSingleStock_View(CSingleStock_Lable* form, CSingleStock_Data* data);
    ~CSingleStock_View() override;

    void update_Layout() override;
    virtual void Paint(plat::Canvas* dc, const plat::Rect& clip);
    virtual void set_CellHighLight(int row, int col, int flag);
    virtual int get_CellHighLight(int row, int col) const;
    virtual void set_CellMark(int row, int col, int value);
    virtual int get_CellMark(int row, int col) const;

    void reload_Label();
    // Writes the values into the value cells; the page rectangles of the
    // cells whose text or colour changed.
    std::vector<plat::Rect> update_Data();
    // A cell's painted rectangle (right and bottom inclusive).
    plat::Rect paint_Rect(int row, int col) const;
    plat::Rect range_Rect(int row, int col, int merge_rows, int merge_cols) const;
    // The active cell under the point: its showData value (0x10 on the add
    // button's arrow), -1 for none; the cell rectangle and title id out.
    int hit_Test(plat::Point p, plat::Rect* cell_rect, int* title_id);

    const CCellRange& highlight_Range() const { return highlight_; }
    bool has_Values() const { return values_written_; }

private:
    void reset_Grid();
    void draw_Strip(plat::Canvas& dc, const plat::Rect& r) const;
    void draw_Cell(plat::Canvas& dc, CSglGridCell& cell, const plat::Rect& r);

    CSingleStock_Lable* form_;
    CSingleStock_Data* data_;
    std::vector<stSglCell> cells_;
    std::vector<int> col_lines_;
    std::vector<int> row_lines_;
    CCellRange highlight_;
    plat::Image strip_[3];  // left, right, centre
    bool values_written_ = false;
};
