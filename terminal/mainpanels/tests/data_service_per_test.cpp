// Frames made with the program's hooks start the data service on first use
// (the keyboard spirit's commodities, the quote strip). A service left
// running would serve the next test's installation from this one's, and
// would hold the test runner's output open after the binary ends: every test
// ends with the data service of this process stopped.

#include <gtest/gtest.h>

#include "testkit/support/feedhost_session.h"

namespace {

class MainpanelsDataServiceEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { testkit::endFeedhostService(); }
};

const bool kMainpanelsDataServiceEndInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new MainpanelsDataServiceEnd);
    return true;
}();

}  // namespace
