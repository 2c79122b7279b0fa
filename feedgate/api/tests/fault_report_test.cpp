/*
 * Captures the lines of the fault reporter through a sink and checks how they are worded and
 * limited. Limiting works per kind, so each test makes a kind of its own from the running fault
 * count.
 */
#include "feedgate/api/fault_report.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class FaultReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        fgapi::setFaultSink([this](const std::string& line) { lines.push_back(line); });
    }
    // The sink holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { fgapi::setFaultSink(nullptr); }
    std::vector<std::string> lines;
};

TEST_F(FaultReportTest, OneLinePerKindWithinTheIntervalButEveryFaultCounted) {
    const auto before = fgapi::faultCount();
    const std::string kind = "test kind " + std::to_string(before);  // fresh under repeat
    // 50 reports of one kind give one line; the other kind adds a second line and the 51st count.
    for (int i = 0; i < 50; ++i) fgapi::reportFault(kind, "short frame");
    fgapi::reportFault(kind + " other", "bad count");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "dropped " + kind + ": short frame");
    EXPECT_EQ(lines[1], "dropped " + kind + " other: bad count");
    EXPECT_EQ(fgapi::faultCount() - before, 51u);
}

TEST_F(FaultReportTest, DroppedTellsTheExceptionText) {
    const std::string where = "handler " + std::to_string(fgapi::faultCount());
    try {
        throw std::runtime_error("no such table");
    } catch (...) {
        // Called inside the handler because the text comes from the exception being handled; only
        // the place is passed.
        fgapi::reportDropped(where);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "dropped " + where + ": no such table");
}

}  // namespace
