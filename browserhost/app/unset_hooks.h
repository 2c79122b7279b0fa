#pragma once
// The hooks of the libraries Qv3W loads that its start left empty, by name:
// the web layer's page provider, the room library's resource lookup and
// the formula library's dialog. A filled program lists none.
//
// Threads: the UI thread, before the windows.

#include <filesystem>
#include <string>
#include <vector>

namespace browserhost {

class LiveLibrary;

std::vector<std::string> UnsetHooks(LiveLibrary& live, const std::filesystem::path& programFolder);

}  // namespace browserhost
