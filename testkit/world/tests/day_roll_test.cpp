// The next trading day of the test market: a weekday after the last one, one
// new Shanghai share listed on it and quoted that day, and every earlier day
// of every goods unchanged, so what clients fetched before the roll stays true.
#include "testkit/world/day_roll.h"

#include <gtest/gtest.h>

namespace testkit::world {
namespace {

TEST(DayRoll, AddsTheNextWeekdayWithOneNewListingAndKeepsEveryEarlierDay) {
    const World before(WorldConfig::small());
    const DayRoll roll = rollDay(before);
    ASSERT_NE(roll.world, nullptr);
    const World& after = *roll.world;

    const int last = before.tradingDays().back();
    EXPECT_GT(roll.date, last);
    EXPECT_NE(weekday(roll.date), 0);
    EXPECT_NE(weekday(roll.date), 6);
    EXPECT_LE(roll.date, addDays(last, 3));
    EXPECT_EQ(after.tradingDays().back(), roll.date);
    EXPECT_EQ(after.previousTradingDay(roll.date), last);

    const Commodity& listed = roll.listing;
    EXPECT_EQ(before.commodity(listed.id), nullptr);
    ASSERT_NE(after.commodity(listed.id), nullptr);
    EXPECT_EQ(listed.kind, Kind::AShare);
    EXPECT_EQ(listed.exchange, 1);
    EXPECT_EQ(listed.listDate, roll.date);
    EXPECT_FALSE(listed.name.empty());
    EXPECT_EQ(after.commodities().size(), before.commodities().size() + 1);
    const Quote q = after.quoteAt(listed.id, makeTime(roll.date, 10 * 60));
    EXPECT_EQ(q.tradingDay, roll.date);
    EXPECT_GT(q.last, 0);

    // Every goods of the earlier world: the same goods and the same bars on
    // its first and last days.
    for (const Commodity& c : before.commodities()) {
        SCOPED_TRACE(c.code);
        const Commodity* same = after.commodity(c.id);
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(same->code, c.code);
        EXPECT_EQ(same->name, c.name);
        for (int day : {before.tradingDays().front(), last}) {
            const auto a = before.dailyBar(c.id, day), b = after.dailyBar(c.id, day);
            ASSERT_EQ(a.has_value(), b.has_value());
            if (a) {
                EXPECT_EQ(a->close, b->close);
            }
        }
        EXPECT_TRUE(after.dailyBar(c.id, roll.date).has_value() || !before.dailyBar(c.id, last));
    }
}

}  // namespace
}  // namespace testkit::world
