#pragma once
// The virtual grid: a window of rows and columns with fixed (header) rows and
// columns that stay in place while the rest scrolls. In virtual mode it
// stores no cells and asks its owner for each cell it paints (a callback
// function, or GVN_GETDISPINFO to the parent); before and after a paint it
// tells the owner the visible range (GVN_ODCACHEHINT).
//
// Scrolling counts whole rows and columns; the scroll ranges and positions
// act on the bar controls that GetScrollBarCtrl answers (subclasses give
// their own, see CXeScrollBar), else the grid keeps them by itself.
//
// Subclasses hook the On* handlers and GetCell.
// Threads: UI thread only.

#include <memory>
#include <vector>

#include "grid_cell.h"
#include "grid_types.h"
#include "scroll_codes.h"
#include "ui/window.h"

class CXeScrollBar;

class CGridCtrl : public plat::Window {
public:
    CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
    ~CGridCtrl() override;

    bool Create(const plat::Rect& rect, plat::Window* parent, int id, std::uint32_t style = plat::ws::Child | plat::ws::Visible);
    int GetDlgCtrlID() const { return id_; }

    // ---- Size ----------------------------------------------------------------
    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    bool SetFixedRowCount(int rows);
    bool SetFixedColumnCount(int cols);
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return cols_; }
    int GetFixedRowCount() const { return fixedRows_; }
    int GetFixedColumnCount() const { return fixedCols_; }
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long long GetVirtualHeight() const;
    long long GetVirtualWidth() const;

    // ---- Cells ---------------------------------------------------------------
    void SetVirtualMode(bool on);
    bool GetVirtualMode() const { return virtualMode_; }
    void SetCallbackFunc(GRIDCALLBACK callback, plat::LParam param);
    GRIDCALLBACK GetCallbackFunc() const { return callback_; }
    // The default cell of a kind; its values fill every cell of that kind.
    CGridDefaultCell* GetDefaultCell(bool fixedRow, bool fixedCol);
    const CGridDefaultCell* GetDefaultCell(bool fixedRow, bool fixedCol) const;
    // The cell (in virtual mode a shared cell filled for this call, valid
    // until the next call); null outside the grid.
    virtual CGridCellBase* GetCell(int row, int col);
    bool SetItemText(int row, int col, const std::wstring& text);  // stored cells only
    std::wstring GetItemText(int row, int col);
    bool IsValid(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    bool IsValid(const CCellID& cell) const { return IsValid(cell.row, cell.col); }
    bool IsValid(const CCellRange& range) const;

    // ---- Focus and selection -------------------------------------------------
    CCellID GetFocusCell() const { return focus_; }
    void SetFocusCell(int row, int col);
    void SetFocusCell(const CCellID& cell) { SetFocusCell(cell.row, cell.col); }
    CCellRange GetSelectedCellRange() const { return selection_; }
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRepaint = false);
    void SetSelectedRange(const CCellRange& range, bool forceRepaint = false);
    bool IsCellSelected(int row, int col) const;
    void SetListMode(bool on) { listMode_ = on; }
    bool GetListMode() const { return listMode_; }
    void SetSingleRowSelection(bool on) { singleRow_ = on; }
    bool GetSingleRowSelection() const { return singleRow_; }
    void SetFrameFocusCell(bool on) { frameFocus_ = on; }
    bool GetFrameFocusCell() const { return frameFocus_; }

    // ---- Ranges and places ---------------------------------------------------
    CCellRange GetCellRange() const;
    // Non-fixed cells at least partly inside the grid's client area.
    CCellRange GetVisibleNonFixedCellRange(plat::Rect* area = nullptr) const;
    CCellID GetTopleftNonFixedCell() const { return {topRow_, leftCol_}; }
    // The cell's rectangle in client coordinates (also off the window);
    // false for a cell outside the grid or scrolled out above or left.
    bool GetCellRect(int row, int col, plat::Rect& rect) const;
    bool GetCellRect(const CCellID& cell, plat::Rect& rect) const { return GetCellRect(cell.row, cell.col, rect); }
    bool GetCellOrigin(int row, int col, plat::Point& origin) const;
    CCellID GetCellFromPt(plat::Point point) const;
    bool IsCellVisible(int row, int col) const;
    void EnsureVisible(int row, int col);
    // The area the grid lays out and paints in: the client area less the
    // shown bar controls.
    virtual plat::Rect GetGridClientRect() const;

    // ---- Look ----------------------------------------------------------------
    void SetGridLines(int lines) { gridLines_ = lines; }
    int GetGridLines() const { return gridLines_; }
    void SetGridLineColor(COLORREF color) { gridLineColor_ = color; }
    COLORREF GetGridLineColor() const { return gridLineColor_; }
    void SetGridBkColor(COLORREF color) { gridBkColor_ = color; }
    COLORREF GetGridBkColor() const { return gridBkColor_; }
    void SetRedraw(bool allow, bool resetScrollBars = false);
    bool IsRedrawAllowed() const { return allowDraw_; }
    bool RedrawCell(int row, int col);
    bool RedrawRow(int row);

    // ---- Scrolling ------------------------------------------------------------
    // The bar control of a direction (SB_HORZ, SB_VERT); null: none.
    virtual CXeScrollBar* GetScrollBarCtrl(int bar) const;
    int GetScrollPos32(int bar) const;
    void SetScrollPos32(int bar, int pos);
    // Whether the grid shows (needs) a bar of that direction now.
    bool IsScrollBarShown(int bar) const { return bar == SB_VERT ? vBarShown_ : hBarShown_; }
    void ResetScrollBars();
    // The highest first row / column scrolling can reach.
    int GetLastTopRow() const;
    int GetLastLeftCol() const;

    plat::LResult handleMessage(plat::Message& msg) override;

protected:
    enum MouseMode { MOUSE_NOTHING, MOUSE_SELECT_CELLS, MOUSE_SELECT_ROW, MOUSE_PREPARE_EDIT };

    // Handlers of the window messages, for subclasses to wrap.
    virtual void OnDraw(plat::Canvas& canvas);
    virtual void OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
    virtual void OnKeyUp(unsigned key, unsigned repeat, unsigned flags);
    virtual void OnLButtonDown(unsigned flags, plat::Point point);
    virtual void OnLButtonUp(unsigned flags, plat::Point point);
    virtual void OnLButtonDblClk(unsigned flags, plat::Point point);
    virtual void OnRButtonDown(unsigned flags, plat::Point point);
    virtual void OnRButtonUp(unsigned flags, plat::Point point);
    virtual void OnMouseMove(unsigned flags, plat::Point point);
    virtual bool OnMouseWheel(unsigned flags, short delta, plat::Point point);
    virtual void OnVScroll(int code, int pos, plat::Handle bar);
    virtual void OnHScroll(int code, int pos, plat::Handle bar);
    virtual void OnSize(int width, int height);
    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnFixedColumnClick(CCellID& cell);
    // Tells the owner the range about to be painted; (-1,-1,-1,-1) after.
    virtual void SendCacheHintToParent(const CCellRange& range);
    // Asks the owner for a virtual cell's contents.
    virtual bool SendDisplayRequestToParent(GV_DISPINFO* info);

    // Moves the focus for a navigation key; what the key handling uses.
    void MoveFocus(int row, int col, bool select = true);
    void SelectAt(const CCellID& cell);
    int VisibleRowsFrom(int topRow) const;  // wholly visible non-fixed rows

    MouseMode m_MouseMode = MOUSE_NOTHING;
    bool m_bRMouseButtonDown = false;

private:
    void drawCell(plat::Canvas& canvas, int row, int col, const plat::Rect& rect);
    void scrollTo(int bar, int pos);
    int pageRows() const;

    int id_ = 0;
    int rows_ = 0, cols_ = 0, fixedRows_ = 0, fixedCols_ = 0;
    std::vector<int> rowHeights_;
    std::vector<int> colWidths_;
    CGridDefaultCell defaults_[4];  // normal, fixed row, fixed column, both
    std::vector<std::unique_ptr<CGridCell>> cells_;  // stored mode, row-major
    CGridCell virtualCell_;
    GV_DISPINFO dispInfo_;
    bool virtualMode_ = false;
    GRIDCALLBACK callback_ = nullptr;
    plat::LParam callbackParam_ = 0;

    CCellID focus_;
    CCellRange selection_;
    CCellID selectionStart_;
    bool listMode_ = false;
    bool singleRow_ = false;
    bool frameFocus_ = true;

    int topRow_ = 0;   // first visible non-fixed row
    int leftCol_ = 0;  // first visible non-fixed column
    int vPos_ = 0, hPos_ = 0;  // positions when the grid has no bar controls
    bool vBarShown_ = false, hBarShown_ = false;

    int gridLines_ = GVL_BOTH;
    COLORREF gridLineColor_;
    COLORREF gridBkColor_;
    bool allowDraw_ = true;
};
