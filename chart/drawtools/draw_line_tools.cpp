#include "draw_line_tools.h"

#include "tool_registry.h"

CDrawLineTools& CDrawLineTools::instance() {
    static CDrawLineTools tools;
    return tools;
}

int CDrawLineTools::selected_DrawingType() const {
    const int type = selected_ - ID_DRAWLINE_BASE;
    return type >= 1 && type <= kToolTypeCount ? type : 0;
}
