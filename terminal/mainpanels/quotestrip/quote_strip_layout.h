#pragma once
// Where the quote strip's cells go: n items that each need `itemWidth`
// pixels share the strip's width evenly when all fit; otherwise as many
// as fit share it and the rest are left out (the strip does not scroll).

#include <cstddef>
#include <vector>

#include "ui/types.h"

// One cell rectangle per item, in item order; an empty rectangle for an
// item that is not shown. Each share of width w keeps 1 pixel on its left
// and 8 on its right. When not even one item fits, the first takes the
// whole width (its painting is clipped to it).
std::vector<plat::Rect> QuoteStripCellRects(std::size_t items, int itemWidth, const plat::Rect& strip);
