// The key tests' wait for posted work: what the handling of a posted key
// posts in turn (a page turned after the key, a chart fetched after the
// page) has landed when it returns, however many rounds that takes.

#include <gtest/gtest.h>

#include "testkit/support/ui_home.h"
#include "ui/application.h"

namespace {

TEST(PumpPosted, HandlesWhatTheHandlingOfPostedWorkPostsInTurn) {
    testkit::uiApp();
    int landed = 0;
    // Each task posts the next, three deep.
    plat::Application::postTask([&] {
        ++landed;
        plat::Application::postTask([&] {
            ++landed;
            plat::Application::postTask([&] { ++landed; });
        });
    });
    ASSERT_TRUE(testkit::pumpPosted());
    EXPECT_EQ(landed, 3);
}

}  // namespace
