// What a trader reads off the demo market agrees with itself over the whole
// market, by the way the world is made: every share has a name of its own
// and trades above a yuan, every bar holds its prices, every minute's and
// every moment's average price lies within the range traded so far, and the
// minutes' money adds up to the day's.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/world/day_roll.h"
#include "testkit/world/world.h"

namespace testkit::world {
namespace {

const World& marketOfTests() {
    static const World world(WorldConfig::small());
    return world;
}

const World& marketOfTheDemo() {
    static const World world(WorldConfig::full());
    return world;
}

bool hasShares(const Commodity& c) { return c.kind == Kind::AShare; }

// An average price (yuan per unit, scaled) against a range, with room for
// the rounding of the amounts' doubles only.
bool within(double average, std::int32_t low, std::int32_t high) {
    return average >= low - 1e-6 * high && average <= high + 1e-6 * high;
}

TEST(WorldInvariants, EveryShareHasANameOfItsOwnAfterADayRollToo) {
    for (const World* w : {&marketOfTests(), &marketOfTheDemo()}) {
        std::map<std::string, std::string> codeOfName;
        for (const Commodity& c : w->commodities()) {
            const auto [at, added] = codeOfName.emplace(c.name, c.code);
            EXPECT_TRUE(added) << c.name << " names " << at->second << " and " << c.code;
        }
    }
    // The roll adds a listing; every name before stays, none is taken twice.
    const DayRoll roll = rollDay(marketOfTests());
    std::map<std::string, int> names;
    for (const Commodity& c : roll.world->commodities()) {
        ++names[c.name];
        if (const Commodity* before = marketOfTests().commodity(c.id)) {
            EXPECT_EQ(c.name, before->name) << c.code;
        }
    }
    for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
}

// Every daily bar of every share in the demo's ten years.
TEST(WorldInvariants, EveryDailyBarHoldsItsPricesAndNoShareTradesBelowAYuan) {
    const World& w = marketOfTheDemo();
    const int first = w.tradingDays().front(), last = w.tradingDays().back();
    int shares = 0;
    for (const Commodity& c : w.commodities()) {
        if (!hasShares(c) && c.kind != Kind::Fund && c.kind != Kind::Bond) continue;
        const std::vector<Bar> bars = w.dailyBars(c.id, first, last);
        ASSERT_EQ(bars.size(), w.tradingDays().size()) << c.code;
        for (const Bar& b : bars) {
            ASSERT_LE(b.low, std::min(b.open, b.close)) << c.code << " " << b.time;
            ASSERT_GE(b.high, std::max(b.open, b.close)) << c.code << " " << b.time;
            ASSERT_GT(b.volume, 0) << c.code << " " << b.time;
            ASSERT_TRUE(within(b.amount * c.scale / static_cast<double>(b.volume), b.low, b.high))
                << c.code << " " << b.time;
            if (hasShares(c)) {
                ASSERT_GE(b.low, static_cast<std::int32_t>(c.scale)) << c.code << " " << b.time;
            }
        }
        shares += hasShares(c);
    }
    EXPECT_EQ(shares, w.config().shanghaiShares + w.config().shenzhenShares);
}

// Every minute of every goods on days spread over the small world: a
// minute's average lies within its own range and the day's, the minutes'
// volume and money add up to the day's, and the time-share's running
// average lies within the range traded up to that minute.
TEST(WorldInvariants, EveryMinutesAverageLiesWithinWhatWasTradedAndTheMinutesMakeTheDay) {
    const World& w = marketOfTests();
    const std::vector<int>& days = w.tradingDays();
    for (std::size_t k : {std::size_t{1}, days.size() / 3, days.size() / 2, days.size() - 2, days.size() - 1}) {
        const int date = days[k];
        for (const Commodity& c : w.commodities()) {
            SCOPED_TRACE(c.code + " " + std::to_string(date));
            const auto day = w.dailyBar(c.id, date);
            ASSERT_TRUE(day);
            const std::vector<Bar> bars = w.minuteBars(c.id, date);
            const std::vector<Minute> minutes = w.minutes(c.id, date);
            ASSERT_EQ(bars.size(), minutes.size());
            std::int64_t volume = 0;
            double amount = 0;
            std::int32_t high = day->open, low = day->open;
            for (std::size_t m = 0; m < bars.size(); ++m) {
                const Bar& b = bars[m];
                ASSERT_GE(b.low, day->low) << m;
                ASSERT_LE(b.high, day->high) << m;
                ASSERT_LE(b.low, std::min(b.open, b.close)) << m;
                ASSERT_GE(b.high, std::max(b.open, b.close)) << m;
                if (b.volume > 0) {
                    ASSERT_TRUE(within(b.amount * c.scale / static_cast<double>(b.volume), b.low, b.high)) << m;
                }
                volume += b.volume;
                amount += b.amount;
                high = std::max(high, b.high);
                low = std::min(low, b.low);
                ASSERT_EQ(minutes[m].price, b.close) << m;
                // The running average, as the time-share draws it (rounded to a tick).
                ASSERT_GE(minutes[m].average, low) << m;
                ASSERT_LE(minutes[m].average, high) << m;
            }
            EXPECT_EQ(volume, day->volume);
            EXPECT_NEAR(amount, day->amount, 1e-6 * day->amount + 1);
        }
    }
}

// The quote of every goods at every minute of the last day, as the market
// server sends it: 均价 (amount over volume) within the day's low and high so
// far, no more traded than the day's bar holds, and nothing traded before the open.
TEST(WorldInvariants, EveryQuoteOfTheDayHasItsAverageWithinItsLowAndHigh) {
    const World& w = marketOfTests();
    const int date = w.tradingDays().back();
    for (const Commodity& c : w.commodities()) {
        if (c.kind == Kind::Future) continue;  // night sessions: the same minutes, other hours
        SCOPED_TRACE(c.code);
        const auto day = w.dailyBar(c.id, date);
        ASSERT_TRUE(day);
        const Quote before = w.quoteAt(c.id, makeTime(date, 9 * 60 + 15));
        EXPECT_EQ(before.volume, 0);
        EXPECT_EQ(before.amount, 0);
        EXPECT_EQ(before.last, day->lastClose);
        for (const Bar& minute : w.minuteBars(c.id, date)) {
            const Quote q = w.quoteAt(c.id, minute.time);
            ASSERT_GT(q.volume, 0) << minute.time;
            ASSERT_TRUE(within(q.amount * c.scale / static_cast<double>(q.volume), q.low, q.high))
                << minute.time << ": " << q.amount / static_cast<double>(q.volume) << " outside " << q.low << ".." << q.high;
            ASSERT_LE(q.volume, day->volume) << minute.time;
            ASSERT_GE(q.low, day->low) << minute.time;
            ASSERT_LE(q.high, day->high) << minute.time;
        }
    }
}

}  // namespace
}  // namespace testkit::world
