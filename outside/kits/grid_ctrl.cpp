/*
 * Keeps a table of rows and columns with pinned header cells, and turns it into scroll positions,
 * hit tests, selection and painting. Layout rests on the size vectors plus topRow_ and leftCol_,
 * which are the fixed count plus a scroll offset. Changes to the row, column or fixed counts end
 * in ResetScrollBars, which decides on the bars and passes each position through scrollTo. OnDraw
 * works out the visible range and gets every painted cell through GetCell, which either looks in
 * cells_ or has the owner fill one shared cell.
 */
#include "grid_ctrl.h"

#include <algorithm>

#include "xe_scroll_bar.h"

// The index into defaults_ is a pair of bits: 1 for a fixed row, 2 for a fixed column, so 3 is the
// corner. Virtual calls made from here, such as GetScrollBarCtrl, reach the grid's own versions
// and not a subclass's.
CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols)
    : gridLineColor_(IGetColor(L"BianKuangYanSe")), gridBkColor_(IGetColor(L"BeiJingYanSe")) {
    defaults_[0].SetBackClr(gridBkColor_);
    defaults_[0].SetTextClr(IGetColor(L"WenBenYanSe"));
    for (int kind = 1; kind < 4; ++kind) {
        defaults_[kind].SetBackClr(IGetColor(L"BiaoTiLanBeiJingYanSe"));
        defaults_[kind].SetTextClr(IGetColor(L"BiaoTiLanWenBenYanSe"));
        defaults_[kind].SetState(GVIS_FIXED | (kind & 1 ? GVIS_FIXEDROW : 0) | (kind & 2 ? GVIS_FIXEDCOL : 0));
    }
    for (auto& d : defaults_) d.SetGrid(this);
    virtualCell_.SetGrid(this);
    // The sizes come before the fixed counts because those setters refuse a count larger than the
    // grid. With no rows yet, setting the columns first moves no cells.
    SetColumnCount(cols);
    SetRowCount(rows);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
}

// Destroys the window while the grid's members are still alive; in the base destructor a message
// could no longer reach the overrides of this class.
CGridCtrl::~CGridCtrl() { destroy(); }

bool CGridCtrl::Create(const plat::Rect& rect, plat::Window* parent, int id, std::uint32_t style) {
    id_ = id;
    if (!create(parent, rect, style)) return false;
    // Only now can the need for bars be measured: ResetScrollBars leaves both hidden while no
    // window exists.
    ResetScrollBars();
    return true;
}

// ---- Size ------------------------------------------------------------------------------------------

bool CGridCtrl::SetRowCount(int rows) {
    if (rows < 0) return false;
    const int oldRows = rows_;
    // Rows that already exist keep their heights; only added ones take the normal default.
    rowHeights_.resize(static_cast<std::size_t>(rows), defaults_[0].GetHeight());
    for (int r = oldRows; r < rows && r < fixedRows_; ++r) rowHeights_[static_cast<std::size_t>(r)] = defaults_[1].GetHeight();
    rows_ = rows;
    // With row-major storage a new row count only adds or cuts slots at the end, so the remaining
    // cells stay in place. New slots are null until GetCell fills them.
    if (!virtualMode_) cells_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_));
    // The fixed count never exceeds the row count, and it does not grow back: with 2 fixed rows,
    // SetRowCount(1) followed by SetRowCount(10) leaves 1 fixed row.
    if (fixedRows_ > rows_) fixedRows_ = rows_;
    if (!IsValid(focus_)) focus_ = CCellID();
    // A selection that reaches past the new end is dropped whole, not trimmed, and without
    // GVN_SELCHANGED, which only SetSelectedRange sends.
    if (selection_.IsValid() && selection_.GetMaxRow() >= rows_) selection_ = CCellRange();
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, GetLastTopRow()));
    ResetScrollBars();
    if (exists()) invalidate();
    return true;
}

bool CGridCtrl::SetColumnCount(int cols) {
    if (cols < 0) return false;
    // Must run while cols_ still holds the old width, since the old indexes are computed from it.
    // Virtual mode has no stored cells to move.
    if (!virtualMode_ && cols != cols_) {
        // Stored cells are row-major: rebuild the table for the new width.
        std::vector<std::unique_ptr<CGridCell>> next(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols));
        // Going from 3 to 5 columns, cell (2, 1) moves from index 7 to index 11. Only the owning
        // pointers move, so a pointer to a kept cell stays valid; cells in cut columns are deleted
        // with the old table.
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < std::min(cols, cols_); ++c)
                next[static_cast<std::size_t>(r) * cols + c] = std::move(cells_[static_cast<std::size_t>(r) * cols_ + c]);
        cells_ = std::move(next);
    }
    colWidths_.resize(static_cast<std::size_t>(cols), defaults_[0].GetWidth());
    cols_ = cols;
    if (fixedCols_ > cols_) fixedCols_ = cols_;
    if (!IsValid(focus_)) focus_ = CCellID();
    if (selection_.IsValid() && selection_.GetMaxCol() >= cols_) selection_ = CCellRange();
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, GetLastLeftCol()));
    ResetScrollBars();
    if (exists()) invalidate();
    return true;
}

// A count outside the grid is refused, not clamped. Rows that become fixed take the header height,
// replacing any height set before; rows that stop being fixed keep the height they have.
bool CGridCtrl::SetFixedRowCount(int rows) {
    if (rows < 0 || rows > rows_) return false;
    for (int r = fixedRows_; r < rows; ++r) rowHeights_[static_cast<std::size_t>(r)] = defaults_[1].GetHeight();
    fixedRows_ = rows;
    topRow_ = std::max(topRow_, fixedRows_);
    ResetScrollBars();
    if (exists()) invalidate();
    return true;
}

// Unlike SetFixedRowCount this leaves the sizes alone: columns that become fixed keep their
// widths.
bool CGridCtrl::SetFixedColumnCount(int cols) {
    if (cols < 0 || cols > cols_) return false;
    fixedCols_ = cols;
    leftCol_ = std::max(leftCol_, fixedCols_);
    ResetScrollBars();
    if (exists()) invalidate();
    return true;
}

// Only stores the height. It neither recomputes the scroll bars nor repaints, so after a batch of
// changes the caller does both. A height of 0 is accepted and OnDraw then skips the row.
bool CGridCtrl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= rows_ || height < 0) return false;
    rowHeights_[static_cast<std::size_t>(row)] = height;
    return true;
}

bool CGridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= cols_ || width < 0) return false;
    colWidths_[static_cast<std::size_t>(col)] = width;
    return true;
}

// Answers -1 outside the grid, which differs from a hidden row's 0.
int CGridCtrl::GetRowHeight(int row) const {
    return row >= 0 && row < rows_ ? rowHeights_[static_cast<std::size_t>(row)] : -1;
}

int CGridCtrl::GetColumnWidth(int col) const {
    return col >= 0 && col < cols_ ? colWidths_[static_cast<std::size_t>(col)] : -1;
}

int CGridCtrl::GetFixedRowHeight() const {
    int h = 0;
    for (int r = 0; r < fixedRows_; ++r) h += rowHeights_[static_cast<std::size_t>(r)];
    return h;
}

int CGridCtrl::GetFixedColumnWidth() const {
    int w = 0;
    for (int c = 0; c < fixedCols_; ++c) w += colWidths_[static_cast<std::size_t>(c)];
    return w;
}

// Sums in 64 bits, fixed rows included, because large virtual grids overflow an int: 100 million
// rows of 22 pixels make 2.2 billion.
long long CGridCtrl::GetVirtualHeight() const {
    long long h = 0;
    for (int v : rowHeights_) h += v;
    return h;
}

long long CGridCtrl::GetVirtualWidth() const {
    long long w = 0;
    for (int v : colWidths_) w += v;
    return w;
}

// ---- Cells -----------------------------------------------------------------------------------------

void CGridCtrl::SetVirtualMode(bool on) {
    // Stored cells are discarded by any call, even one that repeats the current mode. Turning the
    // mode off gives a table of empty slots, not the former contents.
    virtualMode_ = on;
    cells_.clear();
    if (!on) cells_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_));
}

// A callback takes the place of GVN_GETDISPINFO; passing null goes back to the notification. The
// param is handed to the callback unchanged on each request.
void CGridCtrl::SetCallbackFunc(GRIDCALLBACK callback, plat::LParam param) {
    callback_ = callback;
    callbackParam_ = param;
}

CGridDefaultCell* CGridCtrl::GetDefaultCell(bool fixedRow, bool fixedCol) {
    return &defaults_[(fixedRow ? 1 : 0) | (fixedCol ? 2 : 0)];
}

const CGridDefaultCell* CGridCtrl::GetDefaultCell(bool fixedRow, bool fixedCol) const {
    return &defaults_[(fixedRow ? 1 : 0) | (fixedCol ? 2 : 0)];
}

bool CGridCtrl::IsValid(const CCellRange& range) const {
    return range.IsValid() && range.GetMaxRow() < rows_ && range.GetMaxCol() < cols_;
}

// The owner answers by writing into info. With a callback the result is the callback's own; on the
// notification path true means only that the message was sent, whatever the parent did with it.
bool CGridCtrl::SendDisplayRequestToParent(GV_DISPINFO* info) {
    if (callback_) return callback_(info, callbackParam_);
    plat::Window* owner = parent();
    if (!owner || !owner->exists()) return false;
    info->hdr.from = handle();
    info->hdr.idFrom = static_cast<std::uintptr_t>(id_);
    info->hdr.code = GVN_GETDISPINFO;
    owner->dispatch(plat::WM_NOTIFY, static_cast<plat::WParam>(id_), reinterpret_cast<plat::LParam>(info));
    return true;
}

// The fixed, selected and focused bits are worked out from the grid on each call, so setting them
// on a cell by hand does not last. In virtual mode each call refills the same cell: finish with
// one result, including references taken from it, before asking for another.
CGridCellBase* CGridCtrl::GetCell(int row, int col) {
    if (!IsValid(row, col)) return nullptr;
    const bool fixedRow = row < fixedRows_, fixedCol = col < fixedCols_;
    std::uint32_t state = 0;
    if (fixedRow || fixedCol) state |= GVIS_FIXED;
    if (fixedRow) state |= GVIS_FIXEDROW;
    if (fixedCol) state |= GVIS_FIXEDCOL;
    if (IsCellSelected(row, col)) state |= GVIS_SELECTED;
    if (focus_.row == row && focus_.col == col) state |= GVIS_FOCUSED;
    if (!virtualMode_) {
        auto& cell = cells_[static_cast<std::size_t>(row) * cols_ + col];
        // Cells are created on first access, so untouched slots of a large stored grid cost one
        // null pointer each.
        if (!cell) {
            cell = std::make_unique<CGridCell>();
            cell->SetGrid(this);
        }
        // Replaces just the five bits the grid owns; other state bits set on the cell survive.
        cell->SetState((cell->GetState() & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL | GVIS_SELECTED | GVIS_FOCUSED)) | state);
        return cell.get();
    }
    const CGridDefaultCell* def = GetDefaultCell(fixedRow, fixedCol);
    // The request structure is reused from cell to cell, so the fields are set again before
    // asking. Otherwise an owner that fills only some of them would leave the previous cell's
    // values in this one.
    GV_ITEM& item = dispInfo_.item;
    item.row = row;
    item.col = col;
    item.mask = GVIF_ALL;
    item.nState = state;
    item.nFormat = def->GetFormat();
    item.iImage = def->GetImage();
    item.crBkClr = CLR_DEFAULT;
    item.crFgClr = CLR_DEFAULT;
    item.lParam = def->GetData();
    item.mask &= ~GVIF_FONT;  // the default cell's font unless the owner sets one
    item.nMargin = def->GetMargin();
    item.strText.clear();
    SendDisplayRequestToParent(&dispInfo_);
    // Puts the position back in case the owner changed it while answering.
    item.row = row;
    item.col = col;
    virtualCell_.SetFromItem(item);
    return &virtualCell_;
}

// Stores the text without repainting; follow with RedrawCell to show it. Virtual mode returns
// false because the text belongs to the owner.
bool CGridCtrl::SetItemText(int row, int col, const std::wstring& text) {
    if (virtualMode_ || !IsValid(row, col)) return false;
    GetCell(row, col)->SetText(text);
    return true;
}

// Returns a copy, so the text outlives the next refill of the shared virtual cell. In virtual mode
// this asks the owner each time.
std::wstring CGridCtrl::GetItemText(int row, int col) {
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetText() : std::wstring();
}

// ---- Focus and selection ---------------------------------------------------------------------------

void CGridCtrl::SetFocusCell(int row, int col) {
    // The old cell is remembered so that its focus look is repainted away as well. A position
    // outside the grid clears the focus; nothing is scrolled and no notification is sent.
    const CCellID old = focus_;
    focus_ = IsValid(row, col) ? CCellID(row, col) : CCellID();
    if (old.IsValid()) RedrawCell(old.row, old.col);
    if (focus_.IsValid()) RedrawCell(focus_.row, focus_.col);
}

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint) {
    SetSelectedRange(CCellRange(minRow, minCol, maxRow, maxCol), forceRepaint);
}

// A range that does not fit entirely inside the grid clears the selection. Without a window the
// new range is stored, but there is no repaint and no notification.
void CGridCtrl::SetSelectedRange(const CCellRange& range, bool forceRepaint) {
    const CCellRange old = selection_;
    selection_ = IsValid(range) ? range : CCellRange();
    if (!exists()) return;
    // Both ranges are gone through, since rows losing the highlight need repainting as much as
    // rows gaining it. The cast gives the two pointers one type, which the braced list requires.
    for (const CCellRange* r : {&old, static_cast<const CCellRange*>(&selection_)}) {
        if (!r->IsValid()) continue;
        // The column tested is at least leftCol_: a range starting in a column scrolled out to the
        // left would otherwise make its rows count as invisible.
        for (int row = r->GetMinRow(); row <= r->GetMaxRow(); ++row)
            if (IsCellVisible(row, std::max(r->GetMinCol(), leftCol_)) || row < fixedRows_) RedrawRow(row);
    }
    if (forceRepaint) update();
    // Choosing the same range again stays silent. The new selection is already stored, so an owner
    // that calls GetSelectedCellRange while handling the message gets the new range.
    if (!(old == selection_)) {
        plat::NotifyHeader hdr{};
        hdr.from = handle();
        hdr.idFrom = static_cast<std::uintptr_t>(id_);
        hdr.code = GVN_SELCHANGED;
        if (plat::Window* owner = parent(); owner && owner->exists())
            owner->dispatch(plat::WM_NOTIFY, static_cast<plat::WParam>(id_), reinterpret_cast<plat::LParam>(&hdr));
    }
}

// Example in list mode with 3 fixed columns and the range (5, 3) to (5, 9): cell (5, 0) is outside
// the range but counts as selected, while header cell (0, 0) does not.
bool CGridCtrl::IsCellSelected(int row, int col) const {
    if (!selection_.IsValid()) return false;
    if (selection_.InRange(row, col)) return true;
    // In list mode the selection is the whole row: the fixed columns of a
    // selected row (number, code, name) are highlighted with it, though the
    // range itself starts at the first scrolling column.
    return listMode_ && row >= fixedRows_ && col < fixedCols_ && row >= selection_.GetMinRow() &&
           row <= selection_.GetMaxRow();
}

void CGridCtrl::SelectAt(const CCellID& cell) {
    if (!IsValid(cell)) return;
    if (listMode_) SetSelectedRange(cell.row, fixedCols_, cell.row, cols_ - 1);
    else SetSelectedRange(cell.row, cell.col, cell.row, cell.col);
    selectionStart_ = cell;
}

void CGridCtrl::MoveFocus(int row, int col, bool select) {
    // With no scrolling cell there is nowhere to go, and the clamps below would get a lower bound
    // above the upper one, which std::clamp does not allow.
    if (rows_ <= fixedRows_ || cols_ <= fixedCols_) return;
    // Callers may pass a target beyond the ends, such as the current row plus a page; it lands on
    // the nearest scrolling cell, never on a header.
    row = std::clamp(row, fixedRows_, rows_ - 1);
    col = std::clamp(col, fixedCols_, cols_ - 1);
    SetFocusCell(row, col);
    if (select) SelectAt(focus_);
    EnsureVisible(row, col);
}

// ---- Ranges and places -----------------------------------------------------------------------------

CCellRange CGridCtrl::GetCellRange() const { return CCellRange(0, 0, rows_ - 1, cols_ - 1); }

// Rows are added while their top edge is inside the window, so a last row cut by the edge counts.
// With a 22-pixel header, 22-pixel rows and a bottom at 100, four rows are taken and the fourth
// ends at 110.
CCellRange CGridCtrl::GetVisibleNonFixedCellRange(plat::Rect* area) const {
    const plat::Rect client = GetGridClientRect();
    // Starting the end one before topRow_ means that when no scrolling row has room, the end lies
    // before the start.
    int bottom = GetFixedRowHeight(), maxRow = topRow_ - 1;
    for (int r = topRow_; r < rows_ && bottom < client.bottom; ++r) {
        bottom += rowHeights_[static_cast<std::size_t>(r)];
        maxRow = r;
    }
    int right = GetFixedColumnWidth(), maxCol = leftCol_ - 1;
    for (int c = leftCol_; c < cols_ && right < client.right; ++c) {
        right += colWidths_[static_cast<std::size_t>(c)];
        maxCol = c;
    }
    // The area reported starts at the client's corner, so it includes the fixed rows and columns,
    // although the returned range does not.
    if (area) *area = plat::Rect{client.left, client.top, std::min(right, client.right), std::min(bottom, client.bottom)};
    return CCellRange(topRow_, leftCol_, maxRow, maxCol);
}

// Fixed cells are measured from 0, scrolling ones from the end of the fixed part, starting at the
// first shown row or column. On false the origin may already be half written, so use it only after
// true.
bool CGridCtrl::GetCellOrigin(int row, int col, plat::Point& origin) const {
    if (!IsValid(row, col)) return false;
    if (col < fixedCols_) {
        origin.x = 0;
        for (int c = 0; c < col; ++c) origin.x += colWidths_[static_cast<std::size_t>(c)];
    } else {
        if (col < leftCol_) return false;
        origin.x = GetFixedColumnWidth();
        for (int c = leftCol_; c < col; ++c) origin.x += colWidths_[static_cast<std::size_t>(c)];
    }
    if (row < fixedRows_) {
        origin.y = 0;
        for (int r = 0; r < row; ++r) origin.y += rowHeights_[static_cast<std::size_t>(r)];
    } else {
        if (row < topRow_) return false;
        origin.y = GetFixedRowHeight();
        // The walk stops one row past this limit, so a cell far down a huge grid costs no more
        // than a windowful of steps. The y it gets is only known to be below the window, not
        // exact.
        const int limit = GetGridClientRect().bottom + 1;
        for (int r = topRow_; r < row; ++r) {
            origin.y += rowHeights_[static_cast<std::size_t>(r)];
            if (origin.y > limit) break;  // far below: any point past the window will do
        }
    }
    return true;
}

bool CGridCtrl::GetCellRect(int row, int col, plat::Rect& rect) const {
    plat::Point o;
    if (!GetCellOrigin(row, col, o)) return false;
    // This is the full cell, including the last pixel column and row that OnDraw keeps for the
    // grid lines.
    rect = plat::Rect::fromSize(o.x, o.y, colWidths_[static_cast<std::size_t>(col)], rowHeights_[static_cast<std::size_t>(row)]);
    return true;
}

// A point in the fixed part is looked up among the fixed cells first, because scrolled cells pass
// beneath them. A border pixel belongs to the next cell: with 80-pixel columns, x 79 is column 0
// and x 80 is column 1. Columns of width 0 are stepped over.
CCellID CGridCtrl::GetCellFromPt(plat::Point p) const {
    const plat::Rect client = GetGridClientRect();
    if (!client.contains(p)) return {};
    CCellID cell;
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    int x = 0, c = 0;
    if (p.x < fixedW) {
        for (; c < fixedCols_ && x + colWidths_[static_cast<std::size_t>(c)] <= p.x; ++c) x += colWidths_[static_cast<std::size_t>(c)];
    } else {
        x = fixedW;
        for (c = leftCol_; c < cols_ && x + colWidths_[static_cast<std::size_t>(c)] <= p.x; ++c) x += colWidths_[static_cast<std::size_t>(c)];
    }
    int y = 0, r = 0;
    if (p.y < fixedH) {
        for (; r < fixedRows_ && y + rowHeights_[static_cast<std::size_t>(r)] <= p.y; ++r) y += rowHeights_[static_cast<std::size_t>(r)];
    } else {
        y = fixedH;
        for (r = topRow_; r < rows_ && y + rowHeights_[static_cast<std::size_t>(r)] <= p.y; ++r) y += rowHeights_[static_cast<std::size_t>(r)];
    }
    // The point is inside the window but beyond the last row or column.
    if (r >= rows_ || c >= cols_) return {};
    cell.row = r;
    cell.col = c;
    return cell;
}

// A partly shown cell counts as visible. Testing the bottom and right is enough, since GetCellRect
// already fails for cells scrolled out above or left.
bool CGridCtrl::IsCellVisible(int row, int col) const {
    plat::Rect r;
    if (!GetCellRect(row, col, r)) return false;
    const plat::Rect client = GetGridClientRect();
    return r.top < client.bottom && r.left < client.right;
}

// Unlike the visible range, a row cut by the lower edge is not counted: 88 pixels hold four rows
// of 22, and 87 hold three.
int CGridCtrl::VisibleRowsFrom(int topRow) const {
    const int height = GetGridClientRect().height() - GetFixedRowHeight();
    int used = 0, count = 0;
    for (int r = topRow; r < rows_; ++r) {
        used += rowHeights_[static_cast<std::size_t>(r)];
        if (used > height) break;
        ++count;
    }
    return count;
}

// At least 1, so a step of one page still moves when not even one row fits.
int CGridCtrl::pageRows() const { return std::max(1, VisibleRowsFrom(topRow_)); }

// Scrolls as little as possible, and each direction separately. Fixed rows and columns are always
// in place and need no scrolling.
void CGridCtrl::EnsureVisible(int row, int col) {
    if (!IsValid(row, col)) return;
    if (row >= fixedRows_) {
        if (row < topRow_) {
            scrollTo(SB_VERT, row - fixedRows_);
        } else {
            // Scroll down until the row's bottom is inside.
            const int height = GetGridClientRect().height() - GetFixedRowHeight();
            int used = 0, top = row;
            // Walks up from the wanted row until the heights no longer fit; the row after that
            // point is the smallest first row that shows the wanted one whole. With 88 pixels,
            // 22-pixel rows and row 10 wanted, rows 10 to 7 fit, so the first row becomes 7.
            for (; top >= fixedRows_; --top) {
                used += rowHeights_[static_cast<std::size_t>(top)];
                if (used > height) break;
            }
            const int firstTop = std::max(top + 1, fixedRows_);
            // If that first row is not below topRow_, the wanted row is already in view. The
            // minimum matters for a row taller than the area, where the walk ends at once and
            // gives row + 1: the row itself then goes to the top.
            if (firstTop > topRow_) scrollTo(SB_VERT, std::min(firstTop, row) - fixedRows_);
        }
    }
    if (col >= fixedCols_) {
        if (col < leftCol_) {
            scrollTo(SB_HORZ, col - fixedCols_);
        } else {
            // The same walk for columns, from the wanted one to the left.
            const int width = GetGridClientRect().width() - GetFixedColumnWidth();
            int used = 0, left = col;
            for (; left >= fixedCols_; --left) {
                used += colWidths_[static_cast<std::size_t>(left)];
                if (used > width) break;
            }
            const int firstLeft = std::max(left + 1, fixedCols_);
            if (firstLeft > leftCol_) scrollTo(SB_HORZ, std::min(firstLeft, col) - fixedCols_);
        }
    }
}

plat::Rect CGridCtrl::GetGridClientRect() const {
    plat::Rect r = clientRect();
    // A bar takes room only when it is both needed and backed by a control. The maximum keeps the
    // width from going negative in a window narrower than the bar.
    if (vBarShown_ && GetScrollBarCtrl(SB_VERT)) r.right = std::max(r.left, r.right - kScrollBarThickness);
    if (hBarShown_ && GetScrollBarCtrl(SB_HORZ)) r.bottom = std::max(r.top, r.bottom - kScrollBarThickness);
    return r;
}

// ---- Look ------------------------------------------------------------------------------------------

void CGridCtrl::SetRedraw(bool allow, bool resetScrollBars) {
    // While drawing is off, OnDraw, RedrawCell and RedrawRow do nothing, so changes made meanwhile
    // leave no trace of what to repaint. Turning it on therefore repaints the whole window.
    allowDraw_ = allow;
    if (resetScrollBars) ResetScrollBars();
    if (allow && exists()) invalidate();
}

bool CGridCtrl::RedrawCell(int row, int col) {
    if (!exists() || !allowDraw_) return false;
    plat::Rect r;
    if (!GetCellRect(row, col, r)) return false;
    const plat::Rect visible = r.intersect(GetGridClientRect());
    if (visible.isEmpty()) return false;
    // One extra pixel on each side takes in the neighbours' grid lines.
    invalidate(r.inflate(1, 1));
    return true;
}

bool CGridCtrl::RedrawRow(int row) {
    if (!exists() || !allowDraw_ || row < 0 || row >= rows_) return false;
    plat::Rect r;
    if (!GetCellRect(row, 0, r)) return false;
    const plat::Rect client = GetGridClientRect();
    if (r.top >= client.bottom) return false;
    invalidate(plat::Rect{client.left, r.top - 1, client.right, r.bottom + 1});
    return true;
}

// ---- Scrolling -------------------------------------------------------------------------------------

CXeScrollBar* CGridCtrl::GetScrollBarCtrl(int) const { return nullptr; }

// A bar control, where there is one, holds the position that counts; vPos_ and hPos_ serve a grid
// without one.
int CGridCtrl::GetScrollPos32(int bar) const {
    if (CXeScrollBar* b = GetScrollBarCtrl(bar)) return b->GetScrollPos();
    return bar == SB_VERT ? vPos_ : hPos_;
}

void CGridCtrl::SetScrollPos32(int bar, int pos) { scrollTo(bar, pos); }

// Walks up from the last row while whole rows still fit. With 20 rows, 1 fixed and 88 pixels for
// rows of 22, rows 16 to 19 fit and the answer is 16.
int CGridCtrl::GetLastTopRow() const {
    const int height = GetGridClientRect().height() - GetFixedRowHeight();
    int used = 0, top = rows_;
    while (top > fixedRows_) {
        const int h = rowHeights_[static_cast<std::size_t>(top - 1)];
        if (used + h > height) break;
        used += h;
        --top;
    }
    // If not even the last row fits, the minimum still lets it be reached. The maximum covers a
    // grid with no scrolling rows, where the answer is fixedRows_.
    return std::max(fixedRows_, std::min(top, rows_ - 1));
}

int CGridCtrl::GetLastLeftCol() const {
    const int width = GetGridClientRect().width() - GetFixedColumnWidth();
    int used = 0, left = cols_;
    while (left > fixedCols_) {
        const int w = colWidths_[static_cast<std::size_t>(left - 1)];
        if (used + w > width) break;
        used += w;
        --left;
    }
    return std::max(fixedCols_, std::min(left, cols_ - 1));
}

// The common way to change a scroll position. It keeps the bar, the stored position and the first
// row or column in step: pos counts from the first scrolling row, so with 2 fixed rows pos 5 makes
// topRow_ 7.
void CGridCtrl::scrollTo(int bar, int pos) {
    const int limit = bar == SB_VERT ? GetLastTopRow() - fixedRows_ : GetLastLeftCol() - fixedCols_;
    pos = std::clamp(pos, 0, std::max(0, limit));
    if (CXeScrollBar* b = GetScrollBarCtrl(bar)) b->SetScrollPos(pos);
    int& first = bar == SB_VERT ? topRow_ : leftCol_;
    (bar == SB_VERT ? vPos_ : hPos_) = pos;
    const int next = (bar == SB_VERT ? fixedRows_ : fixedCols_) + pos;
    // The position is stored before this test, so even when the first row stays the same, the bar
    // and the grid agree.
    if (next == first) return;
    first = next;
    if (exists() && allowDraw_) invalidate();
}

void CGridCtrl::ResetScrollBars() {
    // Whether each bar is needed depends on the other one taking room.
    vBarShown_ = hBarShown_ = false;
    if (exists()) {
        // The first pass measures without bars, the second with the room they take. If the rows
        // just fit but the columns are too wide, the first pass turns on the horizontal bar and
        // the second finds the height now too small. Room only shrinks between passes, so a bar
        // once needed stays needed.
        for (int pass = 0; pass < 2; ++pass) {
            const plat::Rect area = GetGridClientRect();
            long long restH = 0, restW = 0;
            for (int r = fixedRows_; r < rows_; ++r) restH += rowHeights_[static_cast<std::size_t>(r)];
            for (int c = fixedCols_; c < cols_; ++c) restW += colWidths_[static_cast<std::size_t>(c)];
            vBarShown_ = restH > area.height() - GetFixedRowHeight();
            hBarShown_ = restW > area.width() - GetFixedColumnWidth();
        }
    }
    // Computed after the passes because both limits depend on the area the final bars leave.
    const int lastTop = GetLastTopRow() - fixedRows_, lastLeft = GetLastLeftCol() - fixedCols_;
    for (int bar : {SB_VERT, SB_HORZ}) {
        const bool shown = bar == SB_VERT ? vBarShown_ : hBarShown_;
        const int count = bar == SB_VERT ? rows_ - fixedRows_ : cols_ - fixedCols_;
        const int limit = std::max(0, bar == SB_VERT ? lastTop : lastLeft);
        if (CXeScrollBar* b = GetScrollBarCtrl(bar)) {
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            info.nMax = shown ? std::max(0, count - 1) : 0;
            // The page is chosen so that the bar's highest position, nMax - nPage + 1, equals the
            // limit. With 19 scrolling rows and limit 15, nMax is 18 and nPage 4, which gives 15.
            info.nPage = shown ? static_cast<std::uint32_t>(std::max(1, count - limit)) : 1;
            b->SetScrollInfo(info);
        }
        // Runs even when nothing else changed: it brings the position inside the new limit,
        // recomputes the first row or column from the fixed count, and goes back to the start when
        // no bar is needed.
        scrollTo(bar, shown ? GetScrollPos32(bar) : 0);
    }
}

// ---- Painting --------------------------------------------------------------------------------------

void CGridCtrl::SendCacheHintToParent(const CCellRange& range) {
    plat::Window* owner = parent();
    if (!owner || !owner->exists()) return;
    // The hint lives on the stack for the duration of the dispatch, so an owner that needs the
    // range later copies it. It goes to the parent even when a callback supplies the cells.
    GV_CACHEHINT hint;
    hint.hdr.from = handle();
    hint.hdr.idFrom = static_cast<std::uintptr_t>(id_);
    hint.hdr.code = GVN_ODCACHEHINT;
    hint.range = range;
    owner->dispatch(plat::WM_NOTIFY, static_cast<plat::WParam>(id_), reinterpret_cast<plat::LParam>(&hint));
}

// Each cell is drawn before the next is fetched, as the shared virtual cell requires.
void CGridCtrl::drawCell(plat::Canvas& canvas, int row, int col, const plat::Rect& rect) {
    // The background is already filled: a cell fills only a colour of its own.
    if (CGridCellBase* cell = GetCell(row, col)) cell->Draw(canvas, row, col, rect, false);
}

void CGridCtrl::OnDraw(plat::Canvas& c) {
    const plat::Rect clip = c.clipBox();
    // Leaves before the first cache hint, so the owner never gets an opening hint without the
    // closing one.
    if (!allowDraw_ || clip.isEmpty()) return;
    const plat::Rect client = GetGridClientRect();
    c.intersectClipRect(client);
    c.fillRect(client, gridBkColor_);

    const CCellRange visible = GetVisibleNonFixedCellRange();
    if (virtualMode_) SendCacheHintToParent(visible);

    // Column and row edges of what is drawn, so each cell's rectangle is an
    // addition, not a walk from the top.
    std::vector<int> colLeft, rowTop;
    // Drawn columns need not be consecutive, so the index lists map a drawing slot to its real
    // column or row. With 2 fixed columns and leftCol_ 5, the slots hold 0, 1, 5, 6 and so on.
    std::vector<int> colIndex, rowIndex;
    int x = 0;
    for (int col = 0; col < fixedCols_; ++col) {
        colIndex.push_back(col);
        colLeft.push_back(x);
        x += colWidths_[static_cast<std::size_t>(col)];
    }
    for (int col = visible.GetMinCol(); col <= visible.GetMaxCol() && col >= 0; ++col) {
        colIndex.push_back(col);
        colLeft.push_back(x);
        x += colWidths_[static_cast<std::size_t>(col)];
    }
    // One edge more than there are columns, so slot i always ends at colLeft[i + 1]; rowTop is
    // closed the same way.
    colLeft.push_back(x);
    int y = 0;
    for (int row = 0; row < fixedRows_; ++row) {
        rowIndex.push_back(row);
        rowTop.push_back(y);
        y += rowHeights_[static_cast<std::size_t>(row)];
    }
    for (int row = visible.GetMinRow(); row <= visible.GetMaxRow() && row >= 0; ++row) {
        rowIndex.push_back(row);
        rowTop.push_back(y);
        y += rowHeights_[static_cast<std::size_t>(row)];
    }
    rowTop.push_back(y);

    auto pass = [&](bool fixedRowsPass, bool fixedColsPass) {
        for (std::size_t ri = 0; ri < rowIndex.size(); ++ri) {
            const int row = rowIndex[ri];
            if ((row < fixedRows_) != fixedRowsPass) continue;
            // Rows and columns outside the area to repaint are skipped before GetCell, so in
            // virtual mode the owner is not asked for cells that will not be painted.
            if (rowTop[ri + 1] <= clip.top || rowTop[ri] >= clip.bottom) continue;
            for (std::size_t ci = 0; ci < colIndex.size(); ++ci) {
                const int col = colIndex[ci];
                if ((col < fixedCols_) != fixedColsPass) continue;
                if (colLeft[ci + 1] <= clip.left || colLeft[ci] >= clip.right) continue;
                const plat::Rect rect{colLeft[ci], rowTop[ri], colLeft[ci + 1], rowTop[ri + 1]};
                if (rect.isEmpty()) continue;
                // Leaves the last pixel on the right and at the bottom free for the grid line.
                drawCell(c, row, col, plat::Rect{rect.left, rect.top, rect.right - 1, rect.bottom - 1});
            }
        }
    };
    pass(true, true);    // corner
    pass(false, true);   // fixed columns of the visible rows
    pass(true, false);   // fixed rows of the visible columns
    pass(false, false);  // the cells

    if (gridLines_ != GVL_NONE) {
        c.setPen(plat::Pen{plat::PenStyle::Solid, 1, gridLineColor_});
        // Lines end with the last drawn row and column and do not run on into the empty
        // background.
        const int right = std::min(colLeft.back(), client.right), bottom = std::min(rowTop.back(), client.bottom);
        // Starts at the second edge, as lines close a cell on its right: a first column of 80
        // pixels gets its line at x 79, the pixel left free by the cell.
        if (gridLines_ & GVL_VERT)
            for (std::size_t ci = 1; ci < colLeft.size(); ++ci) c.line(colLeft[ci] - 1, 0, colLeft[ci] - 1, bottom);
        if (gridLines_ & GVL_HORZ)
            for (std::size_t ri = 1; ri < rowTop.size(); ++ri) c.line(0, rowTop[ri] - 1, right, rowTop[ri] - 1);
    }
    // The impossible range tells the owner that this paint is over.
    if (virtualMode_) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
}
