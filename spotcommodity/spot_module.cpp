// The shared library's entry. The engine starts with the first trade pane
// (CSpotTrade_Mgr::create_SpotTrade), not when the library loads; the
// entry makes new panes get the module's windows.
#include "facade/spot_trade_mgr.h"
#include "ui/spot_windows.h"

namespace {
// The module's own handle: an address inside it.
char g_moduleAnchor;
}  // namespace

extern "C" void* InitQvSpotCommodityDLL() {
    spot::installTradeWindows();
    return &g_moduleAnchor;
}
