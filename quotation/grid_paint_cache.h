#pragma once
// The picture a quote grid keeps of its cells between paints. A paint still
// asks the owner for every visible cell, but draws only the cells whose
// contents differ from what the picture holds at that place, then copies the
// picture onto the target: repainting a list that changed in a few cells
// costs the questions, those cells' text and one copy, not a text layout for
// every cell.
//
// A slot is a cell's place on the screen (its rectangle in the grid's client
// area). The picture is right at a slot while the slot's key (everything
// the cell's drawing reads) matches the cell asked now; everywhere outside
// the slots it holds the background of the layout it was made for. A
// different layout (client size, slot edges, grid colours and lines, the
// header band, the default cells) starts a fresh picture.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "grid_cell.h"
#include "ui/image.h"

namespace qvquote {

// What a cell's drawing reads from the cell. Where it is drawn is the
// slot's, given by the layout.
struct GridCellKey {
    std::wstring text;
    std::uint32_t state = 0;
    std::uint32_t format = 0;
    std::uint32_t margin = 0;
    COLORREF textColor = 0;
    COLORREF backColor = 0;
    int image = -1;
    bool hasFont = false;
    LOGFONTW font{};

    bool matches(const CGridCellBase& cell) const;
    void assign(const CGridCellBase& cell);
};

// Everything outside the cells that a paint depends on.
struct GridPaintLayout {
    plat::Rect client;
    std::vector<int> colLeft;  // slot edges, one more than the slot columns
    std::vector<int> rowTop;   // slot edges, one more than the slot rows
    COLORREF background = 0;
    int gridLines = 0;
    COLORREF lineColor = 0;
    bool frameFocus = false;
    plat::Size header;  // the header band's picture size; 0 x 0 without one
    GridCellKey defaults[4];  // the grid's default cells (normal, fixed row, fixed column, corner)

    bool operator==(const GridPaintLayout& other) const;
};

class GridPaintCache {
public:
    // Takes the layout of this paint. True when the picture was started
    // afresh: the caller then paints the background over all of it (every
    // slot is empty until drawn).
    bool prepare(const GridPaintLayout& layout);
    // Whether the picture at the slot (row and column of the layout's
    // slots) shows `cell` as it is now.
    bool holds(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell) const;
    // Records that the slot now shows `cell` (the caller drew it there).
    void store(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell);
    // Forgets the picture; the next paint starts afresh.
    void reset();

    const GridPaintLayout& layout() const { return layout_; }
    plat::Image& picture() { return picture_; }
    bool valid() const { return valid_; }

private:
    std::size_t index(std::size_t slotRow, std::size_t slotCol) const;

    GridPaintLayout layout_;
    plat::Image picture_;
    std::vector<GridCellKey> slots_;
    std::vector<bool> drawn_;
    bool valid_ = false;
};

}  // namespace qvquote
