#pragma once
// The main panels' part in wiring the program: each family connects its
// dialogs and panes to the frame's and view's hooks with a filler of its
// own. The program's composition root calls the exported
// QvMainPanelsFillServices once, before it creates the application, and it
// runs every filler listed there.

#include "talvor_app.h"

namespace mainpanels {

// The tool box, its browser pane and the news host.
void fillToolboxHooks(shell::CTalvorApp::Services& services);
// The market monitor's dialog (the status bar's "市场监控").
void fillMonitorHooks(shell::CTalvorApp::Services& services);
// The keyboard spirit's picker and goods, and the linkage dialog.
void fillSpiritHooks(shell::CTalvorApp::Services& services);
// The custom-stock group dialog.
void fillGroupsHooks(shell::CTalvorApp::Services& services);

// Runs every filler above.
void fillServices(shell::CTalvorApp::Services& services);

}  // namespace mainpanels
