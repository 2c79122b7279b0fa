#pragma once
// The price input's rules without its windows: which typed characters the
// box takes, where its drop-down opens, what an item shows and what a
// stored choice selects.

#include <string>

#include "platform/ui/types.h"

namespace spot {

// Digits, '.' and backspace; every other typed character is swallowed.
inline bool priceInputAccepts(wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'.' || c == L'\b'; }

// The drop-down's rectangle for the box `edit` (screen coordinates): one
// pixel above it (bottom edge) or one pixel below it (top edge).
inline plat::Rect priceDropRect(const plat::Rect& edit, int list_height, bool drop_above) {
    plat::Rect r;
    r.left = edit.left;
    r.right = edit.right;
    if (drop_above) {
        r.bottom = edit.top - 1;
        r.top = r.bottom - list_height;
    } else {
        r.top = edit.bottom + 1;
        r.bottom = r.top + list_height;
    }
    return r;
}

// Whether the open drop-down stays open when the pointer leaves the box at
// `pointer` (screen): the drop-down `drop` narrowed by 5 pixels each side
// and stretched up over the box (its height `box_height` less 5), so the
// pointer may move from the box into a list that hangs below it.
inline bool dropKeepsOpen(const plat::Rect& drop, int box_height, plat::Point pointer) {
    const plat::Rect area{drop.left + 5, drop.top - (box_height - 5), drop.right - 5, drop.bottom};
    return area.contains(pointer);
}

// An item text of 257 bytes or more (in the 8-bit form) is stored as "越界".
inline std::wstring priceItemText(const std::wstring& text, std::size_t narrow_bytes) {
    return narrow_bytes < 257 ? text.substr(0, text.find(L'\0')) : std::wstring(L"越界");
}

// The row a stored choice selects: `index` when it is a row, else the row
// already selected (which raises nothing).
inline int priceChoiceRow(int index, int rows, int current, bool& raise) {
    raise = index >= 0 && index < rows;
    return raise ? index : current;
}

}  // namespace spot
