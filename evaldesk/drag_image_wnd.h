#pragma once
// TreeDragImage (formula_tree_commands.cpp): the picture of a dragged tree item that follows the
// mouse, its centre under the pointer, in a window of its own that never
// takes the focus.
//
// Threads: UI thread only.

#include "ui/image.h"
#include "ui/window.h"

namespace evaldesk {

class TreeDragImage : public plat::Window {
public:
    ~TreeDragImage() override { destroy(); }
    // Shows the picture centred at the screen point; false (nothing shown)
    // for an empty picture or when the window cannot be made.
    bool Begin(const plat::Image& picture, plat::Point screen, plat::Window* owner);
    void Follow(plat::Point screen);
    void End();
    bool Dragging() const { return m_bDragging; }
    plat::LResult handleMessage(plat::Message& m) override;

private:
    plat::Image m_picture;
    bool m_bDragging = false;
};

}  // namespace evaldesk
