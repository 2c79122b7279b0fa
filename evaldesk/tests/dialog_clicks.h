#pragma once
// A click on a windowless control of a dialog, as the mouse gives it.

#include <gtest/gtest.h>

#include "control_base.h"
#include "ui/message.h"
#include "ui/window.h"

inline void click(plat::Window& dialog, const ui::CTalvorControlBase* control) {
    ASSERT_NE(control, nullptr);
    const plat::LParam at = plat::pointToLParam(control->rect.center());
    dialog.dispatch(plat::WM_MOUSEMOVE, 0, at);
    dialog.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    dialog.dispatch(plat::WM_LBUTTONUP, 0, at);
}
