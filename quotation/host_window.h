#pragma once
// The quotation library's host window: the window handed to the most
// recently created quote list. The data sources post their data messages
// there from the data API's callback thread; the program hosting the page
// relays them to every content.
//
// Threads: set on the UI thread; read from any thread.

#include "ui/types.h"

namespace qvquote {

void SetQuotationHostWnd(plat::Handle window);
plat::Handle GetQuotationHostWnd();

}  // namespace qvquote

namespace qvquote {

// The application's main window, told of every custom-stock group change
// (UM_SELFBLOCKCHANGED). Without one the top-level window above the host
// window takes its place.
void SetQuotationMainWnd(plat::Handle window);
plat::Handle GetQuotationMainWnd();

}  // namespace qvquote
