#pragma once
// The drawing tool bar's selection, shared by every chart block: the command
// of the tool the user picked (ID_DRAWLINE_BASE + type), cleared once a line
// of it is placed. The tool bar window shows and changes it; the line
// managers read it when the mouse is pressed or moved over a block.
//
// Threads: UI thread only.

#include <optional>

#include "ui/types.h"

class CDrawLineTools {
public:
    static CDrawLineTools& instance();

    // The selected command, 0 when no tool is selected.
    int get_SelectedType() const { return selected_; }
    void set_SelectedType(int command) { selected_ = command; }
    // The drawing type 1..66 of the selected command, 0 when none.
    int selected_DrawingType() const;
    // Each selection draws one line: the line that completes clears it.
    void release_Selection() { selected_ = 0; }

    // The tool bar window's screen rectangle while it is shown: the mouse
    // over it keeps the arrow instead of the pencil.
    std::optional<plat::Rect> bar_ScreenRect;

private:
    int selected_ = 0;
};
