#pragma once
// The hooks of the IM client's libraries that its composition root left
// empty, by name: a filled program lists none. The main window's own
// services (debug window, window services) come with the window and are
// not listed.
//
// Threads: UI thread, after the libraries were installed.
#include <string>
#include <vector>

std::vector<std::string> UnsetHooks();
