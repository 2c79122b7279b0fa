#pragma once
// The geometry of the main category tab, apart from its windows so tests
// call it directly: where the category row, its buttons and the navigation
// panel go for a strip width, and how many items of a category fit in the
// sub bar before the ">>" button takes over.

#include <vector>

namespace ui {

// Fixed rectangles of the strip (offset from the anchored side, offset
// from the other anchored side, width, height).
inline constexpr int kTabStripHeight = 79;
inline constexpr int kTabLogoWidth = 126;
inline constexpr int kTabLogoHeight = 50;
inline constexpr int kTabNavWidth = 260;
inline constexpr int kTabRowHeight = 27;
inline constexpr int kTabRowLeft = 127;
inline constexpr int kTabRowBottom = 29;
inline constexpr int kTabSubBarHeight = 29;
inline constexpr int kTabItemsLeft = 101;
inline constexpr int kTabItemTop = 3;
inline constexpr int kTabItemHeight = 22;
inline constexpr int kTabItemGap = 2;
inline constexpr int kTabOverflowWidth = 36;
inline constexpr int kTabSeparatorWidth = 5;
inline constexpr int kTabTextPadding = 20;  // auto-sized width = text width + 20

struct TabCategoryRowLayout {
    int rowWidth = 0;            // width of the category row
    int navigationLeft = 0;      // left edge of the navigation panel
    std::vector<int> widths;     // each category button's width
};

// Category buttons of measured widths (caption + 20) in a strip of width
// `stripWidth`: each at most (room - 10) / n with room = W - 126 - 260;
// the row is min(sum, room) wide and the navigation panel starts 20 pixels
// after it. Empty for no categories.
TabCategoryRowLayout LayoutTabCategoryRow(const std::vector<int>& measuredWidths, int stripWidth);

struct TabItemFit {
    int total = 0;        // sum of (width + 2) over the kept shown items
    int firstHidden = 0;  // index of the first dropped item; the item count without overflow
    bool overflow = false;
};

// Items of the given widths, hidden ones marked in `shown`, in `room`
// pixels: when they need more, shown items are dropped from the end while
// the rest plus the 36-pixel ">>" button do not fit.
TabItemFit FitTabItems(const std::vector<int>& widths, const std::vector<bool>& shown, int room);

}  // namespace ui
