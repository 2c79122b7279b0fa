// Answers made from kept quotes and rankings must say exactly what answers
// generated afresh say, whatever the order of instants and worlds asked.

#include <atomic>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "answer_requests.h"
#include "testkit/world/day_roll.h"

namespace ms = testkit::marketsim;
namespace mt = testkit::marketsim::testing;
namespace tw = testkit::world;

namespace {

struct Worlds {
    tw::World first;
    tw::DayRoll roll = tw::rollDay(first);
};

const Worlds& worlds() {
    static Worlds w;
    return w;
}

int statusTrading(std::uint16_t) { return 2; }

struct Moment {
    const char* what;
    const tw::World* world;
    std::uint64_t now;
};

// Instants in the order a server meets them: the same instant again, the
// clock moving on within a minute (rankings are kept for the minute, quotes
// for the instant) and across minutes' ends to the millisecond, going back,
// the close, then the rolled world's new day, and back to the first world
// within a minute it was asked in before (a test may set either world).
std::vector<Moment> moments() {
    const auto& w = worlds();
    const int day = w.first.tradingDays().back();
    const int before = w.first.previousTradingDay(day);
    return {
        {"10:30", &w.first, tw::makeTime(day, 10 * 60 + 30)},
        {"10:30 again", &w.first, tw::makeTime(day, 10 * 60 + 30)},
        {"10:30:59.999", &w.first, tw::makeTime(day, 10 * 60 + 30, 59) + 999},
        {"10:31", &w.first, tw::makeTime(day, 10 * 60 + 31)},
        {"10:31:05", &w.first, tw::makeTime(day, 10 * 60 + 31, 5)},
        {"10:31:59.999", &w.first, tw::makeTime(day, 10 * 60 + 31, 59) + 999},
        {"10:32", &w.first, tw::makeTime(day, 10 * 60 + 32)},
        {"the day before", &w.first, tw::makeTime(before, 14 * 60)},
        {"after the close", &w.first, tw::makeTime(day, 15 * 60 + 30)},
        {"new day 09:31", w.roll.world.get(), tw::makeTime(w.roll.date, 9 * 60 + 31)},
        {"new day 09:31:40", w.roll.world.get(), tw::makeTime(w.roll.date, 9 * 60 + 31, 40)},
        {"new day 09:45:07", w.roll.world.get(), tw::makeTime(w.roll.date, 9 * 60 + 45, 7)},
        {"first world again", &w.first, tw::makeTime(day, 10 * 60 + 31, 6)},
    };
}

TEST(KeptAnswers, SayWhatFreshAnswersSayAcrossInstantsAndWorlds) {
    const auto& w = worlds();
    ms::Answers kept(w.first, statusTrading);
    ms::Answers fresh(w.first, statusTrading, false);
    for (const Moment& m : moments()) {
        // A world is set only when it changes, as a day roll does.
        if (&kept.world() != m.world) {
            kept.setWorld(*m.world);
            fresh.setWorld(*m.world);
        }
        const auto requests = mt::boardRequests(*m.world);
        // Each request twice: the second answer comes from what the first kept.
        for (int round = 0; round < 2; ++round) {
            for (const auto& r : requests) {
                const auto expected = mt::answerBytes(fresh, r.frame, m.now);
                ASSERT_EQ(mt::answerBytes(kept, r.frame, m.now), expected) << m.what << ", " << r.name << ", round " << round;
            }
        }
        // Live quote frames, with an id the world does not know.
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < m.world->commodities().size(); i += 5) ids.push_back(m.world->commodities()[i].id);
        ids.push_back(0x7FFFFFF0);
        EXPECT_EQ(kept.quotes(ids, m.now), fresh.quotes(ids, m.now)) << m.what;
    }
}

// A world set on the server replaces the kept quotes even when the clock
// stands still: the new day's listing appears in the market's sorted page.
TEST(KeptAnswers, ANewWorldAtTheSameInstantIsAnsweredFromTheNewWorld) {
    const auto& w = worlds();
    const std::uint64_t now = tw::makeTime(w.roll.date, 9 * 60 + 45);
    ms::Answers kept(w.first, statusTrading);
    ms::Answers fresh(*w.roll.world, statusTrading, false);
    const auto requests = mt::boardRequests(*w.roll.world);
    for (const auto& r : requests) mt::answerBytes(kept, r.frame, now);
    kept.setWorld(*w.roll.world);
    for (const auto& r : requests) ASSERT_EQ(mt::answerBytes(kept, r.frame, now), mt::answerBytes(fresh, r.frame, now)) << r.name;
}

// The reader threads of several connections and the push thread answer at
// once, each at the instant it read from the clock.
TEST(KeptAnswers, ConcurrentAnswersAtDifferentInstantsStayExact) {
    const auto& w = worlds();
    const int day = w.first.tradingDays().back();
    const std::uint64_t instants[] = {tw::makeTime(day, 10 * 60 + 30), tw::makeTime(day, 10 * 60 + 31, 5),
                                      tw::makeTime(day, 13 * 60 + 2)};
    ms::Answers kept(w.first, statusTrading);
    ms::Answers fresh(w.first, statusTrading, false);
    auto requests = mt::boardRequests(w.first);
    // A part of the table keeps the run short; every kind of request stays in it.
    std::vector<mt::NamedRequest> some;
    for (std::size_t i = 0; i < requests.size(); i += 7) some.push_back(requests[i]);
    std::vector<std::vector<std::vector<std::uint8_t>>> expected;
    for (std::uint64_t now : instants) {
        expected.emplace_back();
        for (const auto& r : some) expected.back().push_back(mt::answerBytes(fresh, r.frame, now));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                const std::size_t at = static_cast<std::size_t>(t + round) % std::size(instants);
                for (std::size_t i = 0; i < some.size(); ++i)
                    if (mt::answerBytes(kept, some[i].frame, instants[at]) != expected[at][i]) ++mismatches;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// The server makes again, as a minute begins, the rankings asked for in the
// minutes before, and answers from them exactly as afresh; rankings nobody
// asks for any more are left after ten minutes.
TEST(KeptAnswers, RankingsAskedForAreMadeAsEachMinuteBeginsUntilNoLongerAsked) {
    const auto& w = worlds();
    const int day = w.first.tradingDays().back();
    ms::Answers kept(w.first, statusTrading);
    ms::Answers fresh(w.first, statusTrading, false);
    const auto requests = mt::boardRequests(w.first);
    EXPECT_EQ(kept.keepRankingsCurrent(tw::makeTime(day, 10 * 60 + 29)), 0) << "nothing asked yet";
    for (const auto& r : requests) mt::answerBytes(kept, r.frame, tw::makeTime(day, 10 * 60 + 30));

    const std::uint64_t next = tw::makeTime(day, 10 * 60 + 31);
    EXPECT_GT(kept.keepRankingsCurrent(next), 0);
    EXPECT_EQ(kept.keepRankingsCurrent(next + 5000), 0) << "made once a minute";
    for (const auto& r : requests)
        ASSERT_EQ(mt::answerBytes(kept, r.frame, next + 5000), mt::answerBytes(fresh, r.frame, next + 5000)) << r.name;

    // Asked for at 10:31 last: kept current for the ten minutes after it.
    for (int minute = 32; minute <= 41; ++minute)
        EXPECT_GT(kept.keepRankingsCurrent(tw::makeTime(day, 10 * 60 + minute)), 0) << "10:" << minute;
    EXPECT_EQ(kept.keepRankingsCurrent(tw::makeTime(day, 10 * 60 + 42)), 0);
}

}  // namespace
