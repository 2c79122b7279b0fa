// The shared library's entry. The engine starts with the first trade pane
// (CSpotTrade_Mgr::create_SpotTrade), not when the library loads.
#include "facade/spot_trade_mgr.h"

namespace {
// The module's own handle: an address inside it.
char g_moduleAnchor;
}  // namespace

extern "C" void* InitQvSpotCommodityDLL() { return &g_moduleAnchor; }
