#include "stale_processes.h"

#include "system/system.h"
#include "temp_folder.h"
#include "testkit/support/wait_for.h"

namespace {

using StaleProcesses = login::test::TempFolderTest;

// Waits until `p` runs a program file of `folder` (it has gone past its
// exec); false when it does not within the wait's limit.
bool runsFrom(const plat::sys::Process& p, const std::filesystem::path& folder) {
    return testkit::waitFor([&] {
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/" + std::to_string(p.pid()) + "/exe", ec).parent_path() ==
               folder;
    });
}

TEST_F(StaleProcesses, OnlyThisInstallationsProgramIsEnded) {
    for (const char* folder : {"install", "other"}) {
        std::filesystem::create_directories(dir_ / folder);
        std::filesystem::copy_file("/bin/sleep", dir_ / folder / "Feedhost");
    }
    plat::sys::Process mine, other;
    ASSERT_TRUE(mine.start({(dir_ / "install/Feedhost").string(), "30"}, dir_, "/dev/null"));
    ASSERT_TRUE(other.start({(dir_ / "other/Feedhost").string(), "30"}, dir_, "/dev/null"));
    ASSERT_TRUE(testkit::waitFor([&] {
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/" + std::to_string(mine.pid()) + "/exe", ec)
                   .filename() == "Feedhost";
    }));

    // An installation whose program file links into another folder does not
    // reach the programs running there.
    std::filesystem::create_directories(dir_ / "linked");
    std::filesystem::create_symlink(dir_ / "other/Feedhost", dir_ / "linked/Feedhost");
    EXPECT_EQ(KillProcessesByName("Feedhost", dir_ / "linked"), 0);

    EXPECT_EQ(KillProcessesByName("Feedhost", dir_ / "install"), 0);
    EXPECT_TRUE(mine.wait(std::chrono::seconds(5)));
    EXPECT_TRUE(other.running());
    other.kill();
    other.wait(std::chrono::seconds(5));
}

// A stale program is asked to end first and closes in order (a terminal
// writes its pages); the call returns once it has ended.
TEST_F(StaleProcesses, AProgramIsAskedToEndAndClosesByItself) {
    std::filesystem::create_directories(dir_ / "install");
    std::filesystem::copy_file("/bin/sh", dir_ / "install/Talvor");
    const auto closed = dir_ / "closed.txt";
    plat::sys::Process stale;
    ASSERT_TRUE(stale.start({(dir_ / "install/Talvor").string(), "-c",
                             "trap 'echo closed > " + closed.string() + "; exit 0' TERM; echo up > " +
                                 (dir_ / "up.txt").string() + "; while :; do sleep 0.1; done"},
                            dir_, "/dev/null"));
    ASSERT_TRUE(testkit::waitFor([&] { return std::filesystem::exists(dir_ / "up.txt"); }, std::chrono::seconds(20)));

    EXPECT_EQ(KillProcessesByName("Talvor", dir_ / "install"), 0);
    EXPECT_TRUE(stale.wait(std::chrono::seconds(5))) << "the call returned before the program ended";
    EXPECT_EQ(stale.exitCode(), 0) << "killed rather than asked";
    EXPECT_TRUE(std::filesystem::exists(closed));
}

// The launcher's start ends the stale programs of the system with one call:
// every named program of the installation ends, another program there stays.
TEST_F(StaleProcesses, EachNamedProgramOfTheInstallationIsEnded) {
    std::filesystem::create_directories(dir_ / "install");
    for (const char* program : {"Talvor", "Feedhost", "Other"})
        std::filesystem::copy_file("/bin/sleep", dir_ / "install" / program);
    plat::sys::Process terminal, host, other;
    ASSERT_TRUE(terminal.start({(dir_ / "install/Talvor").string(), "30"}, dir_, "/dev/null"));
    ASSERT_TRUE(host.start({(dir_ / "install/Feedhost").string(), "30"}, dir_, "/dev/null"));
    ASSERT_TRUE(other.start({(dir_ / "install/Other").string(), "30"}, dir_, "/dev/null"));
    for (plat::sys::Process* p : {&terminal, &host, &other}) ASSERT_TRUE(runsFrom(*p, dir_ / "install"));

    KillProcessesByNames({"Talvor", "Qv3W", "QirvoIMClient", "Feedhost"}, dir_ / "install");
    EXPECT_TRUE(terminal.wait(std::chrono::seconds(5)));
    EXPECT_TRUE(host.wait(std::chrono::seconds(5)));
    EXPECT_TRUE(other.running());
    other.kill();
    other.wait(std::chrono::seconds(5));
}

// The main program the launcher started ahead is the launcher's own: the
// sweep spares it while the stale ones of the same name and the others go.
TEST_F(StaleProcesses, ASparedProgramOfTheInstallationStays) {
    std::filesystem::create_directories(dir_ / "install");
    for (const char* program : {"Talvor", "Feedhost"})
        std::filesystem::copy_file("/bin/sleep", dir_ / "install" / program);
    plat::sys::Process ahead, stale, host;
    ASSERT_TRUE(ahead.start({(dir_ / "install/Talvor").string(), "30"}, dir_, "/dev/null"));
    ASSERT_TRUE(stale.start({(dir_ / "install/Talvor").string(), "30"}, dir_, "/dev/null"));
    ASSERT_TRUE(host.start({(dir_ / "install/Feedhost").string(), "30"}, dir_, "/dev/null"));
    for (plat::sys::Process* p : {&ahead, &stale, &host}) ASSERT_TRUE(runsFrom(*p, dir_ / "install"));

    KillProcessesByNames({"Talvor", "Qv3W", "QirvoIMClient", "Feedhost"}, dir_ / "install", {ahead.pid()});
    EXPECT_TRUE(stale.wait(std::chrono::seconds(5)));
    EXPECT_TRUE(host.wait(std::chrono::seconds(5)));
    // Both ended and were waited for: the spared one had its turn.
    EXPECT_TRUE(ahead.running());
    ahead.kill();
    ahead.wait(std::chrono::seconds(5));
}

}  // namespace
