/*
 * Keeps a table of owned cells and paints it into a rectangle of a host window. Positions are not
 * stored: they are summed from the left and top of draw_rect_ over the column widths and row
 * heights, with the fixed rows and columns first. Changes go to the cells and are followed by a
 * repaint request to the host, whose painting then comes back through Draw. The row and column
 * counts must stay in step with the vectors, because lookups check only the counts. Cell
 * rectangles include their last pixel, so 1 is added to the right and bottom wherever a half-open
 * rectangle is needed.
 */
#include "light_grid_ctrl.h"

#include <algorithm>
#include <filesystem>

#include "qvutility.h"
#include "ui/canvas.h"
#include "ui/window.h"

namespace {

std::filesystem::path gridPictureFolder() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic"; }

}  // namespace

// Takes a rectangle that includes its last pixel. A background of CLR_DEFAULT is not filled, which
// leaves whatever lies underneath visible. The fill comes before the check for empty text, so a
// cell without text still covers its area.
void CSglGridCell::draw_Text(plat::Canvas& dc, const plat::Rect& r) const {
    if (GetBackClr() != CLR_DEFAULT) dc.fillRect(plat::Rect{r.left, r.top, r.right + 1, r.bottom + 1}, GetBackClr());
    if (GetText().empty()) return;
    dc.save();
    if (const LOGFONTW* font = GetFont()) dc.setFont(qvtheme::toFont(*font));
    dc.setBkMode(plat::BkMode::Transparent);
    // The default text colour is looked up in the theme at each paint, so nothing has to be stored
    // in the cell for it.
    dc.setTextColor(GetTextClr() == CLR_DEFAULT ? IGetColor(L"WenBenYanSe") : GetTextClr());
    const int m = static_cast<int>(GetMargin());
    // The margin is taken off on both sides. A cell from 10 to 59 with a margin of 3 gives text
    // the range 13 to 57, which is 44 of its 50 pixels.
    plat::Rect inner{r.left + m, r.top, r.right + 1 - m, r.bottom + 1};
    // DT_NOPREFIX makes an ampersand in the text appear as itself instead of underlining the next
    // character.
    dc.drawText(GetText(), inner, GetFormat() | plat::DT_NOPREFIX);
    dc.restore();
}

CGrid_Ctrl::CGrid_Ctrl() {
    // Window text on window background for normal cells, 3D face for fixed.
    const COLORREF text = 0x00000000, window = 0x00FFFFFF, face = 0x00F0F0F0;
    for (auto& cell : default_cells_) {
        cell.SetTextClr(text);
        cell.SetBackClr(face);
    }
    default_cells_[0].SetBackClr(window);
}

CGrid_Ctrl::~CGrid_Ctrl() { delete_AllItems(); }

bool CGrid_Ctrl::Create(plat::Window* host) {
    if (host == nullptr) return false;
    host_ = host;
    // assign overwrites existing sizes, so heights and widths set before Create are lost and have
    // to be set after it.
    row_heights_.assign(static_cast<std::size_t>(rows_), default_cells_[0].GetHeight());
    col_widths_.assign(static_cast<std::size_t>(cols_), default_cells_[0].GetWidth());
    static const char* const kPictures[4] = {"add.png", "addslfgrp-arrow.png", "sglstk-icon1.png", "sglstk-icon2.png"};
    for (int i = 0; i < 4; ++i)
        if (images_[i].isNull()) images_[i] = plat::Image::load(gridPictureFolder() / kPictures[i]);
    return true;
}

// Returns a bare pointer that the caller must put into its owning slot at once. The state depends
// on the fixed counts at the time of creation: a cell in both a fixed row and a fixed column gets
// 0x050 | 0x030 = 0x070. Of the default cell, only the format is copied.
CSglGridCell* CGrid_Ctrl::create_Cell(int row, int col) {
    auto* cell = new CSglGridCell;
    cell->row = row;
    cell->col = col;
    std::uint32_t state = 0;
    if (col < fixed_cols_) state |= 0x050;
    if (row < fixed_rows_) state |= 0x030;
    cell->SetState(state);
    cell->SetFormat(default_cells_[0].GetFormat());
    return cell;
}

// Checks against the vectors themselves and not the counts, so a short line or an already empty
// slot does no harm. The slot stays behind as null, and the caller resizes or clears the line
// afterwards.
void CGrid_Ctrl::destroy_Cell(int row, int col) {
    if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size())) return;
    auto& line = cells_[static_cast<std::size_t>(row)];
    if (col >= static_cast<int>(line.size()) || !line[static_cast<std::size_t>(col)]) return;
    line[static_cast<std::size_t>(col)]->SetState(0);
    line[static_cast<std::size_t>(col)].reset();
}

// rows_ keeps the old count until the end, because both loops need it. Going from 5 rows to 3
// destroys rows 3 and 4, and going from 3 to 5 creates them with cols_ cells each. The rows that
// remain keep their cells and heights, and a negative count is treated as 0.
bool CGrid_Ctrl::set_RowCount(int rows) {
    rows = std::max(0, rows);
    for (int r = rows; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) destroy_Cell(r, c);
    cells_.resize(static_cast<std::size_t>(rows));
    row_heights_.resize(static_cast<std::size_t>(rows), default_cells_[0].GetHeight());
    for (int r = rows_; r < rows; ++r) {
        auto& line = cells_[static_cast<std::size_t>(r)];
        line.clear();
        for (int c = 0; c < cols_; ++c) line.emplace_back(create_Cell(r, c));
    }
    rows_ = rows;
    return true;
}

// Works like set_RowCount, but along each existing line. With no rows yet it only records the
// widths and the count, and later rows are then filled from cols_, so the two counts can be set in
// either order.
bool CGrid_Ctrl::set_ColCount(int cols) {
    cols = std::max(0, cols);
    for (int r = 0; r < rows_; ++r) {
        for (int c = cols; c < cols_; ++c) destroy_Cell(r, c);
        auto& line = cells_[static_cast<std::size_t>(r)];
        line.resize(static_cast<std::size_t>(cols));
        for (int c = cols_; c < cols; ++c) line[static_cast<std::size_t>(c)].reset(create_Cell(r, c));
    }
    col_widths_.resize(static_cast<std::size_t>(cols), default_cells_[0].GetWidth());
    cols_ = cols;
    column_order_.resize(static_cast<std::size_t>(cols));
    // The column order goes back to 0, 1, 2 and so on at each call, even if the count is
    // unchanged.
    for (int c = 0; c < cols; ++c) column_order_[static_cast<std::size_t>(c)] = c;
    return true;
}

void CGrid_Ctrl::delete_AllItems() {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) destroy_Cell(r, c);
    cells_.clear();
    row_heights_.clear();
    col_widths_.clear();
    column_order_.clear();
    // Both counts must drop to 0 along with the vectors, since get_Cell would otherwise index into
    // empty ones.
    rows_ = cols_ = 0;
}

// Only stores the height. No repaint is requested here or in set_ColWidth, so the caller has to
// ask for one.
bool CGrid_Ctrl::set_RowHeight(int row, int height) {
    if (row < 0 || row >= rows_) return false;
    row_heights_[static_cast<std::size_t>(row)] = height;
    return true;
}

bool CGrid_Ctrl::set_ColWidth(int col, int width) {
    if (col < 0 || col >= cols_) return false;
    col_widths_[static_cast<std::size_t>(col)] = width;
    return true;
}

// A row outside the grid counts as 0 pixels high, which lets the summing loops go without a check
// of their own.
int CGrid_Ctrl::get_RowHeight(int row) const {
    return row >= 0 && row < rows_ ? row_heights_[static_cast<std::size_t>(row)] : 0;
}

int CGrid_Ctrl::get_ColWidth(int col) const {
    return col >= 0 && col < cols_ ? col_widths_[static_cast<std::size_t>(col)] : 0;
}

// The cell still belongs to the grid. The pointer ends with the cell when the counts shrink or the
// grid is emptied, so it should not be kept across such calls.
CSglGridCell* CGrid_Ctrl::get_Cell(int row, int col) const {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return nullptr;
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].get();
}

bool CGrid_Ctrl::set_Item(const GV_ITEM& item) {
    CSglGridCell* cell = get_Cell(item.row, item.col);
    if (cell == nullptr) return false;
    // The modified bit is set before the mask is looked at. An item with GVIF_STATE then replaces
    // the whole state, so the bit survives only if nState contains it.
    cell->SetState(cell->GetState() | GVIS_MODIFIED);
    if (item.mask & GVIF_TEXT) cell->SetText(item.strText);
    if (item.mask & GVIF_IMAGE) cell->SetImage(item.iImage);
    if (item.mask & GVIF_PARAM) cell->SetData(item.lParam);
    if (item.mask & GVIF_STATE) cell->SetState(item.nState);
    if (item.mask & GVIF_BKCLR) cell->SetBackClr(item.crBkClr);
    if (item.mask & GVIF_FGCLR) cell->SetTextClr(item.crFgClr);
    if (item.mask & GVIF_FORMAT) cell->SetFormat(item.nFormat);
    if (item.mask & GVIF_FONT) cell->SetFont(&item.lfFont);
    if (item.mask & GVIF_MARGIN) cell->SetMargin(item.nMargin);
    return true;
}

std::wstring CGrid_Ctrl::get_ItemText(int row, int col) const {
    const CSglGridCell* cell = get_Cell(row, col);
    return cell ? cell->GetText() : std::wstring();
}

// The last row and column are included, and the range is cut to the grid. Cells in a row or column
// of size 0 keep their text, and colours are left alone everywhere. A single repaint follows at
// the end.
void CGrid_Ctrl::clear_Texts(int first_row, int first_col, int last_row, int last_col) {
    for (int r = std::max(0, first_row); r <= last_row && r < rows_; ++r)
        for (int c = std::max(0, first_col); c <= last_col && c < cols_; ++c) {
            CSglGridCell* cell = get_Cell(r, c);
            if (cell == nullptr || get_RowHeight(r) == 0 || get_ColWidth(c) == 0 || cell->GetText().empty()) continue;
            cell->SetText(std::wstring());
            cell->SetState(cell->GetState() | GVIS_MODIFIED);
        }
    invalidate_Draw(true);
}

// A request made while allow_draw_ is off is dropped, not remembered, so the caller must ask again
// after turning drawing back on.
void CGrid_Ctrl::invalidate_Draw(bool) {
    if (allow_draw_ && host_ != nullptr && host_->exists()) host_->invalidate(draw_rect_);
}

bool CGrid_Ctrl::redraw_Cell(int row, int col) {
    plat::Rect r;
    if (!get_CellRect(row, col, &r)) return true;
    if (allow_draw_ && host_ != nullptr && host_->exists()) host_->invalidate(plat::Rect{r.left, r.top, r.right + 1, r.bottom + 1});
    return true;
}

// Each covered cell stores its distance from the top left cell, and merge_rows and merge_cols of
// -1 mark it as covered. Merging (1,1) to (2,3) gives cell (2,3) the offsets 1 and 2.
void CGrid_Ctrl::merge_Cells(int first_row, int first_col, int last_row, int last_col) {
    CSglGridCell* top_left = get_Cell(first_row, first_col);
    if (top_left == nullptr) return;
    for (int r = first_row; r <= last_row; ++r)
        for (int c = first_col; c <= last_col; ++c) {
            CSglGridCell* cell = get_Cell(r, c);
            if (cell == nullptr) continue;
            cell->offset_row = r - first_row;
            cell->offset_col = c - first_col;
            cell->merge_rows = cell->merge_cols = -1;
        }
    // This must follow the loop, which marked the top left cell as covered too. The values count
    // the extra rows and columns, so the example above stores 1 and 2 for a block of 2 by 3.
    top_left->merge_rows = last_row - first_row;
    top_left->merge_cols = last_col - first_col;
    top_left->offset_row = top_left->offset_col = 0;
    invalidate_Draw(false);
}

// Undoes the offsets: (2,3) in that example leads back to (1,1). A cell that is not merged, or
// lies outside the grid, gives its own position.
CCellID CGrid_Ctrl::get_MergedTopLeft(int row, int col) const {
    const CSglGridCell* cell = get_Cell(row, col);
    if (cell == nullptr || (cell->offset_row == 0 && cell->offset_col == 0)) return {row, col};
    return {row - cell->offset_row, col - cell->offset_col};
}

CCellID CGrid_Ctrl::top_LeftNonFixed() const { return {fixed_rows_, fixed_cols_}; }

// With draw_rect_ starting at 10, one fixed column of 40 and others of 60, column 2 begins at 10 +
// 40 + 60 = 110. Cells beyond the right or bottom edge of draw_rect_ still get an origin, so
// success does not mean that the cell can be seen.
bool CGrid_Ctrl::get_CellOrigin(int row, int col, plat::Point* origin) const {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return false;
    const CCellID first = top_LeftNonFixed();
    if ((row >= fixed_rows_ && row < first.row) || (col >= fixed_cols_ && col < first.col)) return false;
    int x = draw_rect_.left, y = draw_rect_.top;
    if (col < fixed_cols_) {
        for (int c = 0; c < col; ++c) x += get_ColWidth(c);
    } else {
        for (int c = 0; c < fixed_cols_; ++c) x += get_ColWidth(c);
        for (int c = first.col; c < col; ++c) x += get_ColWidth(c);
    }
    if (row < fixed_rows_) {
        for (int r = 0; r < row; ++r) y += get_RowHeight(r);
    } else {
        for (int r = 0; r < fixed_rows_; ++r) y += get_RowHeight(r);
        for (int r = first.row; r < row; ++r) y += get_RowHeight(r);
    }
    if (origin) *origin = {x, y};
    return true;
}

bool CGrid_Ctrl::get_CellRect(int row, int col, plat::Rect* rect) const {
    plat::Point p;
    if (!get_CellOrigin(row, col, &p)) return false;
    // The last pixel is included: a row of height 20 at y = 0 runs from 0 to 19. A width of 0 puts
    // the right edge one pixel left of the left edge.
    if (rect) *rect = {p.x, p.y, p.x + get_ColWidth(col) - 1, p.y + get_RowHeight(row) - 1};
    return true;
}

bool CGrid_Ctrl::get_CellRangeRect(const CCellRange& range, plat::Rect* rect) const {
    plat::Point a, b;
    if (!get_CellOrigin(range.GetMinRow(), range.GetMinCol(), &a) || !get_CellOrigin(range.GetMaxRow(), range.GetMaxCol(), &b))
        return false;
    if (rect)
        *rect = {a.x, a.y, b.x + get_ColWidth(range.GetMaxCol()) - 1, b.y + get_RowHeight(range.GetMaxRow()) - 1};
    return true;
}

CCellRange CGrid_Ctrl::get_VisibleRange(plat::Rect* extent) const {
    CCellRange range;
    if (rows_ <= 0 || cols_ <= 0) {
        if (extent) *extent = {};
        return range;
    }
    const CCellID first = top_LeftNonFixed();
    int bottom = draw_rect_.top;
    for (int r = 0; r < fixed_rows_; ++r) bottom += get_RowHeight(r);
    int last_row = first.row;
    // The loop stops once the edge is reached, so a row that is partly visible still counts. In 50
    // pixels with rows of 20 and none fixed, the sum passes 20, 40 and 60, last_row ends at 3 and
    // the last visible row is 2.
    for (; last_row < rows_ && bottom < draw_rect_.bottom; ++last_row) bottom += get_RowHeight(last_row);
    int right = draw_rect_.left;
    for (int c = 0; c < fixed_cols_; ++c) right += get_ColWidth(c);
    int last_col = first.col;
    for (; last_col < cols_ && right < draw_rect_.right; ++last_col) right += get_ColWidth(last_col);
    range.Set(first.row, first.col, std::min(last_row - 1, rows_ - 1), std::min(last_col - 1, cols_ - 1));
    // The extent ends at the cells or at draw_rect_, whichever comes first, which keeps the grid
    // lines from running past either.
    if (extent) *extent = {draw_rect_.left, draw_rect_.top, std::min(right, draw_rect_.right), std::min(bottom, draw_rect_.bottom)};
    return range;
}

void CGrid_Ctrl::Draw(plat::Canvas* dc) {
    if (dc == nullptr || rows_ <= 0 || cols_ <= 0) return;
    current_dc_ = dc;
    plat::Rect extent;
    const CCellRange visible = get_VisibleRange(&extent);
    const plat::Rect clip = dc->clipBox();
    const auto drawCell = [&](int r, int c) {
        plat::Rect rc;
        CSglGridCell* cell = get_Cell(r, c);
        if (cell == nullptr || !get_CellRect(r, c, &rc)) return;
        // Leaves out cells outside the area being repainted. Cells of width or height 0 drop out
        // here as well, because their rectangle is empty.
        if (plat::Rect{rc.left, rc.top, rc.right + 1, rc.bottom + 1}.intersect(clip).isEmpty()) return;
        cell->draw_Text(*dc, rc);
    };
    for (int r = 0; r < fixed_rows_ && r < rows_; ++r)
        for (int c = 0; c < fixed_cols_ && c < cols_; ++c) drawCell(r, c);
    for (int r = 0; r < fixed_rows_ && r < rows_; ++r)
        for (int c = visible.GetMinCol(); c <= visible.GetMaxCol(); ++c) drawCell(r, c);
    for (int r = visible.GetMinRow(); r <= visible.GetMaxRow(); ++r)
        for (int c = 0; c < fixed_cols_ && c < cols_; ++c) drawCell(r, c);
    for (int r = visible.GetMinRow(); r <= visible.GetMaxRow(); ++r)
        for (int c = visible.GetMinCol(); c <= visible.GetMaxCol(); ++c) drawCell(r, c);
    // The lines come after all cells, as the cell backgrounds would otherwise paint over them.
    dc->save();
    dc->setPen(plat::Pen{plat::PenStyle::Solid, 1, grid_line_colour_});
    // Of the values tested, 1 draws horizontal lines, 2 vertical ones and 3 both.
    if (grid_lines_ == 2 || grid_lines_ == 3) {
        int x = draw_rect_.left;
        for (int c = 0; c <= visible.GetMaxCol(); ++c) {
            x += get_ColWidth(c);
            // x is already the start of the next column, so the line falls on the last pixel of
            // this one: a column of 40 starting at 10 gets its line at 49.
            dc->line(x - 1, extent.top, x - 1, extent.bottom);
        }
    }
    if (grid_lines_ == 1 || grid_lines_ == 3) {
        int y = draw_rect_.top;
        for (int r = 0; r <= visible.GetMaxRow(); ++r) {
            y += get_RowHeight(r);
            dc->line(extent.left, y - 1, extent.right, y - 1);
        }
    }
    dc->restore();
}
