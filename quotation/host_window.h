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
