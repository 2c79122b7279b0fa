#pragma once
// The client's plug-ins: shared objects loaded only from the installation's
// "platformapps" folder (see plugin_abi.h). A file is loaded only when it is
// a regular ".so" file whose real path lies directly in that folder, so a
// link pointing elsewhere or a name climbing out of it is refused.
//
// Threads: UI thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "purple/purple_types.h"

namespace platform {

class CPluginMgr {
public:
    // The process-wide manager the main window uses.
    static CPluginMgr& Instance();

    CPluginMgr();
    ~CPluginMgr();
    CPluginMgr(const CPluginMgr&) = delete;
    CPluginMgr& operator=(const CPluginMgr&) = delete;

    // Loads the plug-ins of `folder` (in file-name order), after unloading
    // any loaded before; returns how many loaded.
    int LoadFrom(const std::filesystem::path& folder);
    // LoadFrom the installation's "platformapps" folder.
    int LoadInstalled();
    void UnloadAll();

    // Copies the plug-ins' buddy-menu entries into `entries` (replacing its
    // contents) in load order; returns their count.
    int GetBuddyMenuEntries(std::vector<std::wstring>& entries) const;
    // Passes the conversation to the plug-in whose entry is `entry`; false
    // when no plug-in has that entry.
    bool OpenConversation(const std::wstring& entry, PurpleConversation* conversation) const;
    void OnSignedOn() const;
    void OnSignedOff() const;

    // The files that were loaded (real paths), for the debug window.
    std::vector<std::filesystem::path> LoadedFiles() const;

private:
    struct Plugin;
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

// True when `file` may be loaded as a plug-in of `folder` (see above).
bool IsLoadablePluginFile(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace platform
