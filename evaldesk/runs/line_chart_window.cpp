/*
 * Routes a chart window's messages: painting ends here, while size changes and mouse moves reach
 * the derived chart's hooks first and then still go to the base control.
 */
#include "evaldesk/runs/line_chart_window.h"

#include "ui/canvas.h"
#include "ui/message.h"

namespace evaldesk {

plat::LResult LineChartWindow::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (plat::Canvas* g = paintCanvas()) Paint(*g);
            return 0;
        case plat::WM_SIZE: Layout(); break;
        case plat::WM_MOUSEMOVE: OnMouseMove({plat::xFromLParam(m.lparam), plat::yFromLParam(m.lparam)}); break;
        default: break;
    }
    return plat::Control::handleMessage(m);
}

}  // namespace evaldesk
