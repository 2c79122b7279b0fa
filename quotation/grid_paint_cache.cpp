/*
 * Remembers, for each painted place of a grid, which cell contents were last drawn there and
 * whether they went into the kept picture or onto the paint target, so unchanged cells can be
 * recognised. A paint calls prepare first, because the slot indexes given to the other cache
 * methods are resolved against the layout stored there. Apart from the cache, outsideSlots cuts an
 * area into the rectangles that the marked slots leave over.
 */
#include "grid_paint_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qvquote {

namespace {

bool sameFont(bool hasFont, const LOGFONTW& font, const LOGFONTW* other) {
    if (hasFont != (other != nullptr)) return false;
    // Compares raw bytes, including those after the face name's terminator, so a leftover
    // difference there counts as another font and costs a redraw.
    return !hasFont || std::memcmp(&font, other, sizeof font) == 0;
}

bool sameKey(const GridCellKey& a, const GridCellKey& b) {
    return a.text == b.text && a.state == b.state && a.format == b.format && a.margin == b.margin &&
           a.textColor == b.textColor && a.backColor == b.backColor && a.image == b.image &&
           sameFont(a.hasFont, a.font, b.hasFont ? &b.font : nullptr);
}

}  // namespace

bool GridCellKey::matches(const CGridCellBase& cell) const {
    // The text comes last, so a difference in any field before it ends the comparison early.
    return state == cell.GetState() && format == cell.GetFormat() && margin == cell.GetMargin() &&
           textColor == cell.GetTextClr() && backColor == cell.GetBackClr() && image == cell.GetImage() &&
           sameFont(hasFont, font, cell.GetFont()) && text == cell.GetText();
}

void GridCellKey::assign(const CGridCellBase& cell) {
    text = cell.GetText();  // keeps its capacity: no allocation once the slot has held a text as long
    state = cell.GetState();
    format = cell.GetFormat();
    margin = cell.GetMargin();
    textColor = cell.GetTextClr();
    backColor = cell.GetBackClr();
    image = cell.GetImage();
    const LOGFONTW* f = cell.GetFont();
    hasFont = f != nullptr;
    // Copies the font by value, so a later change inside the cell's own font still shows up in
    // matches.
    font = f ? *f : LOGFONTW{};
}

bool GridPaintLayout::operator==(const GridPaintLayout& o) const {
    if (!(client == o.client) || colLeft != o.colLeft || rowTop != o.rowTop || background != o.background ||
        gridLines != o.gridLines || lineColor != o.lineColor || frameFocus != o.frameFocus || header.cx != o.header.cx ||
        header.cy != o.header.cy)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!sameKey(defaults[i], o.defaults[i])) return false;
    return true;
}

// `marked` is row by row, one entry per slot. With column edges 0, 50, 100, row edges 0, 20, 40,
// an area of 100 by 40 and only the first slot marked, the result is {50, 0, 100, 20} and {0, 20,
// 100, 40}.
std::vector<plat::Rect> outsideSlots(const GridPaintLayout& layout, const plat::Rect& area,
                                     const std::vector<bool>& marked) {
    std::vector<plat::Rect> out;
    const std::vector<int>& colLeft = layout.colLeft;
    const std::vector<int>& rowTop = layout.rowTop;
    const std::size_t cols = colLeft.empty() ? 0 : colLeft.size() - 1;
    constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
    std::vector<std::pair<int, int>> spans, previous;
    std::size_t open = 0;  // the first rectangle of the band above, in `out`
    int lastBottom = area.top;
    auto band = [&](int top, int bottom, std::size_t row) {
        top = std::max(top, area.top);
        bottom = std::min(bottom, area.bottom);
        if (top >= bottom) return;
        spans.clear();
        int x = area.left;
        // With kNoRow the loop is skipped, so a band above or below the rows yields its full
        // width.
        for (std::size_t c = 0; row != kNoRow && c < cols; ++c) {
            if (!marked[row * cols + c]) continue;
            const int left = std::max(colLeft[c], area.left), right = std::min(colLeft[c + 1], area.right);
            if (left >= right) continue;
            if (left > x) spans.emplace_back(x, left);
            x = std::max(x, right);
        }
        if (x < area.right) spans.emplace_back(x, area.right);
        // A band that touches the previous one and has the same gaps stretches those rectangles
        // down instead of adding new ones; three unmarked rows give one rectangle.
        if (top == lastBottom && spans == previous) {
            for (std::size_t i = open; i < out.size(); ++i) out[i].bottom = bottom;
        } else {
            open = out.size();
            for (const auto& [left, right] : spans) out.push_back(plat::Rect{left, top, right, bottom});
            previous = spans;
        }
        lastBottom = bottom;
    };
    const std::size_t rows = rowTop.empty() ? 0 : rowTop.size() - 1;
    // Must return here: front() and back() below need a non-empty rowTop.
    if (rows == 0) {
        band(area.top, area.bottom, kNoRow);
        return out;
    }
    band(area.top, rowTop.front(), kNoRow);
    for (std::size_t r = 0; r < rows; ++r) band(rowTop[r], rowTop[r + 1], r);
    band(rowTop.back(), area.bottom, kNoRow);
    return out;
}

// Returns true when every slot was forgotten and has to be drawn again, false when the stored
// slots still apply.
bool GridPaintCache::prepare(const GridPaintLayout& layout) {
    const int width = std::max(1, layout.client.right), height = std::max(1, layout.client.bottom);
    if (valid_ && layout_ == layout && picture_.width() == width && picture_.height() == height) return false;
    layout_ = layout;
    if (picture_.isNull() || picture_.width() != width || picture_.height() != height)
        picture_ = plat::Image::keptForWindow(width, height, plat::Image::Format::Rgb32);
    const std::size_t rows = layout.rowTop.empty() ? 0 : layout.rowTop.size() - 1;
    const std::size_t cols = layout.colLeft.empty() ? 0 : layout.colLeft.size() - 1;
    // Surviving keys keep their old text and its capacity; the stale contents do no harm because
    // drawn_ is set to Not for all of them.
    slots_.resize(rows * cols);
    drawn_.assign(rows * cols, Drawn::Not);
    valid_ = true;
    return true;
}

// slotCol must be below the column count: with 3 columns, (0, 3) gives 3, the same index as (1,
// 0), which the callers' size check cannot notice.
std::size_t GridPaintCache::index(std::size_t slotRow, std::size_t slotCol) const {
    const std::size_t cols = layout_.colLeft.empty() ? 0 : layout_.colLeft.size() - 1;
    return slotRow * cols + slotCol;
}

// True for either way of drawing; inPicture tells whether the pixels can also be copied from the
// picture.
bool GridPaintCache::holds(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell) const {
    const std::size_t i = index(slotRow, slotCol);
    return valid_ && i < slots_.size() && drawn_[i] != Drawn::Not && slots_[i].matches(cell);
}

bool GridPaintCache::inPicture(std::size_t slotRow, std::size_t slotCol) const {
    const std::size_t i = index(slotRow, slotCol);
    return valid_ && i < slots_.size() && drawn_[i] == Drawn::IntoPicture;
}

void GridPaintCache::store(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell) {
    const std::size_t i = index(slotRow, slotCol);
    if (i >= slots_.size()) return;
    slots_[i].assign(cell);
    drawn_[i] = Drawn::IntoPicture;
}

void GridPaintCache::storeOnTarget(std::size_t slotRow, std::size_t slotCol, const CGridCellBase& cell) {
    const std::size_t i = index(slotRow, slotCol);
    if (i >= slots_.size()) return;
    slots_[i].assign(cell);
    // The picture does not have this cell's current pixels, so inPicture answers false until store
    // is called for the slot.
    drawn_[i] = Drawn::OntoTarget;
}

// Keeps the picture and the slot memory for reuse; the next prepare sees valid_ false and forgets
// all slots even if the layout is equal.
void GridPaintCache::reset() { valid_ = false; }

}  // namespace qvquote
