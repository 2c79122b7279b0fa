#pragma once
// What a quote grid shows as selected, read from its picture: the rows whose
// cell in a column is drawn over another colour than the grid's background.
// Only for pages that mark no value changed (a flash colours a cell too).

#include <vector>

#include "grid_ctrl_ex.h"
#include "ui/image.h"

namespace qvquote::test {

inline std::vector<int> highlightedRows(CGridCtrlEx* grid, int first, int last, int column) {
    const plat::Image shot = grid->grab();
    std::vector<int> rows;
    for (int row = first; row <= last; ++row) {
        plat::Rect r;
        if (grid->GetCellRect(row, column, r) && shot.pixelColor(r.left + 1, r.top + 1) != grid->GetGridBkColor())
            rows.push_back(row);
    }
    return rows;
}

}  // namespace qvquote::test
