// Starting the main program: its arguments (the window handle in signed
// decimal, then the marker), a real child process that records them, and
// when the launcher stops waiting for it.
#include "hand_over.h"

#include "temp_folder.h"
#include "testkit/support/wait_for.h"

namespace {

using namespace std::chrono_literals;

class HandOverTest : public login::test::TempFolderTest {};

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
