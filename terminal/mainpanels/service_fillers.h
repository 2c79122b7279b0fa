#pragma once
// The main panels' part in wiring the program: each family registers, when
// the library loads, a filler that connects its dialogs and panes to the
// frame's and view's hooks. The program calls the exported
// QvMainPanelsFillServices once, before it creates the application.

#include "talvor_app.h"

namespace mainpanels {

using ServiceFiller = void (*)(shell::CTalvorApp::Services&);

// Registers a filler at load time (a file-scope object of the family).
struct ServiceFillerRegistration {
    explicit ServiceFillerRegistration(ServiceFiller filler);
};

// Runs every registered filler, in registration order.
void fillServices(shell::CTalvorApp::Services& services);

}  // namespace mainpanels
