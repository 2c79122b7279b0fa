/*
 * Shows a picture in a topmost popup that follows the pointer during a drag and takes no
 * activation: Begin starts it, Follow moves it and End hides it.
 */
#include "evaldesk/drag_image_wnd.h"

#include "ui/canvas.h"
#include "ui/message.h"

namespace evaldesk {

bool TreeDragImage::Begin(const plat::Image& picture, plat::Point screen, plat::Window* owner) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return false;
    if (!exists() && !create(owner, plat::Rect::fromSize(0, 0, picture.width(), picture.height()),
                             plat::ws::Popup | plat::ws::Tool | plat::ws::NoActivate | plat::ws::Topmost))
        return false;
    // Picture and flag are set before Follow, which does nothing without the flag and takes the
    // window's size from the picture.
    m_picture = picture;
    m_bDragging = true;
    Follow(screen);
    show(plat::ShowCommand::ShowNoActivate);
    invalidate();
    return true;
}

void TreeDragImage::Follow(plat::Point screen) {
    if (!m_bDragging) return;
    // The hot spot is the picture's centre.
    move(plat::Rect::fromSize(screen.x - m_picture.width() / 2, screen.y - m_picture.height() / 2,
                              m_picture.width(), m_picture.height()),
         false);
}

// Hides the window without destroying it, so the next Begin uses it again.
void TreeDragImage::End() {
    m_bDragging = false;
    if (exists()) hide();
}

plat::LResult TreeDragImage::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_PAINT) {
        if (plat::Canvas* c = paintCanvas()) c->drawImage(m_picture, 0, 0);
        return 0;
    }
    return plat::Window::handleMessage(m);
}

}  // namespace evaldesk
