/*
 * Finds, loads and calls the client's plug-ins. Loading filters the folder's files by their real
 * path, opens each with the dynamic loader and keeps those whose entry function returns a table of
 * the expected ABI. The menu, conversation and sign-on calls then go through these tables in load
 * order. A table is used only while its library is open, so the record that holds it also owns the
 * library handle.
 */
#include "plugin/plugin_mgr.h"

#include <algorithm>
#include <dlfcn.h>
#include <system_error>

#include "core/install_info.h"
#include "plugin/plugin_abi.h"
#include "text/text.h"

namespace platform {

struct CPluginMgr::Plugin {
    std::filesystem::path file;
    void* handle = nullptr;
    const TalvorImPlugin* table = nullptr;
    std::wstring entry;

    // Also closes the library of a candidate that LoadFrom rejects after opening it. The table
    // must not be used afterwards.
    ~Plugin() {
        if (handle) ::dlclose(handle);
    }
};

// Links are resolved on both sides before comparing: a link in the folder to /tmp/x.so has the
// parent /tmp and is refused, while one to a neighbouring .so file passes. A path that cannot be
// resolved is refused too.
bool IsLoadablePluginFile(const std::filesystem::path& folder, const std::filesystem::path& file) {
    std::error_code ec;
    const auto realFolder = std::filesystem::canonical(folder, ec);
    if (ec) return false;
    const auto realFile = std::filesystem::canonical(file, ec);
    if (ec) return false;
    if (realFile.extension() != ".so") return false;
    if (!std::filesystem::is_regular_file(realFile, ec) || ec) return false;
    return realFile.parent_path() == realFolder;
}

CPluginMgr& CPluginMgr::Instance() {
    static CPluginMgr manager;
    return manager;
}

// Defined here, as is the destructor, because the vector's unique_ptr needs the complete Plugin
// type.
CPluginMgr::CPluginMgr() = default;
CPluginMgr::~CPluginMgr() { UnloadAll(); }

// Popped one by one because clearing a vector promises no order of destruction. The plug-ins'
// sign-off functions are not called here.
void CPluginMgr::UnloadAll() {
    // Last loaded, first gone.
    while (!plugins_.empty()) plugins_.pop_back();
}

int CPluginMgr::LoadFrom(const std::filesystem::path& folder) {
    UnloadAll();
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A folder that cannot be read ends the loop at once, so nothing is loaded and the count is 0.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path());
    // Directory iteration has no defined order; sorting fixes the load order, and with it the
    // order of the menu entries.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (!IsLoadablePluginFile(folder, file)) continue;
        auto plugin = std::make_unique<Plugin>();
        plugin->file = std::filesystem::canonical(file, ec);
        // RTLD_NOW makes a library with unresolved symbols fail here instead of in a later call;
        // RTLD_LOCAL keeps its symbols from resolving those of other libraries.
        if (ec) continue;
        // An absolute path: the loader searches no other folder for it.
        plugin->handle = ::dlopen(plugin->file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!plugin->handle) continue;
        auto entry = reinterpret_cast<TalvorImPluginEntry>(::dlsym(plugin->handle, TALVOR_IM_PLUGIN_SYMBOL));
        plugin->table = entry ? entry() : nullptr;
        // The version is compared before any other member of the table is read.
        if (!plugin->table || plugin->table->abi != TALVOR_IM_PLUGIN_ABI) continue;
        if (plugin->table->buddyMenuEntry) plugin->entry = plat::text::fromUtf8(plugin->table->buddyMenuEntry);
        plugins_.push_back(std::move(plugin));
    }
    return static_cast<int>(plugins_.size());
}

int CPluginMgr::LoadInstalled() { return LoadFrom(GetModuleFolder() / "platformapps"); }

int CPluginMgr::GetBuddyMenuEntries(std::vector<std::wstring>& entries) const {
    entries.clear();
    for (const auto& plugin : plugins_)
        if (plugin->table->buddyMenuEntry && plugin->table->openConversation) entries.push_back(plugin->entry);
    return static_cast<int>(entries.size());
}

// When two plug-ins use the same entry name, the one loaded first gets the conversation.
bool CPluginMgr::OpenConversation(const std::wstring& entry, PurpleConversation* conversation) const {
    for (const auto& plugin : plugins_) {
        if (!plugin->table->buddyMenuEntry || !plugin->table->openConversation || plugin->entry != entry) continue;
        plugin->table->openConversation(conversation);
        return true;
    }
    return false;
}

void CPluginMgr::OnSignedOn() const {
    for (const auto& plugin : plugins_)
        if (plugin->table->onSignedOn) plugin->table->onSignedOn();
}

void CPluginMgr::OnSignedOff() const {
    for (const auto& plugin : plugins_)
        if (plugin->table->onSignedOff) plugin->table->onSignedOff();
}

std::vector<std::filesystem::path> CPluginMgr::LoadedFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& plugin : plugins_) files.push_back(plugin->file);
    return files;
}

}  // namespace platform
