#pragma once
// How a quote grid reports to its owner view. The grid calls these on the UI
// thread, points in the grid's client coordinates.

#include "grid_types.h"
#include "ui/types.h"

class CGridCtrlEx;
namespace plat {
class Window;
}

class IGridCallback {
public:
    virtual ~IGridCallback() = default;
    // The range of cells the grid is about to paint; (-1,-1,-1,-1) after.
    virtual void HintCache(CGridCtrlEx* grid, CCellRange* range) = 0;
    // Fills text, colours, font and format of one cell.
    virtual void GetDisplayInfo(CGridCtrlEx* grid, GV_ITEM& item) = 0;
    virtual void OnFixedRowClick(CGridCtrlEx* grid, CCellID& cell) = 0;
    virtual void OnLButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) = 0;
    virtual void OnLButtonDblClk(CGridCtrlEx* grid, unsigned flags, plat::Point point) = 0;
    virtual void OnLButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) = 0;
    virtual void OnRButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) = 0;
    virtual void OnRButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) = 0;
    virtual void OnKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) = 0;
    virtual void OnBeforeKeyDown(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) = 0;
    virtual void OnKeyUp(CGridCtrlEx* grid, unsigned key, unsigned repeat, unsigned flags) = 0;
    virtual void OnMouseMove(CGridCtrlEx* grid, unsigned flags, plat::Point point) = 0;
    virtual void OnMouseWheel(CGridCtrlEx* grid, unsigned flags, short delta, plat::Point point) = 0;
    // The grid got the keyboard focus from `lost` (null: unknown).
    virtual void OnSetFocus(CGridCtrlEx* grid, plat::Window* lost) = 0;
};
