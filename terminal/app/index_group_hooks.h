#pragma once
// The view's indicator groups: a group text from a browser page goes to the
// formula engine's group manager, which tells the active chart its name.
// Apart from main.cpp: the group manager's header and the formula dialogs'
// both name the chart's message.

#include "terminal/shell/talvor_view.h"

void FillIndexGroupHook(shell::CTalvorView::Hooks& view);
