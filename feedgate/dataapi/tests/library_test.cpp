// The shared library as a host loads it: loading starts nothing, and the
// export table holds the data API and the shared lock but not the
// managers behind them.

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string libraryPath() {
    if (const char* bin = std::getenv("TALVOR_TEST_BIN")) return std::string(bin) + "/libFeedgate.so";
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libFeedgate.so").string();
}

std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST(Library, LoadsWithoutStartingThreadsAndExportsOnlyTheApi) {
    const std::size_t before = threadCount();
    void* library = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    // A thread an earlier test's service left ending may go meanwhile; none
    // may come.
    EXPECT_LE(threadCount(), before);

    const char* exported[] = {
        "g_criticalsection",
        "_Z7CheckDBv",
        "_Z7CloseDBv",
        "_Z8TestUnitv",
        "_Z15testHistoryDatav",
        "_Z14LoadStaticDatav",
        "_Z10UserLogoutv",
    };
    for (const char* name : exported) EXPECT_NE(dlsym(library, name), nullptr) << name;
    const char* hidden[] = {
        "_ZN15CStaticDataMgr8InstanceEv",
        "_ZN12NetworkIOMgr8InstanceEv",
        "_ZN17CCommodityDataMgr8InstanceEv",
        "_Z11GetMarketIDj",
        "g_dbmgr",
    };
    for (const char* name : hidden) EXPECT_EQ(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

}  // namespace
