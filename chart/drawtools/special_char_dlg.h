#pragma once
// The symbol picker of the sign tool ("选择符号"): a 10 x 9 grid of symbols
// on black; a double click keeps the symbol under it and ends the dialog
// with OK (also outside the grid, keeping no symbol); Escape cancels.
//
// Threads: UI thread only.

#include <string>

#include "ui/dialogs.h"

class CSpecialCharDlg : public plat::Dialog {
public:
    // The dialog's client size (124 x 110 dialog units of its 12-pixel font).
    static constexpr plat::Size kClientSize{248, 220};

    ~CSpecialCharDlg() override { destroy(); }
    int run_Modal(plat::Window* owner) { return doModal(owner, kClientSize, L"选择符号"); }

    // The grid laid out in a client rectangle: cell side, left edge and the
    // top of the first symbol row (one caption row above it).
    struct Grid {
        int cell_size = 0;
        int grid_left = 0;
        int grid_top = 0;
    };
    static Grid grid_In(const plat::Rect& client);
    // The symbol of index row x 10 + column, empty outside 0..89.
    static std::wstring symbol_At(int index);
    // The symbol under a client point of a laid-out grid; empty off the grid.
    static std::wstring pick(const Grid& grid, const plat::Point& p);

    plat::LResult handleMessage(plat::Message& m) override;

    std::wstring symbol;
    Grid grid;  // of the last paint; no cells before it
};
