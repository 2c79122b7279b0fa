#pragma once
// Where the terminal is put together: the libraries it loads from its
// program folder and every hook of the application's services, filled from
// them and from the data service. The program and the tour both start here,
// so what a user reaches in one is what the other shows.

#include <filesystem>
#include <string>
#include <vector>

#include "system/system.h"
#include "terminal/shell/talvor_app.h"
#include "terminal/shell/web_dialogs.h"

namespace talvor {

// The libraries of the program folder. They stay loaded to the process's
// end: what they registered with the lower libraries (content classes, the
// web-page maker) goes with the exit handlers, after main's locals.
struct ProgramLibraries {
    plat::sys::Library browser;
    std::vector<plat::sys::Library> contents;
    plat::sys::Library mainTab;
};

// The browser panes' library. It loads before the application object, as
// every library of web pages does: the web view's library makes the
// settings the engine needs before the window system starts (the engine
// itself loads with the first page a user opens).
void LoadBrowserLibrary(ProgramLibraries& libraries, const std::filesystem::path& folder);
// The content libraries and the main tab's library; a missing one leaves its
// panes empty (and says so).
void LoadContentLibraries(ProgramLibraries& libraries, const std::filesystem::path& folder);

// Fills every hook of `services` from the loaded libraries and the data
// service. `webDialogs` holds the view's web-page dialogs and must outlive
// the services; `folder` is where the program's helpers are started from.
void FillServices(shell::CTalvorApp::Services& services, ProgramLibraries& libraries,
                  shell::ViewWebDialogs& webDialogs, const std::filesystem::path& folder);

// The hooks of the program left empty, by name: those of the services (see
// shell::UnsetServiceHooks) and those the chart library fills in its lower
// layers. A program put together here lists none.
std::vector<std::string> UnsetHooks(const shell::CTalvorApp::Services& services, ProgramLibraries& libraries);

// Starts reading the program's skin list with its pictures' files on a
// thread of their own: the main tab's strip loads that list when the frame
// is made, and finds it read (ui::ReadSkinImagesAhead).
void ReadSkinAhead();

// Removes what saves cut short in an earlier run left in the folders where
// the terminal keeps the user's files (pages, drawn lines, formulas, cloud
// indicators, trade settings and conditions, settings, the caches of the
// user's data folder): temporaries no writer holds any more.
void SweepInterruptedSaves(const std::filesystem::path& folder);

}  // namespace talvor
