#pragma once
// Confining and moving the mouse cursor while a line is placed or moved,
// through the platform (which clamps moves into the clip and, offscreen,
// moves nothing). The requests are also kept here, so that headless runs and
// tests see what was asked.
//
// Threads: UI thread only.

#include <optional>

#include "ui/types.h"

namespace drawtools {

// The cursor clip in force (screen coordinates); none: the whole desktop.
std::optional<plat::Rect> cursor_Clip();
void clip_Cursor(const std::optional<plat::Rect>& screen_rect);
// Where the cursor was last moved to (screen coordinates, inside the clip),
// and the number of moves asked so far.
plat::Point last_CursorMove();
int cursor_MoveCount();
void move_Cursor(const plat::Point& screen_point);

}  // namespace drawtools
