#include "owner_draw.h"

#include "ui/canvas_internal.h"
#include "ui/image_internal.h"

namespace plat::detail {

void paintWithCanvas(QPainter& painter, const QRect& rect, const std::function<void(Canvas&, const Rect&)>& draw) {
    if (rect.isEmpty()) return;
    // Transparent where the owner draws nothing: the window behind shows
    // there, as a keyed-out picture on a button expects.
    Image img(rect.width(), rect.height(), Image::Format::Argb32);
    img.fill(0, 0);
    {
        Canvas c(img);
        // The item keeps its own coordinates, as in a DRAWITEMSTRUCT.
        c.setViewportOrg({-rect.left(), -rect.top()});
        draw(c, Rect::fromSize(rect.left(), rect.top(), rect.width(), rect.height()));
    }
    painter.drawImage(rect.topLeft(), img.impl().image);
}

}  // namespace plat::detail
