#pragma once
// The library's entries for the program that loads it by name. Loading it
// fills nothing: the program's composition root calls
// QvBrowserRegisterPages, which gives the contents that open an address
// (the command bar's buttons, the browser requests) their web panes.
//
// Threads: the UI thread.

#include "ui/message.h"

extern "C" {
__attribute__((visibility("default"))) void QvBrowserRegisterPages();
__attribute__((visibility("default"))) bool QvBrowserInitCef();
__attribute__((visibility("default"))) void QvBrowserShutdownCef();
__attribute__((visibility("default"))) void QvBrowserInit3w(plat::Handle mainWindow);
__attribute__((visibility("default"))) void QvBrowserFinit3w();
__attribute__((visibility("default"))) void QvBrowserCopyDataTo(const plat::CopyDataStruct* record);
__attribute__((visibility("default"))) plat::LResult QvBrowserStateBack(plat::WParam wParam, plat::LParam lParam);
}
