// Plug-ins load only from their folder, and hear what the manager tells them.
#include "plugin/plugin_mgr.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace imtest {
namespace {

namespace fs = std::filesystem;

// Copies the built test plug-in into `folder` as `name`.
fs::path installTestPlugin(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    fs::copy_file(IMCLIENT_TEST_PLUGIN, folder / name, fs::copy_options::overwrite_existing);
    return folder / name;
}

// What the loaded copy at `file` recorded; the manager holds it loaded, so
// this open finds the same copy.
std::string pluginLog(const fs::path& file) {
    void* handle = ::dlopen(fs::canonical(file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "(not loaded)";
    auto log = reinterpret_cast<const char* (*)()>(::dlsym(handle, "test_plugin_log"));
    std::string text = log ? log() : "(no log)";
    ::dlclose(handle);
    return text;
}

TEST(PluginMgr, LoadsOnlyPluginFilesLyingInTheFolder) {
    TempFolder root;
    const fs::path apps = root.path() / "platformapps";
    const fs::path outside = installTestPlugin(root.path() / "elsewhere", "stray.so");
    installTestPlugin(apps, "quotes.so");
    installTestPlugin(apps, "quotes.so.txt");   // not a shared object name
    installTestPlugin(apps / "sub", "deep.so"); // not directly in the folder
    root.write("platformapps/broken.so", "not a shared object");
    fs::create_symlink(outside, apps / "link.so");  // points out of the folder
    fs::create_directories(apps / "dir.so");

    const struct {
        fs::path file;
        bool loadable;
    } cases[] = {
        {apps / "quotes.so", true},
        {apps / "quotes.so.txt", false},
        {apps / "sub" / "deep.so", false},
        {apps / "sub" / ".." / "quotes.so", true},
        {apps / ".." / "elsewhere" / "stray.so", false},
        {apps / "link.so", false},
        {apps / "dir.so", false},
        {apps / "missing.so", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IsLoadablePluginFile(apps, c.file), c.loadable) << c.file;

    platform::CPluginMgr manager;
    EXPECT_EQ(manager.LoadFrom(apps), 1);  // broken.so fails to load and is skipped
    ASSERT_EQ(manager.LoadedFiles().size(), 1u);
    EXPECT_EQ(manager.LoadedFiles()[0], fs::canonical(apps / "quotes.so"));
    EXPECT_EQ(manager.LoadFrom(root.path() / "none"), 0);
}

TEST(PluginMgr, MenuEntriesConversationsAndSignOnReachThePlugin) {
    TempFolder root;
    const fs::path file = installTestPlugin(root.path() / "platformapps", "quotes.so");
    platform::CPluginMgr manager;
    ASSERT_EQ(manager.LoadFrom(root.path() / "platformapps"), 1);

    std::vector<std::wstring> entries{L"stale"};
    EXPECT_EQ(manager.GetBuddyMenuEntries(entries), 1);
    EXPECT_EQ(entries, std::vector<std::wstring>{L"行情助手"});

    auto* conversation = reinterpret_cast<PurpleConversation*>(0x1234);
    EXPECT_FALSE(manager.OpenConversation(L"其他", conversation));
    manager.OnSignedOn();
    EXPECT_TRUE(manager.OpenConversation(L"行情助手", conversation));
    manager.OnSignedOff();
    EXPECT_EQ(pluginLog(file), "on;open:" + std::to_string(0x1234) + ";off;");

    manager.UnloadAll();
    EXPECT_EQ(manager.GetBuddyMenuEntries(entries), 0);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(pluginLog(file), "(not loaded)");
}

}  // namespace
}  // namespace imtest
