// The market monitor's part of wiring the program: the view's command
// 32836 (the status bar's "市场监控" button) opens the dialog of the
// monitor content the status bar made.

#include "market_monitor_simple.h"
#include "service_fillers.h"

namespace mainpanels {

void fillMonitorHooks(shell::CTalvorApp::Services& services) {
    services.frame.view.openMarketMonitor = [] {
        if (QvMarketMonitorSimple* monitor = QvMarketMonitorSimple::Remembered()) monitor->ShowMonitorDialog();
    };
}

}  // namespace mainpanels
