// QvMainPanels is loaded by the main program at start-up; what it offers is
// reached through its exported creation function, the service fillers run
// here, and the contents it registers by class name when it loads (see the
// family folders).

#include <vector>

#include "service_fillers.h"

namespace mainpanels {
namespace {
std::vector<ServiceFiller>& registeredFillers() {
    static std::vector<ServiceFiller> fillers;
    return fillers;
}
}  // namespace

ServiceFillerRegistration::ServiceFillerRegistration(ServiceFiller filler) {
    if (filler) registeredFillers().push_back(filler);
}

void fillServices(shell::CTalvorApp::Services& services) {
    for (ServiceFiller filler : registeredFillers()) filler(services);
}

}  // namespace mainpanels

extern "C" __attribute__((visibility("default"))) void QvMainPanelsFillServices(shell::CTalvorApp::Services* services) {
    if (services) mainpanels::fillServices(*services);
}
