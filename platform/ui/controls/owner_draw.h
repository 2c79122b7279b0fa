#pragma once
// Owner drawing of native controls: the item is drawn by the layer's
// Canvas into an image, which is then put on the control. Private.

#include <functional>

#include <QPainter>
#include <QRect>

#include "ui/canvas.h"

namespace plat::detail {

// Calls `draw` with a canvas for the item at `rect` (in the control's
// coordinates), then paints the result there.
void paintWithCanvas(QPainter& painter, const QRect& rect, const std::function<void(Canvas&, const Rect&)>& draw);

}  // namespace plat::detail
