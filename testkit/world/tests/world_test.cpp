/*
 * Builds small demo markets and checks that their different answers agree: daily bars against
 * single days and minutes, minutes against ticks, quotes against both, blocks against their index
 * goods. Most tests read one shared small world; those that need another seed, another cache
 * budget or a world with nothing asked of it yet build their own. The instants used are integers
 * of date, time and milliseconds, while the spot tests at the end count plain milliseconds and
 * need a world only as an argument to the price function.
 */
#include "testkit/world/world.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "testkit/world/world_spot.h"

namespace testkit::world {
namespace {

// Built on the first call and shared from then on, so a test here may meet bars that earlier tests
// caused to be kept.
const World& smallWorld() {
    static const World world(WorldConfig::small());
    return world;
}

TEST(World, SameSeedGivesSameMarket) {
    // One declaration makes two things: a is a new world, b only a reference to the shared one.
    const World a(WorldConfig::small()), &b = smallWorld();
    ASSERT_EQ(a.commodities().size(), b.commodities().size());
    const std::uint32_t id = a.commodities()[20].id;
    const auto barsA = a.dailyBars(id, 20250101, 20250301), barsB = b.dailyBars(id, 20250101, 20250301);
    ASSERT_EQ(barsA.size(), barsB.size());
    for (std::size_t i = 0; i < barsA.size(); ++i) EXPECT_EQ(barsA[i].close, barsB[i].close);
    // Only the seed differs, and the same id must still exist in the changed world, because back()
    // needs at least one bar.
    WorldConfig other = WorldConfig::small();
    other.seed += 1;
    const World c(other);
    EXPECT_NE(c.dailyBars(id, 20250101, 20250301).back().close, barsA.back().close);
}

// The single days and the whole range are asked of two separate worlds, so a single day cannot
// simply be read back from what the range call left behind.
TEST(World, SingleDaysMatchTheWholeWalk) {
    const World w(WorldConfig::small());
    const Commodity* future = nullptr;
    // Without a break the last future in the list wins; the small world has to hold at least one,
    // as the pointer is used right after.
    for (const Commodity& c : w.commodities())
        if (c.kind == Kind::Future) future = &c;
    for (std::uint32_t id : {w.commodityByCode(1, "600000")->id, future->id}) {
        const int first = w.tradingDays().front(), last = w.tradingDays().back();
        // The temporary world is gone after this statement; the bars stay valid because whole is a
        // vector of its own.
        const std::vector<Bar> whole = World(WorldConfig::small()).dailyBars(id, first, last);
        ASSERT_EQ(whole.size(), w.tradingDays().size());
        // First and last day, plus 127 and 128 on either side of a multiple of 128, where a walk
        // cut into blocks would show a seam.
        for (std::size_t k : {std::size_t{0}, std::size_t{127}, std::size_t{128}, std::size_t{300}, whole.size() - 1}) {
            const auto one = w.dailyBar(id, w.tradingDays()[k]);
            ASSERT_TRUE(one);
            EXPECT_EQ(one->close, whole[k].close) << k;
            EXPECT_EQ(one->openInterest, whole[k].openInterest) << k;
        }
    }
}

// Compares every listed field exactly, the double amount included, so bars that are merely close
// count as different. Sizes are compared first, which keeps the index valid for both vectors.
bool sameBars(const std::vector<Bar>& a, const std::vector<Bar>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].time != b[i].time || a[i].open != b[i].open || a[i].high != b[i].high || a[i].low != b[i].low ||
            a[i].close != b[i].close || a[i].lastClose != b[i].lastClose || a[i].volume != b[i].volume ||
            a[i].amount != b[i].amount || a[i].openInterest != b[i].openInterest)
            return false;
    return true;
}

// Kept bars are the bars generated: ranges across the kept blocks of days,
// asked twice (the second time from what was kept), in a world that keeps
// nothing and in one whose budget holds only a few blocks, match a world
// generating every call.
TEST(World, KeptBarsAreTheGeneratedBars) {
    WorldConfig none = WorldConfig::small();
    none.barCacheBytes = 0;
    WorldConfig tight = WorldConfig::small();
    tight.barCacheBytes = 64 << 10;
    WorldConfig ample = WorldConfig::small();
    ample.barCacheBytes = std::size_t{256} << 20;
    // The three worlds differ only in their byte budget (none, 64 KiB, 256 MiB), so a mismatch can
    // only come from keeping bars, not from the market itself.
    const World generating(none), tiny(tight), keeping(ample);
    const Commodity* future = nullptr;
    for (const Commodity& c : keeping.commodities())
        if (c.kind == Kind::Future) future = &c;
    const std::vector<int>& days = keeping.tradingDays();
    // Pairs of day indexes, both ends included: a single day, exactly 128 days, two days across
    // the 127/128 seam, a long range over several seams, and the last day alone.
    const std::pair<std::size_t, std::size_t> ranges[] = {
        {0, 0}, {0, 127}, {127, 128}, {100, 400}, {128, 255}, {300, days.size() - 1}, {days.size() - 1, days.size() - 1}};
    for (std::uint32_t id : {keeping.commodityByCode(1, "600000")->id, future->id}) {
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& [from, to] : ranges) {
                const auto want = generating.dailyBars(id, days[from], days[to]);
                // Both ends count: 100 to 400 must give 301 bars. Without this check, three
                // equally short answers would pass as equal.
                ASSERT_EQ(want.size(), to - from + 1);
                EXPECT_TRUE(sameBars(keeping.dailyBars(id, days[from], days[to]), want)) << from << ".." << to;
                EXPECT_TRUE(sameBars(tiny.dailyBars(id, days[from], days[to]), want)) << from << ".." << to;
            }
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t k : {std::size_t{1}, std::size_t{128}, days.size() - 1}) {
                const auto want = generating.minuteBars(id, days[k]);
                EXPECT_TRUE(sameBars(keeping.minuteBars(id, days[k]), want)) << k;
                EXPECT_TRUE(sameBars(tiny.minuteBars(id, days[k]), want)) << k;
            }
    }
}

TEST(World, EveryKindIsPresentWithUniqueIdsAndCodes) {
    std::set<Kind> kinds;
    std::set<std::uint32_t> ids;
    std::set<std::pair<int, std::string>> codes;
    for (const Commodity& c : smallWorld().commodities()) {
        kinds.insert(c.kind);
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        // The key is exchange and code together, so two exchanges may use the same code but one
        // exchange may not repeat it.
        EXPECT_TRUE(codes.insert({c.exchange, c.code}).second) << c.code;
        EXPECT_LT(c.id, 0xFFFC0000u);
        EXPECT_FALSE(c.name.empty());
    }
    // Adding a kind of goods to the small world means raising this count.
    EXPECT_EQ(kinds.size(), 6u);
}

TEST(World, SessionsIncludeANightSessionAcrossMidnight) {
    const Exchange* sh = smallWorld().exchange(1);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->sessions[0].text(), "0930-1130");
    // The morning session gives 120 of these minutes, the rest of the day the other 120.
    EXPECT_EQ(sh->tradeMins(), 240);
    const Exchange* shfe = smallWorld().exchange(4);
    ASSERT_NE(shfe, nullptr);
    // The night session comes first in the list because it opens the trading day; its end, 0230,
    // is a smaller clock time than its start, 2100.
    EXPECT_TRUE(shfe->sessions[0].crossesMidnight());
    EXPECT_EQ(shfe->sessions[0].text(), "2100-0230");
}

TEST(World, BarsRespectLimitsAndMinutesAddUpToTheDay) {
    const World& w = smallWorld();
    const Commodity* share = w.commodityByCode(1, "600000");
    ASSERT_NE(share, nullptr);
    for (const Bar& b : w.dailyBars(share->id, 20240101, 20241231)) {
        // Prices are scaled integers, so one unit of slack covers rounding at the ten percent
        // limit: after a last close of 1005 the bounds are 1106.5 and 903.5, and 1106 passes while
        // 1107 fails.
        EXPECT_LE(b.close, b.lastClose * 1.1 + 1);
        EXPECT_GE(b.close, b.lastClose * 0.9 - 1);
        EXPECT_LE(b.low, std::min(b.open, b.close));
        EXPECT_GE(b.high, std::max(b.open, b.close));
    }
    const int day = 20250612;
    const auto bar = w.dailyBar(share->id, day);
    ASSERT_TRUE(bar);
    const auto minutes = w.minutes(share->id, day);
    ASSERT_EQ(minutes.size(), 240u);
    // A minute carries the time it ends, so the first after the 09:30 open is stamped 09:31 and
    // the last 15:00.
    EXPECT_EQ(minutes.front().time, 20250612093100000ULL);
    EXPECT_EQ(minutes.back().time, 20250612150000000ULL);
    EXPECT_EQ(minutes.back().price, bar->close);
    std::int64_t volume = 0;
    for (const Minute& m : minutes) volume += m.volume;
    EXPECT_EQ(volume, bar->volume);
    std::int64_t tickVolume = 0;
    for (const Tick& t : w.ticks(share->id, day)) tickVolume += t.volume;
    EXPECT_EQ(tickVolume, bar->volume);
}

TEST(World, NightMinutesBelongToTheNextTradingDay) {
    const World& w = smallWorld();
    const Commodity* gold = nullptr;
    // rfind with position 0 matches only at the start of the code, so this is a prefix test.
    for (const Commodity& c : w.commodities())
        if (c.code.rfind("au", 0) == 0) gold = &c;
    ASSERT_NE(gold, nullptr);
    const auto minutes = w.minutes(gold->id, 20250609);  // a Monday: its night was Friday evening
    ASSERT_EQ(minutes.size(), static_cast<std::size_t>(w.exchange(4)->tradeMins()));
    EXPECT_EQ(minutes.front().time, 20250606210100000ULL);
    // One in the morning on Saturday the 7th still belongs to Friday's night session, and so to
    // Monday the 9th.
    EXPECT_EQ(w.tradingDayOf(*gold, 20250607010000000ULL), 20250609);
    const Quote q = w.quoteAt(gold->id, 20250607010000000ULL);
    EXPECT_TRUE(q.trading);
    EXPECT_EQ(q.tradingDay, 20250609);
}

TEST(World, QuoteFollowsTheMinutes) {
    const World& w = smallWorld();
    const std::uint32_t id = w.commodityByCode(1, "600000")->id;
    const auto minutes = w.minutes(id, 20250612);
    const Quote before = w.quoteAt(id, 20250612090000000ULL);
    EXPECT_FALSE(before.trading);
    EXPECT_EQ(before.last, before.lastClose);
    const Quote during = w.quoteAt(id, 20250612100000000ULL);
    EXPECT_TRUE(during.trading);
    // Index 0 ends at 09:31, so index 29 is the minute that ends at 10:00, the instant asked for.
    EXPECT_EQ(during.last, minutes[29].price);
    EXPECT_GT(during.sellPrice[0], during.buyPrice[0]);
    const Quote after = w.quoteAt(id, 20250612200000000ULL);
    EXPECT_EQ(after.last, w.dailyBar(id, 20250612)->close);
}

// A quote counts the trades of the minutes ended by its instant, whether
// the day's ticks are kept or not: before the open, within a minute, at a
// minute's end, after the close, and for a night session across midnight.
TEST(World, AQuoteCountsTheTicksOfTheMinutesEndedByIt) {
    WorldConfig keepsNothing = WorldConfig::small();
    keepsNothing.barCacheBytes = 0;
    const World generating(keepsNothing);
    const World& keeping = smallWorld();
    const Commodity* future = nullptr;
    for (const Commodity& c : keeping.commodities())
        if (c.kind == Kind::Future) future = &c;
    ASSERT_NE(future, nullptr);
    const std::uint32_t share = keeping.commodityByCode(1, "600000")->id;
    const struct {
        std::uint32_t id;
        std::uint64_t time;
    } cases[] = {
        {share, 20250612090000000ULL}, {share, 20250612093100000ULL}, {share, 20250612100030000ULL},
        {share, 20250612113000000ULL}, {share, 20250612200000000ULL}, {future->id, 20250611230000000ULL},
        {future->id, 20250612010000000ULL}, {future->id, 20250612143000000ULL},
    };
    for (const auto& c : cases) {
        const Quote q = keeping.quoteAt(c.id, c.time);
        // The day is taken from the quote, not cut from the time, because a night instant can
        // belong to a later trading day; zero would mean no day to fetch ticks for.
        ASSERT_NE(q.tradingDay, 0) << c.time;
        const std::vector<Tick> ticks = keeping.ticks(c.id, q.tradingDay);
        const std::vector<Bar> bars = keeping.minuteBars(c.id, q.tradingDay);
        // Stays 0 when no minute has ended yet, and then no tick is counted. Otherwise the loop
        // leaves the last minute end not after the instant: for 10:00:30 that is 10:00:00.
        std::uint64_t lastEnded = 0;
        for (const Bar& b : bars)
            if (b.time <= c.time) lastEnded = b.time;
        // Strictly earlier, because a trade stamped exactly at a minute's end belongs to the next
        // minute.
        const auto counted =
            std::count_if(ticks.begin(), ticks.end(), [&](const Tick& t) { return lastEnded && t.time < lastEnded; });
        EXPECT_EQ(q.dealCount, counted) << c.id << " at " << c.time;
        // Asked twice of the world without a budget, so a repeated question must give the same
        // count as the first.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(generating.quoteAt(c.id, c.time).dealCount, q.dealCount) << c.id << " at " << c.time;
    }
}

TEST(World, BlocksHaveIndexCommoditiesAndMembers) {
    const World& w = smallWorld();
    int industries = 0;
    for (const Block& b : w.blocks()) {
        const Commodity* index = w.commodity(b.indexId);
        ASSERT_NE(index, nullptr) << b.name;
        // The link has to hold both ways: the block names its index by id, and the index names the
        // block by row.
        EXPECT_EQ(index->blockRow, b.row);
        if (b.category == BlockCategory::Industry) {
            ++industries;
            EXPECT_EQ(b.blockno.size(), 4u);
        }
    }
    EXPECT_GT(industries, 0);
    EXPECT_FALSE(w.exRights().empty());
    const Block* all = w.block(kAllSharesBlockRow);
    ASSERT_NE(all, nullptr);
    std::size_t shares = 0;
    // The comparison adds 1 for a share and 0 for anything else.
    for (const Commodity& c : w.commodities()) shares += c.kind == Kind::AShare;
    EXPECT_EQ(all->members.size(), shares);
}

}  // namespace
}  // namespace testkit::world

namespace testkit::world {
namespace {

TEST(WorldSpot, PricesAreDeterministicAndStayNearTheBase) {
    const World& a = smallWorld();
    const World& b = smallWorld();
    WorldConfig config = WorldConfig::small();
    config.seed = 7;
    const World other(config);
    int differentSeconds = 0, differentWorlds = 0;
    for (const auto& c : spotContracts()) {
        // Compares addresses, so the lookup has to return the element of this same list and not a
        // copy.
        EXPECT_EQ(spotContract(c.code), &c);
        // Thirty steps of one second. The start is a whole second, so adding 999 stays within the
        // same second and adding 1000 reaches the next.
        for (std::int64_t ms = 1765600000000; ms < 1765600000000 + 30000; ms += 1000) {
            const double price = spotLastPrice(a, c, ms);
            EXPECT_EQ(price, spotLastPrice(b, c, ms + 999)) << "same second";
            EXPECT_LE(std::abs(price - c.basePrice), 10 * c.tick + 1e-9) << c.code;
            // A price must sit a whole number of ticks from the base: with base 100 and tick 0.5,
            // 101.5 is 3 steps and passes, 101.7 is 3.4 and fails.
            const double steps = (price - c.basePrice) / c.tick;
            EXPECT_NEAR(steps, std::round(steps), 1e-6) << c.code;
            // Neighbouring seconds, or two seeds, may happen to give equal prices, so differences
            // are counted over the whole run and one is enough.
            differentSeconds += price != spotLastPrice(a, c, ms + 1000);
            differentWorlds += price != spotLastPrice(other, c, ms);
        }
    }
    EXPECT_GT(differentSeconds, 0);
    EXPECT_GT(differentWorlds, 0);
}

TEST(WorldSpot, TheSpotExchangeKeepsTheQuoteExchangesAsTheyAre) {
    const World& w = smallWorld();
    // The spot exchange's number must stay unknown to the world, whose lookup answers null for it.
    EXPECT_EQ(w.exchange(spotExchange().number), nullptr);
    ASSERT_EQ(spotExchange().sessions.size(), 3u);
    std::set<int> openings;
    for (const auto& s : spotExchange().sessions) openings.insert(s.beginMin);
    // Minutes since midnight, 540, 810 and 1140; a set is compared, so the order of the sessions
    // does not matter.
    EXPECT_EQ(openings, (std::set<int>{9 * 60, 13 * 60 + 30, 19 * 60}));
    EXPECT_EQ(spotContract("999"), nullptr);
}

}  // namespace
}  // namespace testkit::world
