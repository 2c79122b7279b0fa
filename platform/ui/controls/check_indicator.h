#pragma once
// Private to platform/ui: the check boxes of item views drawn in the
// theme's colours, so they stay visible on the dark base.

#include <QString>

#include "ui/native_theme.h"

namespace plat::detail {

inline QString checkIndicatorStyle(const char* view) {
    const NativeTheme& t = currentNativeTheme();
    auto css = [](Color c) { return QString("rgb(%1,%2,%3)").arg(redOf(c)).arg(greenOf(c)).arg(blueOf(c)); };
    return QString("%1::indicator { width: 11px; height: 11px; border: 1px solid %2; border-radius: 2px;"
                   " background: %3; }"
                   "%1::indicator:checked { border: 1px solid %4; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                   " stop:0 %4, stop:1 %5); }")
        .arg(view, css(t.border), css(t.alternateBase), css(t.highlightedText), css(t.accent));
}

}  // namespace plat::detail
