#pragma once
// The scroll bars of a window-backed control that scrolls its content
// (tree, list box, list view, rich edit), for skinned bars that stand in
// for the control's own: read their state, scroll as a bar would, hide the
// native bars and hear every change of range, page or position.
//
// Values are in the Windows form: `max` includes the page, so a content of
// 100 lines with 20 visible has min 0, max 99, page 20, pos 0..80. A control
// without a scrolling area answers an empty state and ignores the calls.
//
// Threads: UI thread only.
#include <functional>

namespace plat {

class Window;

enum class ScrollBarKind { Horizontal = 0, Vertical = 1 };

struct ScrollBarState {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    bool needed = false;  // the content does not fit: the control would show this bar
};

ScrollBarState scrollBarState(const Window& control, ScrollBarKind bar);

// Scrolls as a click on the bar would: `code` is a scroll code (0 line up,
// 1 line down, 2 page up, 3 page down, 4 and 5 to `trackPos`, 6 top,
// 7 bottom); other codes do nothing.
void scrollControl(Window& control, ScrollBarKind bar, int code, int trackPos = 0);

// Hides the control's own bars (it still scrolls with the wheel and keys)
// and calls `changed` with the bar after its range, page or position
// changed (from the event loop, once for a burst of changes). An empty
// function stops the calls and shows the bars again.
// The function is never called after the control's window is gone.
void replaceScrollBars(Window& control, std::function<void(ScrollBarKind)> changed);

}  // namespace plat
