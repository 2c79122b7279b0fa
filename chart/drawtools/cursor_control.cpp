/*
 * Passes cursor clips and moves to the platform window and records them in one shared state, which
 * the getters read without asking the platform.
 */
#include "cursor_control.h"

#include "ui/window.h"

namespace drawtools {

namespace {
struct CursorState {
    std::optional<plat::Rect> clip;
    plat::Point last_move;
    int moves = 0;
};
CursorState& state() {
    static CursorState s;
    return s;
}
}  // namespace

std::optional<plat::Rect> cursor_Clip() { return state().clip; }
void clip_Cursor(const std::optional<plat::Rect>& r) {
    state().clip = r;
    plat::Window::clipCursor(r);
}
plat::Point last_CursorMove() { return state().last_move; }
int cursor_MoveCount() { return state().moves; }
void move_Cursor(const plat::Point& p) {
    // Keeps the position the platform returns, which can differ from p.
    state().last_move = plat::Window::setCursorPos(p);
    ++state().moves;
}

}  // namespace drawtools
