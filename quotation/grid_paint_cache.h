#pragma once
// The picture a quote grid keeps of its cells between paints. A paint still
// asks the owner for every visible cell, but draws only the cells whose
// contents differ from what was shown at that place, and copies the rest
// from the picture onto the target: repainting a list that changed in a few
// cells costs the questions, those cells' text and a copy of the unchanged
// ones, not a text layout for every cell.
//
// A slot is a cell's place on the screen (its rectangle in the grid's client
// area). Its key is everything the cell's drawing read when it was last
// drawn there, and it was drawn either into the picture or straight onto
// the target (a changed cell: drawing it into the picture and copying it
// would write its pixels twice). A slot drawn onto the target is shown but
// not in the picture, which is drawn there the next time the slot is
// painted unchanged. Everywhere outside the slots the picture holds the
// background of the layout it was made for. A different layout (client
// size, slot edges, grid colours and lines, the header band, the default
// cells) starts a fresh picture.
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

// The rectangles of `area` outside the slots marked in `marked` (one flag
// per slot, by slot row then column), the same spans of rows one under
// another joined: what a paint copies from the picture around the cells it
// drew onto the target.
std::vector<plat::Rect> outsideSlots(const GridPaintLayout& layout, const plat::Rect& area,
                                     const std::vector<bool>& marked);

class GridPaintCache {
public:
    // Takes the layout of this paint. True when the picture was started
    // afresh: the caller then paints the background over all of it (every
    // slot is empty until drawn).
    bool prepare(const GridPaintLayout& layout);
    // Whether the slot (row and column of the layout's slots) was last
    // drawn with `cell` as it is now, into the picture or onto the target.
    bool holds(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell) const;
    // Whether the picture itself shows what the slot was last drawn with.
    bool inPicture(std::size_t slotRow, std::size_t slotCol) const;
    // Records that the slot now shows `cell`, drawn into the picture.
    void store(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell);
    // Records that the slot now shows `cell`, drawn onto the target only.
    void storeOnTarget(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell);
    // Forgets the picture; the next paint starts afresh.
    void reset();

    const GridPaintLayout& layout() const { return layout_; }
    plat::Image& picture() { return picture_; }
    bool valid() const { return valid_; }

private:
    std::size_t index(std::size_t slotRow, std::size_t slotCol) const;

    GridPaintLayout layout_;
    plat::Image picture_;
    enum class Drawn : std::uint8_t { Not, IntoPicture, OntoTarget };
    std::vector<GridCellKey> slots_;
    std::vector<Drawn> drawn_;
    bool valid_ = false;
};

}  // namespace qvquote
