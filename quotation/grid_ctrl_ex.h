#pragma once
// The grid under every quote view: the kit's virtual grid that asks its
// owner view (IGridCallback) for every cell it paints and hands it every
// mouse and key event, flashes changed cells, tells the owner when the user
// is in the middle of scrolling (m_bScrolling) so paging requests wait for
// the end of it, draws only whole cells over the header picture, and shows
// its scroll bars as two skinned bar controls. It keeps a picture of its
// cells between paints (GridPaintCache): a paint draws only the cells whose
// contents changed and copies the rest from the picture.
//
// Threads: UI thread only; the shared cell object relies on that.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "grid_cell.h"
#include "grid_ctrl.h"
#include "grid_paint_cache.h"
#include "ui/image.h"
#include "xe_scroll_bar.h"

class IGridCallback;

// The cell that paints every cell of a quote grid.
class CGridCellEx : public CGridCell {
public:
    CGridCellEx();
    bool Draw(plat::Canvas& canvas, int row, int col, plat::Rect rect, bool eraseBkgnd = true) override;
    // Whether Draw into `rect` writes only inside the cell's place (`rect`
    // grown by the grid line's pixel), so that it needs no clip there.
    bool DrawsInsidePlace(const plat::Rect& rect);
    // Whether Draw into `rect` covers the whole place with the cell's own
    // colour, so that nothing under it shows.
    bool CoversPlace(const plat::Rect& rect) const;

private:
    // The rectangle the text is aligned and cut in.
    plat::Rect textPlace(const plat::Rect& rect);
    bool endsInSortArrow() const;
};

class CGridCtrlEx : public CGridCtrl {
public:
    static constexpr std::uintptr_t kFlashTimer = 321;
    static constexpr int kFlashTick = 200;
    static constexpr int kFlashTime = 1000;

    CGridCtrlEx();
    ~CGridCtrlEx() override;

    // The kit's creation, then the flash timer and the two bar controls.
    bool Create(const plat::Rect& rect, plat::Window* parent, int id,
                std::uint32_t style = plat::ws::Child | plat::ws::Visible);

    IGridCallback* m_pCallback = nullptr;
    bool m_bScrolling = false;
    bool m_bShowHorzBar = false;
    bool m_bShowVertBar = true;
    std::map<std::uint64_t, int> m_mapFlash;

    void StartFlash(int row, int col);
    bool IsFlashing(int row, int col) const { return m_mapFlash.count(flashKey(row, col)) != 0; }
    bool IsCellWhollyVisible(int row, int col) const;
    int GetWhollyVisibleRowCount() const;
    std::vector<int> GetVisibleRows() const;
    void SelectRowAt(int row, int col);
    void InvalidateRows(int a, int b);
    void LayoutScrollBars();
    void SetWrapUpDown(bool on) { m_bWrapUpDown = on; }
    // Whether the last press started a row or cell selection.
    bool IsSelecting() const { return m_MouseMode != MOUSE_NOTHING; }
    bool GetWrapUpDown() const { return m_bWrapUpDown; }
    // Scrolls the rows back to the first one.
    void ScrollToTop() { SetScrollPos32(SB_VERT, 0); }

    plat::Rect GetGridClientRect() const override;
    CXeScrollBar* GetScrollBarCtrl(int bar) const override;
    CGridCellBase* GetCell(int row, int col) override;
    const plat::Image& HeaderPicture() const { return m_header; }
    // Paints the grid as its window would onto any canvas (pictures of a
    // list, measurements).
    void DrawTo(plat::Canvas& canvas) { OnDraw(canvas); }
    // After the owner's data changed: invalidates only the visible cells
    // that differ from what the grid shows (all of it when the layout
    // changed), so the next paint draws just those.
    void InvalidateChangedCells();
    // On (the default), paints keep a picture of the cells and draw only
    // the cells that changed (from the first paint after the program's
    // first board: FirstBoardAwaited); off, every paint draws every cell
    // onto the target (what the picture must always equal).
    void SetRetainedPaint(bool on) {
        m_bRetainedPaint = on;
        m_paintCache.reset();
    }

    plat::LResult handleMessage(plat::Message& msg) override;

protected:
    void OnDraw(plat::Canvas& canvas) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnKeyUp(unsigned key, unsigned repeat, unsigned flags) override;
    void OnLButtonDown(unsigned flags, plat::Point point) override;
    void OnLButtonUp(unsigned flags, plat::Point point) override;
    void OnLButtonDblClk(unsigned flags, plat::Point point) override;
    void OnRButtonDown(unsigned flags, plat::Point point) override;
    void OnRButtonUp(unsigned flags, plat::Point point) override;
    void OnMouseMove(unsigned flags, plat::Point point) override;
    bool OnMouseWheel(unsigned flags, short delta, plat::Point point) override;
    void OnVScroll(int code, int pos, plat::Handle bar) override;
    void OnSize(int width, int height) override;
    void OnFixedRowClick(CCellID& cell) override;
    void SendCacheHintToParent(const CCellRange& range) override;
    bool SendDisplayRequestToParent(GV_DISPINFO* info) override;

private:
    // The cells a paint covers: their rows and columns and the layout of
    // their places.
    struct PaintSlots {
        std::vector<int> rowIndex, colIndex;
        qvquote::GridPaintLayout layout;
    };
    PaintSlots paintSlots(const plat::Rect& client) const;
    // Calls visit(slotRow, slotCol, row, col, cell, cellRect) for every
    // painted cell meeting `area`, in the kit's painting order.
    template <class Visit>
    void forEachSlot(const PaintSlots& slots, const plat::Rect& area, Visit&& visit);
    // The header picture at the band's size; null without a band.
    const plat::Image* headerBand(const plat::Rect& client) const;
    void paintBackground(plat::Canvas& canvas, const plat::Rect& client, const plat::Rect& area) const;
    void paintGridLines(plat::Canvas& canvas, const qvquote::GridPaintLayout& layout) const;
    static std::uint64_t flashKey(int row, int col) {
        return static_cast<std::uint32_t>(row) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(col)) << 32);
    }
    void onFlashTick();
    void endScrolling();
    bool cutOffAtRight(const CCellID& cell) const;
    // Whether the top visible row shows data (a cell with text).
    bool showsRows();

    mutable CXeScrollBar m_horzBar;
    mutable CXeScrollBar m_vertBar;
    plat::Image m_header;
    mutable plat::Image m_headerScaled;  // the picture at the size last drawn
    qvquote::GridPaintCache m_paintCache;
    bool m_bRetainedPaint = true;
    COLORREF m_crFlash;
    bool m_bWrapUpDown = false;
    bool m_bInSize = false;
};
