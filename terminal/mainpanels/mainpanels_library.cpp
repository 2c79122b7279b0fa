// QvMainPanels is loaded by the main program at start-up; what it offers is
// reached through its exported creation function, the service fillers run
// here, and the contents it registers by class name when it loads (see the
// family folders).

#include "service_fillers.h"

namespace mainpanels {

void fillServices(shell::CTalvorApp::Services& services) {
    fillToolboxHooks(services);
    fillMonitorHooks(services);
    fillSpiritHooks(services);
    fillGroupsHooks(services);
}

}  // namespace mainpanels

extern "C" __attribute__((visibility("default"))) void QvMainPanelsFillServices(shell::CTalvorApp::Services* services) {
    if (services) mainpanels::fillServices(*services);
}
