// Tour picture names: the step's position in front, whatever number the step
// wrote itself.

#include "testkit/tour/picture_name.h"

#include <gtest/gtest.h>

namespace testkit::tour {
namespace {

TEST(TourPictureName, ThePositionOfTheStepIsTheNumber) {
    const struct {
        int position;
        const char* name;
        const char* file;
    } cases[] = {
        {0, "sign-in", "00-sign-in.png"},
        {3, "board-after-host-restart", "03-board-after-host-restart.png"},
        {18, "18-live-room", "18-live-room.png"},       // a number the step wrote
        {19, "18-new-day", "19-new-day.png"},           // a wrong one gives way
        {3, "02b-board-after-host-restart", "03-board-after-host-restart.png"},
        {7, "07-formula-chart", "07-formula-chart.png"},
        {12, "5-minute-ranking", "12-5-minute-ranking.png"},  // a number of what it shows
        {4, "2026-plan", "04-2026-plan.png"},
        {5, "time-share", "05-time-share.png"},
        {6, "kline-5", "06-kline-5.png"},               // digits elsewhere stay
        {8, "3d", "08-3d.png"},                         // no dash: not a number
        {9, "10-", "09-10-.png"},                       // nothing after the dash: kept whole
        {100, "failed", "100-failed.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(pictureFileName(c.position, c.name), c.file) << c.name;
}

}  // namespace
}  // namespace testkit::tour
