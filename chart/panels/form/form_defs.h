#pragma once
// The single-stock form panel's shared numbers: cell behaviour bits, hit
// codes, the form files and their frame classes, the theme fonts of the
// form's font indexes, and the messages the panel posts and handles.

#include <cstdint>
#include <string>

#include "panel_codes.h"
#include "view_messages.h"

namespace sglform {

// showData bits of a form cell.
inline constexpr int kShowValue = 0x01;      // text and colour from the title's value
inline constexpr int kShowAdd = 0x02;        // add button with the block-menu arrow
inline constexpr int kShowClick = 0x04;      // clickable: add to the default block, web page or quick order
inline constexpr int kShowInfo = 0x08;       // hover opens the title's pop-up page
inline constexpr int kShowDirection = 0x20;  // an up or down mark instead of the value text
inline constexpr int kActiveBits = kShowAdd | kShowClick | kShowInfo;

// Hit code of the add button's drop-down arrow.
inline constexpr int kHitArrow = 0x10;

// Grid cell state bits.
inline constexpr unsigned kStateArrowHover = 0x002;
inline constexpr unsigned kStateModified = 0x080;
inline constexpr unsigned kStateAddHover = 0x100;

// Longest label text a form cell keeps.
inline constexpr std::size_t kMaxLabelChars = 75;

// Messages.
inline constexpr int UM_SGLSTOCKDATACOMING = 45426;

// The default user block, number "00"'s first group.
inline constexpr std::uint32_t kDefaultUserBlock = 0xFFFD0001u;

// The theme font of a form font index; indexes outside 0..6 take font 0.
const wchar_t* form_FontName(int index);

// Order-book forms ("PanKou_1/5/10.dat").
bool is_OrderBookFile(const std::string& name);
// Forms drawn in the five-level frame: the order books and the three
// extended information forms.
bool is_FiveLevelFile(const std::string& name);

}  // namespace sglform
