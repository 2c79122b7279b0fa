/*
 * Decides by the "Live" suffix of a suite's name which tests belong in a child process, and by an
 * environment marker whether this process is one.
 */
#include "live_scenario.h"

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

namespace spot::test {
namespace {

bool isLiveSuite(std::string_view suite) { return suite.ends_with("Live"); }

}  // namespace

// Only the marker's presence counts; an empty value also means child.
bool inScenarioChild() { return std::getenv(kScenarioMarker) != nullptr; }

bool runsHere() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Such a suite would be skipped here and missing from liveScenarios(), so it fails instead of
    // silently never running.
    if (info && !isLiveSuite(info->test_suite_name())) {
        ADD_FAILURE() << info->test_suite_name() << " needs its own process: its suite name must end in \"Live\"";
        return false;
    }
    return inScenarioChild();
}

std::vector<std::string> liveScenarios() {
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        if (!isLiveSuite(suite.name())) continue;
        // Each entry, such as "ExchangeLive.NewTradingDayRunsTheBurstAgain", serves unchanged as a
        // child's --gtest_filter.
        for (int t = 0; t < suite.total_test_count(); ++t)
            names.push_back(std::string(suite.name()) + "." + suite.GetTestInfo(t)->name());
    }
    return names;
}

}  // namespace spot::test
