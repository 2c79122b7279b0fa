/*
 * Supplies what chart blocks have in common: the host window, the space kept for the value axis
 * and the close button. Create stores the host that the later calls measure, redraw and capture
 * through. set_Rect places the button rectangle, which draw_CloseButton and track_CloseButton then
 * share together with the hover flag.
 */
#include "basic_block.h"

#include <filesystem>

#include "graph_setting.h"
#include "qvutility.h"

void CBasic_Block::Create(plat::Window* host) {
    if (host == nullptr) return;
    host_ = host;
    const std::filesystem::path folder(CQvPathMgr::Instance().GetPath(1));
    close_hover_picture_ = plat::Image::load(folder / "pic" / "close_block_h.png");
    close_normal_picture_ = plat::Image::load(folder / "pic" / "close_block_n.png");
    close_cursor_ = plat::Cursor::fromFile(folder / "Handle.cur");
    has_cursor_ = !close_cursor_.isNull();
}

void CBasic_Block::set_Rect(const plat::Rect& rect) {
    block_rect = rect;
    const int w = CGraphSetting::instance().get_AxisTextWidth(host_, 0);
    close_rect = {rect.right - w - 13, rect.top, rect.right - w, rect.top + 13};
}

void CBasic_Block::set_GraphRect(int left, int top, int right, int bottom) {
    graph_rect = {left, top, right, bottom};
    const auto& setting = CGraphSetting::instance();
    const int w = setting.get_AxisTextWidth(host_, 0);
    // Placement 0 keeps room on the left, 1 on the right and 2 on both sides; any other value
    // leaves the graph at full width.
    switch (setting.axis_placement) {
    case 0:
        graph_rect.left += w;
        break;
    case 1:
        graph_rect.right -= w;
        break;
    case 2:
        graph_rect.left += w;
        graph_rect.right -= w;
        break;
    default:
        break;
    }
}

void CBasic_Block::draw_CloseButton(plat::Canvas& dc) {
    const plat::Image& picture = close_hover ? close_hover_picture_ : close_normal_picture_;
    if (picture.isNull()) return;
    // The picture is aligned to the right edge of the button by its own width, so it need not be
    // 13 pixels wide.
    dc.drawImage(picture, close_rect.right - picture.width(), close_rect.top + 1);
}

bool CBasic_Block::track_CloseButton(int x, int y) {
    if (close_rect.isEmpty()) return false;
    // Only the repaint uses this larger area; the hit test stays on close_rect.
    const plat::Rect area{close_rect.left - 5, close_rect.top, close_rect.right, close_rect.bottom + 5};
    if (close_rect.contains({x, y})) {
        if (!close_hover && host_ != nullptr) {
            // Capture is taken once, on entry, so that the move that leaves the button still
            // arrives here even outside the window; that move releases it and repaints the normal
            // picture.
            host_->setCapture();
            host_->invalidate(area);
        }
        close_hover = true;
        if (has_cursor_ && host_ != nullptr) host_->setCursor(close_cursor_);
        return true;
    }
    if (close_hover && host_ != nullptr) {
        plat::Window::releaseCapture();
        host_->invalidate(area);
    }
    close_hover = false;
    return false;
}

plat::Point CBasic_Block::get_CursorPoint() const {
    if (host_ == nullptr) return {0, 0};
    return host_->screenToClient(plat::Window::cursorPos());
}
