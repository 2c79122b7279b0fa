#pragma once
// Confining and moving the mouse cursor while a line is placed or moved.
// The platform offers no cursor clip or warp, so the requests are kept here:
// the block's window reads them, and headless runs and tests see exactly
// what was asked.
//
// Threads: UI thread only.

#include <optional>

#include "ui/types.h"

namespace drawtools {

// The cursor clip in force (screen coordinates); none: the whole desktop.
std::optional<plat::Rect> cursor_Clip();
void clip_Cursor(const std::optional<plat::Rect>& screen_rect);
// Where the cursor was last moved to (screen coordinates), and the number of
// moves asked so far.
plat::Point last_CursorMove();
int cursor_MoveCount();
void move_Cursor(const plat::Point& screen_point);

}  // namespace drawtools
