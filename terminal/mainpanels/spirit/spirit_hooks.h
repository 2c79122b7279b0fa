#pragma once
// The keyboard spirit and the linkage dialog connected to the main view's
// hooks. The library registers this as its spirit filler; tests that make
// the frame themselves call it on their hooks.

#include <vector>

#include "input_spirit.h"
#include "terminal/shell/talvor_view.h"

namespace spirit {

void fillSpiritViewHooks(shell::CTalvorView::Hooks& view);
// Every commodity the data service knows, for the picker's database (the
// program installs it as the database's source).
std::vector<SpiritCommodity> serviceCommodities();

}  // namespace spirit
