/*
 * Shows a form as a grid: it copies the form's cells, sizes columns and rows to the drawing area,
 * fills in live values, paints and answers mouse hits. reload_Label comes first and rebuilds the
 * grid through reset_Grid; update_Layout then sets the sizes that painting and hit testing rely
 * on, and update_Data writes values and returns the areas to repaint. Painting works from the grid
 * cells, while hit_Test asks the form itself for its active cells, so after the form reloads,
 * reload_Label has to run before the next hit test. Both get their rectangles from paint_Rect and
 * range_Rect.
 */
#include "single_stock_view.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "form_defs.h"
#include "qvutility.h"
#include "single_stock_data.h"
#include "ui/canvas.h"
#include "ui/window.h"

namespace {

constexpr COLORREF kSglAddHoverText = 0x00FFB854;

std::filesystem::path sglViewPictures() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic"; }

// paint_Rect and range_Rect give the last pixel as right and bottom; clipping, repaint areas and
// the strip need the edge one past it.
plat::Rect sglInclusiveToArea(const plat::Rect& r) { return {r.left, r.top, r.right + 1, r.bottom + 1}; }

}  // namespace

// Drops columns from the right, two at a time, until the rest fit, then stretches the rest to the
// full width. Four columns of 40, 60, 40 and 60 in a width of 150 go from 200 to 100 wide, so 2
// are kept and sx is 1.5. Height is stretched but never shrunk: a form 200 high in 300 gets 1.5,
// one 400 high stays at 1.0 and is cut off by the drawing area.
SglScale sgl_FormScale(const CSingleStock_Lable& form, int width, int height) {
    SglScale s;
    const int columns = form.get_ColCount();
    int n = columns;
    int w = form.get_FormWidth(-1);
    while (w > width) {
        n -= 2;
        // Not even one column pair fits: nothing is shown rather than
        // dividing by a width of zero.
        if (n <= 0) {
            n = 0;
            w = 0;
            break;
        }
        w = form.get_FormWidth(n);
    }
    s.kept_columns = n;
    s.sx = w > 0 ? static_cast<float>(width) / static_cast<float>(w) : 0.0f;
    const int h = form.get_FormHeight();
    s.sy = h > 0 && h < height ? static_cast<float>(height) / static_cast<float>(h) : 1.0f;
    return s;
}

CSingleStock_View::CSingleStock_View(CSingleStock_Lable* form, CSingleStock_Data* data) : form_(form), data_(data) {
    const auto folder = sglViewPictures();
    strip_[0] = plat::Image::load(folder / "sglstk_l.png");
    strip_[1] = plat::Image::load(folder / "sglstk_r.png");
    strip_[2] = plat::Image::load(folder / "sglstk_c.png");
}

CSingleStock_View::~CSingleStock_View() = default;

void CSingleStock_View::set_CellHighLight(int row, int col, int flag) {
    if (CSglGridCell* cell = get_Cell(row, col)) cell->high_light = flag;
}
int CSingleStock_View::get_CellHighLight(int row, int col) const {
    const CSglGridCell* cell = get_Cell(row, col);
    return cell ? cell->high_light : 0;
}
void CSingleStock_View::set_CellMark(int row, int col, int value) {
    if (CSglGridCell* cell = get_Cell(row, col)) {
        cell->mark = value;
        cell->SetMargin(1);
    }
}
int CSingleStock_View::get_CellMark(int row, int col) const {
    const CSglGridCell* cell = get_Cell(row, col);
    return cell ? cell->mark : 0;
}

// Only fixed labels are written here. Cells with the value bit keep the single blank from
// reset_Grid until update_Data fills them, and values_written_ goes back to false because the
// rebuild has wiped the earlier values.
void CSingleStock_View::reload_Label() {
    clear_Texts(0, 0, rows_ - 1, cols_ - 1);
    reset_Grid();
    for (const stSglCell& cell : cells_) {
        if ((cell.showData & sglform::kShowValue) != 0) continue;
        if (CSglGridCell* grid_cell = get_Cell(cell.row, cell.col)) {
            grid_cell->SetText(cell.label);
            grid_cell->SetState(grid_cell->GetState() | GVIS_MODIFIED);
        }
    }
    values_written_ = false;
}

void CSingleStock_View::reset_Grid() {
    // This is a copy, so a reload of the form does not reach the view until the next reset.
    cells_ = form_ ? form_->get_Cells() : std::vector<stSglCell>{};
    col_lines_.clear();
    row_lines_.clear();
    highlight_.Set();
    delete_AllItems();
    const int rows = form_ ? form_->get_RowCount() : 0;
    const int cols = form_ ? form_->get_ColCount() : 0;
    set_RowCount(rows);
    set_ColCount(cols);
    // Column lines come from the first row's cells and row lines from the first cell of each row,
    // found by position: with 4 columns, row 2 reads entry 8. This needs a file with one entry for
    // each grid position.
    for (int c = 0; c < cols; ++c)
        col_lines_.push_back(static_cast<std::size_t>(c) < cells_.size() && cells_[static_cast<std::size_t>(c)].line_right);
    for (int r = 0; r < rows; ++r) {
        const auto k = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        row_lines_.push_back(k < cells_.size() && cells_[k].line_below);
    }
    LOGFONTW base{};
    base.lfHeight = 13;
    base.lfWeight = 500;
    // The structure starts zeroed and at most 31 of the 32 characters are copied, so the name
    // stays terminated.
    std::wcsncpy(base.lfFaceName, L"宋体", 31);
    default_Cell().SetFont(&base);

    const bool order_book = form_ && form_->is_PanKou();
    const COLORREF text_colour = IGetColor(L"WenBenYanSe");
    // Index of the next unused entry. It advances only when the entry's row and column equal the
    // grid position, so entries must be in row-major order; one that is out of place holds back
    // those after it, and their grid cells keep the base font and the blank text.
    std::size_t next = 0;
    int max_row = 0, max_col = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            CSglGridCell* grid_cell = get_Cell(i, j);
            if (grid_cell == nullptr) continue;
            grid_cell->SetText(L" ");
            grid_cell->SetFont(&base);
            const auto position = static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols);
            if (position >= cells_.size() || next >= cells_.size() || cells_[next].row != i || cells_[next].col != j)
                continue;
            const stSglCell& cell = cells_[next++];
            const LOGFONTW font = form_->get_CellFont(cell.font);
            grid_cell->SetFont(&font);
            const unsigned v = static_cast<unsigned>(cell.format), f = grid_cell->GetFormat();
            // Formats 1 and 2 replace just the low two bits and others the low four. With an old
            // value of 0x26, format 1 gives 0x25 and format 4 gives 0x24.
            grid_cell->SetFormat((v == 1 || v == 2) ? (v | (f & ~3u)) : (v | (f & ~0xFu)));
            grid_cell->show_data = cell.showData;
            grid_cell->SetMargin(1);
            if (cell.high_light) {
                if (order_book) {
                    grid_cell->high_light = 0;
                    grid_cell->SetBackClr(IGetColor(L"SGL-GaoLiangBeiJingYanSe"));
                } else {
                    grid_cell->high_light = 1;
                    // The first highlighted cell fixes the top-left corner and later ones push out
                    // the far corner: cells (2,1) and (2,3) give the range from (2,1) to (2,3),
                    // which Paint covers with one strip.
                    if (max_row == 0 && max_col == 0) highlight_.Set(i, j, i, j);
                    max_row = std::max(max_row, i);
                    max_col = std::max(max_col, j);
                    highlight_.SetMaxRow(max_row);
                    highlight_.SetMaxCol(max_col);
                }
            }
            grid_cell->SetTextClr(text_colour);
            grid_cell->line_below = cell.line_below;
            grid_cell->line_right = cell.line_right;
            // The merge numbers count extra rows and columns, so 1 at row 1 covers rows 1 and 2.
            // The far corner is held inside the grid.
            if (cell.merge_rows >= 1 || cell.merge_cols >= 1)
                merge_Cells(i, j, std::min(i + cell.merge_rows, rows - 1), std::min(j + cell.merge_cols, cols - 1));
        }
}

void CSingleStock_View::update_Layout() {
    if (form_ == nullptr) return;
    const SglScale s = sgl_FormScale(*form_, draw_rect_.width(), draw_rect_.height());
    for (int j = 0; j < cols_ && static_cast<std::size_t>(j) < cells_.size(); ++j) {
        // Adding 0.5 before the cast rounds to the nearest pixel: a width of 25 at 1.5 is 37.5 and
        // becomes 38. Dropped columns are scaled too, which puts them past the right edge, where
        // Paint clips them.
        const int w = static_cast<int>(s.sx * static_cast<float>(cells_[static_cast<std::size_t>(j)].width) + 0.5f);
        if (w >= 0) set_ColWidth(j, w);
    }
    for (int i = 0; i < rows_; ++i) {
        const auto k = static_cast<std::size_t>(i) * static_cast<std::size_t>(cols_);
        if (k >= cells_.size()) break;
        const int h = static_cast<int>(s.sy * static_cast<float>(cells_[k].height) + 0.5f);
        if (h >= 0) set_RowHeight(i, h);
    }
}

std::vector<plat::Rect> CSingleStock_View::update_Data() {
    std::vector<plat::Rect> changed;
    for (const stSglCell& cell : cells_) {
        if ((cell.showData & sglform::kShowValue) == 0) continue;
        CSglGridCell* grid_cell = get_Cell(cell.row, cell.col);
        if (grid_cell == nullptr) continue;
        // Without a data source the text stays empty and the colour unchanged, so a value shown
        // earlier is erased.
        std::wstring text;
        COLORREF colour = grid_cell->GetTextClr();
        int direction = 0;
        if (data_) data_->get_CellText(cell.title_id, text, colour, direction);
        // A direction cell stores its number as text for draw_Cell to turn into a picture. Its
        // colour is put back to the current one so that a colour change alone does not cause a
        // repaint.
        if ((cell.showData & sglform::kShowDirection) != 0) {
            text = std::to_wstring(direction);
            colour = grid_cell->GetTextClr();
        }
        if (text == grid_cell->GetText() && colour == grid_cell->GetTextClr()) continue;
        grid_cell->SetText(text);
        grid_cell->SetTextClr(colour);
        grid_cell->SetState(grid_cell->GetState() | GVIS_MODIFIED);
        changed.push_back(sglInclusiveToArea(paint_Rect(cell.row, cell.col)));
    }
    // Stays false while the source has no values, even if blank texts were just written.
    values_written_ = data_ && data_->get_Values() && !data_->get_Values()->empty();
    return changed;
}

// Right and bottom are the last pixels inside the cell. From 0,0 with widths 30 and 40 and heights
// 20 and 20, cell (1,1) spans x 30 to 69 and y 19 to 38. Hidden columns and rows are skipped, so a
// hidden cell gets the rectangle of the last visible one before it.
plat::Rect CSingleStock_View::paint_Rect(int row, int col) const {
    // Columns follow each other; a row begins on the last pixel row of the
    // one above, so horizontal separators are shared.
    int left = draw_rect_.left, right = draw_rect_.left - 1;
    for (int c = 0; c <= col && c < cols_; ++c) {
        if (get_ColWidth(c) <= 0) continue;
        left = right + 1;
        right = left + get_ColWidth(c) - 1;
    }
    int top = draw_rect_.top, bottom = draw_rect_.top;
    bool first = true;
    for (int r = 0; r <= row && r < rows_; ++r) {
        if (get_RowHeight(r) <= 0) continue;
        top = first ? draw_rect_.top : bottom;
        first = false;
        bottom = top + get_RowHeight(r) - 1;
    }
    return {left, top, right, bottom};
}

// Joins the rectangles of the first and the far corner cell. With both merge numbers negative the
// cell stands alone; a single negative one counts as 0, and the far corner is clamped to the grid.
plat::Rect CSingleStock_View::range_Rect(int row, int col, int merge_rows, int merge_cols) const {
    const plat::Rect a = paint_Rect(row, col);
    if (merge_rows < 0 && merge_cols < 0) return a;
    const plat::Rect b = paint_Rect(std::min(row + std::max(0, merge_rows), rows_ - 1),
                                    std::min(col + std::max(0, merge_cols), cols_ - 1));
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void CSingleStock_View::draw_Strip(plat::Canvas& dc, const plat::Rect& r) const {
    const plat::Image& left = strip_[0];
    const plat::Image& right = strip_[1];
    const plat::Image& centre = strip_[2];
    // The strip needs all three pictures, so one that failed to load leaves the range without a
    // strip. The end pieces keep their own width, the centre fills the gap, and the left picture's
    // height serves for all three.
    if (left.isNull() || right.isNull() || centre.isNull()) return;
    const int top = r.top + (r.height() - left.height()) / 2;
    const plat::Rect l{r.left, top, r.left + left.width(), top + left.height()};
    const plat::Rect rr{r.right - right.width(), top, r.right, top + left.height()};
    GdiplusPaintHelper(dc, left, l);
    GdiplusPaintHelper(dc, right, rr);
    if (rr.left > l.right) GdiplusPaintHelper(dc, centre, plat::Rect{l.right, top, rr.left, top + left.height()});
}

void CSingleStock_View::draw_Cell(plat::Canvas& dc, CSglGridCell& cell, const plat::Rect& r) {
    // Compared for equality, so a cell with further bits set is drawn by the branches below
    // instead.
    if (cell.show_data == sglform::kShowAdd) {
        const plat::Image& add = add_Image();
        const plat::Image& arrow = arrow_Image();
        const int total = add.width() + arrow.width();
        // Centres the two pictures as a pair; the + 1 turns the inclusive rectangle into a pixel
        // count.
        const int x = r.left + (r.width() + 1 - total) / 2;
        const int y_add = r.top + (r.height() + 1 - add.height()) / 2;
        const int y_arrow = r.top + (r.height() + 1 - arrow.height()) / 2;
        if (!add.isNull()) dc.drawImage(add, x, y_add);
        if (!arrow.isNull()) dc.drawImage(arrow, x + add.width(), y_arrow);
        // The hovered part gets a thin frame in the hover colour.
        if ((cell.GetState() & sglform::kStateAddHover) != 0 && !add.isNull())
            dc.frameRect(plat::Rect{x - 1, y_add - 1, x + add.width() + 1, y_add + add.height() + 1}, kSglAddHoverText);
        if ((cell.GetState() & sglform::kStateArrowHover) != 0 && !arrow.isNull())
            dc.frameRect(plat::Rect{x + add.width() - 1, y_arrow - 1, x + total + 1, y_arrow + arrow.height() + 1},
                         kSglAddHoverText);
        return;
    }
    if ((cell.show_data & sglform::kShowDirection) != 0) {
        // update_Data writes these digits: 2 shows the rise picture, 1 the fall picture, and other
        // texts draw nothing.
        const plat::Image* mark = cell.GetText() == L"2" ? &rise_Image() : cell.GetText() == L"1" ? &fall_Image() : nullptr;
        if (mark && !mark->isNull())
            dc.drawImage(*mark, r.left + (r.width() + 1 - mark->width()) / 2, r.top + (r.height() + 1 - mark->height()) / 2);
        return;
    }
    cell.draw_Text(dc, r);
}

void CSingleStock_View::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr || draw_rect_.intersect(clip).isEmpty() || rows_ <= 0 || cols_ <= 0) return;
    current_dc_ = dc;
    dc->save();
    dc->intersectClipRect(draw_rect_);

    // Separator lines.
    int last_bottom = draw_rect_.top;
    // Finds where the rows end, so that column lines stop there when the rows do not fill the
    // area.
    for (int r = 0, y = draw_rect_.top; r < rows_ && y < draw_rect_.bottom; ++r) {
        y += get_RowHeight(r);
        last_bottom = y;
    }
    dc->setPen(plat::Pen{plat::PenStyle::Solid, 1, grid_line_colour_});
    for (int c = 0, x = draw_rect_.left; c < cols_ && x < draw_rect_.right; ++c) {
        if (get_ColWidth(c) <= 0) continue;
        x += get_ColWidth(c);
        // A column without a stored flag gets its line; the row loop below treats rows alike.
        const bool flagged = static_cast<std::size_t>(c) >= col_lines_.size() || col_lines_[static_cast<std::size_t>(c)] != 0;
        if (flagged) dc->line(x - 1, draw_rect_.top, x - 1, last_bottom);
    }
    for (int r = 0, y = draw_rect_.top; r < rows_ && y < draw_rect_.bottom; ++r) {
        if (get_RowHeight(r) <= 0) continue;
        y += get_RowHeight(r);
        const bool flagged = static_cast<std::size_t>(r) >= row_lines_.size() || row_lines_[static_cast<std::size_t>(r)] != 0;
        if (flagged) dc->line(draw_rect_.left + 1, y - 2, draw_rect_.right, y - 2);
    }

    // Highlight strip behind the highlighted range (information forms only).
    plat::Rect band;
    // Drawn ahead of the cells so that their text lands on top of the strip.
    if (highlight_.GetMinRow() >= 0 && get_CellRangeRect(highlight_, &band) && band.top < draw_rect_.bottom &&
        band.left < draw_rect_.right)
        draw_Strip(*dc, sglInclusiveToArea(band));

    // Cells, merged ranges drawn once by their top-left cell.
    for (int r = 0; r < rows_; ++r) {
        if (get_RowHeight(r) <= 0) continue;
        for (int c = 0; c < cols_; ++c) {
            if (get_ColWidth(c) <= 0) continue;
            CSglGridCell* cell = get_Cell(r, c);
            if (cell == nullptr) continue;
            if (cell->offset_row != 0 || cell->offset_col != 0) continue;  // drawn with its range
            const plat::Rect rc = cell->merge_rows >= 0 || cell->merge_cols >= 0
                                      ? range_Rect(r, c, cell->merge_rows, cell->merge_cols)
                                      : paint_Rect(r, c);
            if (sglInclusiveToArea(rc).intersect(clip).isEmpty()) continue;
            draw_Cell(*dc, *cell, rc);
        }
    }
    dc->restore();
}

// Returns -1 for a miss, kHitArrow over the arrow part of an add cell, and otherwise the cell's
// showData. It also moves the hover state, so it changes what the next Paint shows.
int CSingleStock_View::hit_Test(plat::Point p, plat::Rect* cell_rect, int* title_id) {
    std::vector<stSglCell> active;
    if (form_ == nullptr || !form_->get_ActiveCells(active)) return -1;
    // Hover bits are cleared on the cells before the search, so the part the mouse has left loses
    // its frame when next drawn.
    for (const stSglCell& cell : active) {
        if ((cell.showData & sglform::kShowInfo) != 0) continue;
        CSglGridCell* grid_cell = get_Cell(cell.row, cell.col);
        if (grid_cell == nullptr) return -1;
        grid_cell->SetState(grid_cell->GetState() & ~(sglform::kStateArrowHover | sglform::kStateAddHover));
    }
    for (const stSglCell& cell : active) {
        CSglGridCell* grid_cell = get_Cell(cell.row, cell.col);
        if (grid_cell == nullptr) continue;
        plat::Rect r = cell.merge_rows == -1 && cell.merge_cols == -1
                           ? paint_Rect(cell.row, cell.col)
                           : range_Rect(cell.row, cell.col, cell.merge_rows, cell.merge_cols);
        // Widens the target by three pixels to the right. Where that reaches into a neighbour, the
        // cell that comes first in form order wins, because the loop returns at the first hit.
        r.right += 3;
        // Written before the test, so after a miss it holds the last cell tried; use it only when
        // the result is not -1. title_id is written on a hit alone.
        if (cell_rect) *cell_rect = r;
        if (!r.contains(p)) continue;
        if (title_id) *title_id = cell.title_id;
        if ((cell.showData & sglform::kShowAdd) != 0) {
            const int add_width = add_Image().width(), arrow_width = arrow_Image().width();
            // Splits the cell where the centred picture pair does. In a rectangle 100 wide
            // starting at 0, with an add picture 16 wide and an arrow 8 wide, the arrow part runs
            // from x 54 to 62 over the full cell height; the rest of the cell counts as the add
            // part.
            const int arrow_left = r.left + (r.width() - add_width - arrow_width) / 2 + add_width;
            const plat::Rect arrow{arrow_left, r.top, arrow_left + arrow_width, r.bottom};
            if (arrow.contains(p)) {
                grid_cell->SetState((grid_cell->GetState() & ~0x102u) | sglform::kStateArrowHover);
                redraw_Cell(cell.row, cell.col);
                return sglform::kHitArrow;
            }
            grid_cell->SetState((grid_cell->GetState() & ~0x102u) | sglform::kStateAddHover);
            if ((cell.showData & sglform::kShowInfo) == 0) grid_cell->SetTextClr(kSglAddHoverText);
            redraw_Cell(cell.row, cell.col);
        }
        return cell.showData;
    }
    return -1;
}
