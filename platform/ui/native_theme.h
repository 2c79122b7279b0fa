#pragma once
// The palette of the window-backed controls (edits, lists, trees, combo
// boxes, date pickers, tab strips), of pop-up menus, scroll bars and tool
// tips. The application starts with the system's dark palette, so no light
// control stands on a dark window; the theme of the utility library sets its
// own values when it loads.
//
// Threads: UI thread, after the Application exists.

#include "types.h"

namespace plat {

struct NativeTheme {
    Color window = rgb(24, 28, 35);        // dialog and control surroundings
    Color base = rgb(16, 19, 25);          // inside of edits, lists, trees
    Color alternateBase = rgb(22, 26, 33);
    Color text = rgb(200, 210, 230);
    Color disabledText = rgb(96, 104, 118);
    Color button = rgb(40, 47, 58);
    Color buttonText = rgb(220, 226, 236);
    Color highlight = rgb(40, 72, 120);    // selection background
    Color highlightedText = rgb(255, 255, 255);
    Color border = rgb(62, 72, 90);
    Color accent = rgb(74, 128, 200);      // hovered menu items, focus frames
    Color tooltipBase = rgb(32, 38, 48);
    Color tooltipText = rgb(220, 226, 236);
    Color scrollTrack = rgb(22, 26, 32);
    Color scrollThumb = rgb(66, 76, 94);
    Color scrollThumbHover = rgb(96, 116, 148);

    friend bool operator==(const NativeTheme&, const NativeTheme&) = default;
};

// Applies the palette to every native control, existing and future.
void applyNativeTheme(const NativeTheme& theme);
// What was applied last (the defaults above before any call).
NativeTheme currentNativeTheme();

}  // namespace plat
