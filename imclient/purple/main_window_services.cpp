/*
 * Keeps the one main window pointer the core calls through, unowned.
 */
#include "purple/main_window_services.h"

namespace {
IMainWindowServices* g_services = nullptr;
}

void SetMainWindowServices(IMainWindowServices* services) { g_services = services; }
IMainWindowServices* MainWindowServices() { return g_services; }
