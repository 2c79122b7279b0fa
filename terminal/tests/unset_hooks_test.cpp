/*
 * Checks the list of hook names that shell::UnsetServiceHooks returns for a Services value: hooks
 * left empty are named, and a hook that has been assigned is not. Names are dotted paths starting
 * at "services", so a hook in a nested table is told apart by its whole path.
 */
#include "terminal/shell/unset_hooks.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Compares whole paths: "services.blocks.append" must be listed for empty services while
// "services.frame.view.blocks.append" must not, and a match on the ending would confuse the two.
bool listed(const std::vector<std::string>& unset, const std::string& name) {
    return std::find(unset.begin(), unset.end(), name) != unset.end();
}

TEST(UnsetHooks, EmptyServicesListEveryHookTheRootFillsAndNoOther) {
    const std::vector<std::string> unset = shell::UnsetServiceHooks(shell::CTalvorApp::Services{});
    // One of each table, nested ones by their path.
    for (const char* name : {"services.connect", "services.blocks.append", "services.browser.programState",
                             "services.frame.cloudIndexStart", "services.frame.view.openWebDialog",
                             "services.frame.view.saveDrawnLines"})
        EXPECT_TRUE(listed(unset, name)) << name;
    // What the application object and the frame fill as they are made, and
    // the hooks with a default.
    for (const char* name : {"services.exitQuestion", "services.frame.beforeClose", "services.frame.view.mainTab",
                             "services.frame.view.blocks.append", "services.frame.view.localTime"})
        EXPECT_FALSE(listed(unset, name)) << name;
}

TEST(UnsetHooks, AFilledHookLeavesTheList) {
    shell::CTalvorApp::Services services;
    services.frame.view.openWebDialog = [](const std::wstring&, const std::wstring&) {};
    services.blocks.append = [](std::uint32_t, std::uint32_t) { return 0; };
    // Asked for after both assignments; blockName, still empty in the same table as append, must
    // stay listed.
    const std::vector<std::string> unset = shell::UnsetServiceHooks(services);
    EXPECT_FALSE(listed(unset, "services.frame.view.openWebDialog"));
    EXPECT_FALSE(listed(unset, "services.blocks.append"));
    EXPECT_TRUE(listed(unset, "services.blocks.blockName"));
}

}  // namespace
