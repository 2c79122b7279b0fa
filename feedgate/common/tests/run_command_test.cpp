/*
 * Runs real programs through RunCommandAndWait and pins its integer result: the child's own exit
 * code, -100 for a vector that leads to no run, -101 once the limit has passed.
 */
#include "feedgate/common/run_command.h"

#include <chrono>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(RunCommandAndWait, ResultsByOutcome) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        int expected;
    } cases[] = {
        {"exit code passed back", {"/bin/sh", "-c", "exit 7"}, 7},
        {"success", {"/bin/true"}, 0},
        {"missing program", {"/no/such/program"}, -100},
        {"empty vector", {}, -100},
        {"too long", {"/bin/echo", std::string(1100, 'x')}, -100},
        // An argument is never shell text: the semicolon reaches echo as is.
        {"no shell", {"/bin/echo", "a; exit 3"}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RunCommandAndWait(c.argv, 10s), c.expected) << c.name;
}

// The child would need 30 s against a limit of 200 ms, so -101 can't be confused with a normal
// end.
TEST(RunCommandAndWait, ChildOverrunningItsLimitIsKilled) {
    EXPECT_EQ(RunCommandAndWait({"/bin/sleep", "30"}, 200ms), -101);
}
