// The tour's processor time counts the programs it started, running or
// ended, beside its own.

#include "testkit/tour/processor_time.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testkit/support/wait_for.h"

namespace testkit::tour {
namespace {

double ownProcessorSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST(TourProcessorTime, ProgramsCountWhileTheyRunAndAfterTheyEnd) {
    constexpr double kSpin = 0.3;  // seconds of processor time the grandchild uses
    const ProcessorTime before = processorTimeSoFar();
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    // A child that starts a spinning grandchild, waits for it and then for
    // the test to let it end: running programs first, ended ones after.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(release[1]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            while (ownProcessorSeconds() < kSpin) {
            }
            ::_exit(0);
        }
        ::waitpid(grandchild, nullptr, 0);
        char byte;
        while (::read(release[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(release[0]);
    const auto programsUsed = [&] { return processorTimeSoFar().programs - before.programs; };
    EXPECT_TRUE(waitFor([&] { return programsUsed() >= kSpin * 0.8; }, std::chrono::seconds(60),
                        std::chrono::milliseconds(20)))
        << "the running programs' processor time was not counted";
    ::close(release[1]);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_GE(programsUsed(), kSpin * 0.8) << "the ended programs' processor time was lost";
    EXPECT_GE(processorTimeSoFar().own, before.own);
}

}  // namespace
}  // namespace testkit::tour
