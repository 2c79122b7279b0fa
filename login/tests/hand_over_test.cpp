// Starting the main program: its arguments (the window handle in signed
// decimal, then the marker), a real child process that records them, and
// when the launcher stops waiting for it.
#include "hand_over.h"

#include <cstdlib>
#include <optional>

#include "launch_arguments.h"
#include "temp_folder.h"
#include "testkit/support/wait_for.h"
#include "user_tunables.h"

namespace {

using namespace std::chrono_literals;

class HandOverTest : public login::test::TempFolderTest {
protected:
    // A main program that notes each start (its folder and arguments) in
    // starts.txt and its GLIBC_TUNABLES in tunables.txt; started ahead it keeps what comes on its input in
    // input.txt and notes its input's end in ended.txt. With end-at-once in
    // its folder, one started ahead ends without reading.
    void putProgram() {
        const auto program = put("Talvor", "#!/bin/sh\n"
                                           "echo \"$(pwd) $*\" >> starts.txt\n"
                                           "echo \"$GLIBC_TUNABLES\" >> tunables.txt\n"
                                           "[ \"$1\" = " + std::string(login::kAwaitLaunchOption) + " ] || exit 0\n"
                                           "[ -e end-at-once ] && exit 0\n"
                                           "cat > input.txt\n"
                                           "echo ended > ended.txt\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    std::string aheadStart() const { return dir_.string() + " " + login::kAwaitLaunchOption + "\n"; }
    static bool gone(int pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }
};

TEST_F(HandOverTest, ArgumentsCarryTheSignedHandleAndTheMarker) {
    const struct {
        std::int64_t handle;
        const char* text;
    } rows[] = {{1, "1"}, {(std::int64_t{4242} << 32) | 7, "18219251269639"}, {-5, "-5"}};
    for (const auto& row : rows) {
        const auto args = login::MainProgramArguments(dir_, row.handle);
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(args[0], (dir_ / "Talvor").string());
        EXPECT_EQ(args[1], row.text);
        EXPECT_EQ(args[2], login::kLaunchMarker);
    }
}

TEST_F(HandOverTest, TheMainProgramStartsFromTheInstallFolderWithItsArguments) {
    const auto program = put("Talvor", "#!/bin/sh\npwd > started.txt\necho \"$1 $2\" >> started.txt\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    plat::sys::Process process;
    ASSERT_TRUE(login::StartMainProgram(dir_, 77, process));
    ASSERT_TRUE(process.wait(30s));
    EXPECT_EQ(read(dir_ / "started.txt"), dir_.string() + "\n77 " + login::kLaunchMarker + "\n");
}

// Started ahead, the program waits in the install folder; the hand-over
// gives it the arguments it would have been started with, one a line and
// the empty line, and moves it to the caller. A second start while it
// waits starts none.
TEST_F(HandOverTest, TheProgramStartedAheadTakesTheHandedArguments) {
    putProgram();
    login::MainProgramAhead ahead;
    ahead.start(dir_);
    ahead.start(dir_);
    const int pid = ahead.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testkit::waitFor([&] { return read(dir_ / "starts.txt") == aheadStart(); }, 30s))
        << read(dir_ / "starts.txt");

    plat::sys::Process process;
    ASSERT_TRUE(login::StartMainProgram(dir_, 77, process, &ahead));
    EXPECT_EQ(process.pid(), pid) << "the program waiting was not the one handed over";
    EXPECT_EQ(ahead.pid(), -1);
    ASSERT_TRUE(process.wait(30s)) << "its input did not end after the arguments";
    EXPECT_EQ(read(dir_ / "input.txt"), std::string("77\n") + login::kLaunchMarker + "\n\n");
    EXPECT_EQ(read(dir_ / "starts.txt"), aheadStart()) << "started again";
}

// Unused, it ends with its input: ended when endUnused returns, and the
// next start (an accepted sign-in after an installation) starts another.
TEST_F(HandOverTest, AnUnusedProgramEndsWithItsInputAndMayStartAgain) {
    putProgram();
    login::MainProgramAhead ahead;
    ahead.endUnused();  // none waits: nothing to do
    ahead.start(dir_);
    const int pid = ahead.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testkit::waitFor([&] { return read(dir_ / "starts.txt") == aheadStart(); }, 30s));
    ahead.endUnused();
    EXPECT_EQ(ahead.pid(), -1);
    EXPECT_TRUE(gone(pid)) << "still running after endUnused";
    EXPECT_EQ(read(dir_ / "ended.txt"), "ended\n") << "ended other than by its input's end";
    EXPECT_EQ(read(dir_ / "input.txt"), "");

    ahead.start(dir_);
    EXPECT_GT(ahead.pid(), 0);
    EXPECT_NE(ahead.pid(), pid);
    ASSERT_TRUE(
        testkit::waitFor([&] { return read(dir_ / "starts.txt") == aheadStart() + aheadStart(); }, 30s));
    ahead.endUnused();
}

// One started ahead that ended by itself takes nothing: the program starts
// anew with its arguments.
TEST_F(HandOverTest, AProgramAheadThatEndedIsStartedAnew) {
    putProgram();
    put("end-at-once", "");
    login::MainProgramAhead ahead;
    ahead.start(dir_);
    const int pid = ahead.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testkit::waitFor([&] { return gone(pid); }, 30s));

    plat::sys::Process process;
    ASSERT_TRUE(login::StartMainProgram(dir_, 77, process, &ahead));
    EXPECT_NE(process.pid(), pid);
    EXPECT_EQ(ahead.pid(), -1);
    ASSERT_TRUE(process.wait(30s));
    EXPECT_EQ(read(dir_ / "starts.txt"),
              aheadStart() + dir_.string() + " 77 " + login::kLaunchMarker + "\n");
}

// Started ahead or not, the main program's allocator takes blocks under
// 4 MiB from its heap, beside the user's own tunables.
TEST_F(HandOverTest, EitherStartTakesBlocksUnder4MiBFromTheHeapBesideTheUsersTunables) {
    putProgram();
    put("end-at-once", "");
    const char* own = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> saved = own ? std::optional<std::string>(own) : std::nullopt;
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", 1);
    login::MainProgramAhead ahead;
    ahead.start(dir_);
    plat::sys::Process process;
    const bool started = ahead.pid() > 0 && testkit::waitFor([&] { return gone(ahead.pid()); }, 30s) &&
                         login::StartMainProgram(dir_, 77, process, &ahead) && process.wait(30s);
    if (saved) ::setenv("GLIBC_TUNABLES", saved->c_str(), 1);
    else ::unsetenv("GLIBC_TUNABLES");
    ASSERT_TRUE(started);
    const std::string expected = "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=4194304\n";
    EXPECT_EQ(read(dir_ / "tunables.txt"), expected + expected);
}

TEST(MainProgramEnvironmentTest, BlocksUnder4MiBComeFromTheHeapUnlessTheUserSaidOtherwise) {
    const std::string ours = "glibc.malloc.mmap_threshold=4194304";
    // The user's own value rides beside, for the programs the main program starts.
    const std::string user = std::string(login::kUserTunablesVariable) + "=";
    const struct {
        const char* own;
        std::vector<std::string> set;
    } rows[] = {
        {nullptr, {"GLIBC_TUNABLES=" + ours, user}},
        {"", {"GLIBC_TUNABLES=" + ours, user}},
        {"glibc.malloc.arena_max=2", {"GLIBC_TUNABLES=glibc.malloc.arena_max=2:" + ours, user + "glibc.malloc.arena_max=2"}},
        {"glibc.malloc.mmap_threshold_extra=1",
         {"GLIBC_TUNABLES=glibc.malloc.mmap_threshold_extra=1:" + ours, user + "glibc.malloc.mmap_threshold_extra=1"}},
        {"glibc.malloc.hugetlb=1", {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1:" + ours, user + "glibc.malloc.hugetlb=1"}},
        {"glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2", {}},
        {"glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=65536", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(login::MainProgramEnvironment(row.own), row.set) << (row.own ? row.own : "(unset)");
}

TEST_F(HandOverTest, AMissingMainProgramIsReported) {
    plat::sys::Process process;
    EXPECT_FALSE(login::StartMainProgram(dir_, 77, process));
}

TEST(StopWaitingTest, TheLauncherEndsWhenTheMainProgramCannotCloseIt) {
    const struct {
        bool started, running;
        std::chrono::seconds waited;
        bool stop;
    } rows[] = {
        {false, false, 0s, true},  // never started
        {true, false, 1s, true},   // ended before closing the launcher
        {true, true, 1s, false},   // still starting
        {true, true, login::kMainProgramCloseLimit, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(login::StopWaitingForMainProgram(r.started, r.running, r.waited), r.stop)
            << r.started << r.running << r.waited.count();
}

}  // namespace

// The main program puts the user's own settings back for the programs it
// starts, and leaves its environment alone when the launcher passed none.
TEST(MainProgramEnvironmentTest, TheMainProgramsChildrenGetTheUsersOwnTunables) {
    const char* own = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> saved = own ? std::optional<std::string>(own) : std::nullopt;
    const struct {
        const char* user;  // what the launcher passed; null: nothing
        const char* left;  // GLIBC_TUNABLES afterwards; null: unset
    } rows[] = {
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"},
        {"", nullptr},
        {nullptr, "glibc.malloc.hugetlb=1"},
    };
    for (const auto& row : rows) {
        ::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
        if (row.user) ::setenv(login::kUserTunablesVariable, row.user, 1);
        else ::unsetenv(login::kUserTunablesVariable);
        login::RestoreUserTunables();
        const char* left = std::getenv("GLIBC_TUNABLES");
        EXPECT_EQ(left ? std::optional<std::string>(left) : std::nullopt,
                  row.left ? std::optional<std::string>(row.left) : std::nullopt)
            << (row.user ? row.user : "(none)");
        EXPECT_EQ(std::getenv(login::kUserTunablesVariable), nullptr);
    }
    if (saved) ::setenv("GLIBC_TUNABLES", saved->c_str(), 1);
    else ::unsetenv("GLIBC_TUNABLES");
}
