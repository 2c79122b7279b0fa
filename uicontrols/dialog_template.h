#pragma once
// Dialog descriptions in place of resource templates: a dialog id names
// its size in dialog units, caption and frame boxes, and the child windows
// it starts with. Dialog units convert to pixels as Windows does for the
// dialog font ("宋体" 9 pt: base units 6 x 12 pixels), so positions written
// in dialog units keep their places.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/types.h"

namespace ui {

// Frame boxes of a dialog description (WS_MINIMIZEBOX, WS_MAXIMIZEBOX,
// WS_CHILD at their Windows values).
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;

struct DialogTemplate {
    plat::Size sizeDlu;      // client size in dialog units
    std::wstring caption;
    std::uint32_t style = 0;  // WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_CHILD
};

inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 12;

constexpr int DluToPixelX(int x) { return x * kDialogBaseUnitX / 4; }
constexpr int DluToPixelY(int y) { return y * kDialogBaseUnitY / 8; }
constexpr plat::Rect DialogUnitsToPixels(const plat::Rect& r) {
    return {DluToPixelX(r.left), DluToPixelY(r.top), DluToPixelX(r.right), DluToPixelY(r.bottom)};
}

void RegisterDialogTemplate(int id, const DialogTemplate& t);
// Null when the id has no description.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace ui
