#pragma once
// A deterministic synthetic market for the test servers and the demo.
//
// The same WorldConfig (seed and sizes) always gives the same exchanges,
// commodities, blocks, bars, minutes, ticks and quotes. Only the static part
// (exchanges, commodities, blocks, ex-rights) is held for good; bars,
// minutes and ticks are computed from the seed, and the bars are kept within
// a byte budget for the next call.
//
// Units, as the data API carries them:
// - prices are integers scaled by the commodity's `scale` (10^decimals);
// - volumes are counted in shares or contracts (a stock's volume is a
//   multiple of its lot), amounts in yuan;
// - times are decimal timestamps (YYYYMMDDhhmmss * 1000 + ms), dates
//   YYYYMMDD, all in China Standard Time;
// - texts are UTF-8.
//
// A day is traded tick by tick: its ticks are made first (the price path
// through the day's open, high, low and close, the volume in whole lots and
// the money the day's bar says), and its minute bars, time-share minutes and
// quotes are worked out from them, so all of them agree: what the ticks of
// the minutes ended by an instant add up to is the quote at that instant.
//
// Thread safety: a World does not change after construction (apart from its
// internal caches of walk states and of generated bars, under their own
// locks); any thread may call any const operation.
//
// Generated bars may be kept (daily bars by commodity and block of days,
// minute bars, ticks and the minutes' deal counts by commodity and day)
// within WorldConfig::barCacheBytes, so a server asked for the same days
// again copies them instead of generating them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "testkit/world/bar_cache.h"

namespace testkit::world {

// One trading session of an exchange in minutes of the day (hour * 60 +
// minute). A session whose end is below its begin passes midnight.
struct Session {
    int beginMin = 0;
    int endMin = 0;
    bool crossesMidnight() const { return endMin < beginMin; }
    int length() const { return crossesMidnight() ? endMin - beginMin + 1440 : endMin - beginMin; }
    // "HHMM-HHMM", the form of the exchange table.
    std::string text() const;
};

struct Exchange {
    std::uint16_t number = 0;  // exchange number (fld_Secu_Ex); also the market number
    std::string code;          // "SH", "SZ", "CFFEX", ...
    std::string name;          // Chinese name
    std::string desc;
    std::vector<Session> sessions;  // in trading order; a night session comes first
    int tradeMins() const;
    // Minute of the day of the first session's begin.
    int minIndexBegin() const { return sessions.empty() ? 570 : sessions.front().beginMin; }
    bool hasNightSession() const;
};

enum class Kind { AShare, Index, BlockIndex, Fund, Bond, Future };

// Type codes (fld_Type) the world gives its commodities.
namespace type_code {
inline constexpr std::int32_t kShanghaiShare = 1;
inline constexpr std::int32_t kShenzhenShare = 2;
inline constexpr std::int32_t kShanghaiIndex = 3;
inline constexpr std::int32_t kShenzhenIndex = 4;
inline constexpr std::int32_t kFund = 6;
inline constexpr std::int32_t kBond = 8;
inline constexpr std::int32_t kFinancialFuture = 10;
inline constexpr std::int32_t kBlockIndex = 11;
inline constexpr std::int32_t kCommodityFuture = 14;
}  // namespace type_code

struct Commodity {
    std::uint32_t id = 0;
    std::string code;
    std::string name;
    std::uint16_t market = 0;
    std::uint16_t exchange = 0;
    std::int32_t type = 0;
    Kind kind = Kind::AShare;
    int decimals = 2;
    std::uint32_t scale = 100;  // 10^decimals
    int lot = 100;              // shares or contracts per lot
    std::int32_t tick = 1;      // smallest price step, scaled
    double limitRate = 0;       // daily price limit as a fraction of the reference; 0 none
    std::int32_t basePrice = 0; // scaled price on the first day of the world
    std::int32_t moneySign = 0; // futures: currency sign (1 yuan); 0 otherwise
    std::uint32_t blockRow = 0; // block indices: row key of their block; 0 otherwise
    std::int64_t totalShares = 0;  // shares, funds, bonds: issued units
    std::int64_t floatShares = 0;
    int listDate = 0;              // shares, funds, bonds: YYYYMMDD listed, before the world's first day
};

enum class BlockCategory { Type, Industry, Region, Concept, Category };

// The block of every A share ("沪深A股"), which the status bar's market
// monitor watches by default (block id 0xFFFC00FC).
inline constexpr std::uint32_t kAllSharesBlockRow = 0xFC;

struct Block {
    std::uint32_t row = 0;     // fld_Blockid; the block id is 0xFFFC0000 + row
    std::string blockno;       // "13" for a category, "1301" for its blocks
    std::string name;
    BlockCategory category = BlockCategory::Industry;
    std::uint32_t indexId = 0; // the block's index commodity
    std::int32_t typeCode = 0; // type blocks: the commodity type they gather; 0 otherwise
    std::vector<std::uint32_t> members;  // ascending ids
};

struct Bar {
    std::uint64_t time = 0;  // the day at 00:00 (daily bars) or the minute's end
    std::int32_t open = 0, high = 0, low = 0, close = 0;
    std::int32_t lastClose = 0;  // reference price of the day (after ex-rights)
    std::int64_t volume = 0;
    double amount = 0;
    std::int64_t openInterest = 0;
};

// One time-share minute: the last price and the volume of that minute.
struct Minute {
    std::uint64_t time = 0;  // end of the minute
    std::int32_t price = 0;
    std::int64_t volume = 0;
    double amount = 0;
    std::int64_t openInterest = 0;
    std::int32_t average = 0;  // scaled average price of the day so far
};

struct Tick {
    std::uint64_t time = 0;
    std::int32_t price = 0;
    std::int64_t volume = 0;
    std::int32_t direction = 0;  // 1 buy, 2 sell
    std::int64_t openInterest = 0;
};

struct ExRights {
    std::uint32_t id = 0;
    int date = 0;              // YYYYMMDD, first day traded ex-rights
    double cashPerShare = 0;   // yuan
    double bonusPerShare = 0;  // "give"
    double transferPerShare = 0;  // "extend"
    double rightsPerShare = 0;    // "match"
    double rightsPrice = 0;       // yuan
};

struct Quote {
    std::uint32_t id = 0;
    std::uint64_t time = 0;  // the instant asked for, or the close of the day
    int tradingDay = 0;
    std::int32_t last = 0, lastClose = 0, open = 0, high = 0, low = 0;
    std::int32_t limitUp = 0, limitDown = 0;  // 0 when the commodity has no limit
    std::int64_t volume = 0;
    double amount = 0;
    std::int64_t openInterest = 0;
    std::int32_t buyPrice[5] = {}, sellPrice[5] = {};
    std::int64_t buyVolume[5] = {}, sellVolume[5] = {};
    std::int32_t dealCount = 0;
    bool trading = false;  // the instant lies inside a session
};

struct WorldConfig {
    std::uint64_t seed = 20141125;
    int shanghaiShares = 60;
    int shenzhenShares = 60;
    int funds = 10;
    int bonds = 10;
    int futureMonths = 2;  // contracts listed per futures product
    int firstDate = 20240102;
    int lastDate = 20261211;
    // Bytes of generated bars kept for the next request (daily and minute
    // bars each get half); 0 keeps none.
    std::size_t barCacheBytes = std::size_t{256} << 20;

    // The share codes the world lists from: asking for more shares than
    // these is an error, never a quietly smaller world.
    static constexpr int kShanghaiShareCodes = 4000;
    static constexpr int kShenzhenShareCodes = 2999;
    static constexpr int kShareCodes = kShanghaiShareCodes + kShenzhenShareCodes;
    // Why no world can be built from this configuration; empty when one can.
    std::string invalid() const;

    // A few hundred commodities and three years: fast enough for tests.
    static WorldConfig small();
    // A few thousand commodities and ten years: the demo.
    static WorldConfig full();
};

class World {
public:
    // Throws std::invalid_argument with config.invalid()'s text when that is not empty.
    explicit World(WorldConfig config = WorldConfig::small());

    const WorldConfig& config() const { return config_; }
    const std::vector<Exchange>& exchanges() const { return exchanges_; }
    const Exchange* exchange(std::uint16_t number) const;
    const std::vector<Commodity>& commodities() const { return commodities_; }
    const Commodity* commodity(std::uint32_t id) const;
    const Commodity* commodityByCode(std::uint16_t exchange, const std::string& code) const;
    const std::vector<Block>& blocks() const { return blocks_; }
    const Block* block(std::uint32_t row) const;
    const std::vector<ExRights>& exRights() const { return exRights_; }
    std::vector<ExRights> exRights(std::uint32_t id) const;

    // Weekdays from firstDate to lastDate (the world has no holidays).
    const std::vector<int>& tradingDays() const { return days_; }
    bool isTradingDay(int date) const;
    // The trading day after (or before) a date; 0 past the ends.
    int nextTradingDay(int date) const;
    int previousTradingDay(int date) const;

    // Daily bars of the trading days in [fromDate, toDate], oldest first.
    std::vector<Bar> dailyBars(std::uint32_t id, int fromDate, int toDate) const;
    std::optional<Bar> dailyBar(std::uint32_t id, int date) const;
    // The minutes of one trading day, in trading order; a night session
    // belongs to the next trading day and carries its calendar dates.
    std::vector<Minute> minutes(std::uint32_t id, int date) const;
    // Minute bars of one trading day (open/high/low/close per minute).
    std::vector<Bar> minuteBars(std::uint32_t id, int date) const;
    std::vector<Tick> ticks(std::uint32_t id, int date) const;
    // The ticks of the minutes ended by an instant, on the instant's trading
    // day: the trades the quote at that instant counts.
    std::vector<Tick> ticksAt(std::uint32_t id, std::uint64_t time) const;
    // The day's bar as traded up to an instant (from the quote then): none
    // before the day's first minute has ended or outside the world.
    std::optional<Bar> dayBarAt(std::uint32_t id, std::uint64_t time) const;
    // The quote at an instant (decimal timestamp): during a session the
    // state after the last finished minute; outside, the last close.
    Quote quoteAt(std::uint32_t id, std::uint64_t time) const;
    // The average daily volume of the five trading days before `date`
    // (fewer at the world's start); 0 when there is none.
    double fiveDayAverageVolume(std::uint32_t id, int date) const;
    // The volume ratio at an instant: the day's volume per trading minute
    // begun (the minute the instant lies in counts) against the five days'
    // average volume per trading minute. 0 outside the day's sessions'
    // reach (before the first minute) or without a five-day average.
    double volumeRatio(std::uint32_t id, std::uint64_t time) const;
    // The trading day an instant belongs to (evening night sessions belong
    // to the next trading day); 0 outside the world's range.
    int tradingDayOf(const Commodity& c, std::uint64_t time) const;

private:
    void buildExchanges();
    void buildCommodities();
    void buildBlocks();
    void buildExRights();
    int listingDate(std::uint32_t id) const;
    std::uint64_t hash(std::uint64_t a, std::uint64_t b, std::uint64_t c) const;
    double uniform(std::uint64_t a, std::uint64_t b, std::uint64_t c) const;
    double normal(std::uint64_t a, std::uint64_t b, std::uint64_t c) const;
    std::int32_t roundToTick(const Commodity& c, double price) const;
    // The price walk's state before a day: the previous close (unrounded
    // steps are never carried) and the open interest.
    struct WalkState {
        double close = 0;
        double interest = 0;
    };
    static constexpr std::size_t kCheckpointStride = 128;
    // Bars of the days firstIndex..lastIndex (indexes into tradingDays()).
    void walk(const Commodity& c, std::size_t lastIndex, std::vector<Bar>* out, std::size_t firstIndex) const;
    void runDays(const Commodity& c, std::size_t from, std::size_t lastIndex, WalkState& state, std::vector<Bar>* out,
                 std::size_t firstIndex) const;
    std::vector<std::uint64_t> minuteTimes(const Commodity& c, int date) const;
    // The walk state before day `stride * kCheckpointStride`, made on demand.
    WalkState checkpoint(const Commodity& c, std::size_t stride) const;
    // Daily bars of the days of one stride of kCheckpointStride days, kept.
    std::shared_ptr<const std::vector<Bar>> dailyStride(const Commodity& c, std::size_t stride) const;
    // The day's ticks as generated, unkept; and as kept.
    std::vector<Tick> makeTicks(std::uint32_t id, int date) const;
    std::shared_ptr<const std::vector<Tick>> keptTicks(std::uint32_t id, int date) const;
    // minuteBars worked out from the kept ticks, unkept.
    std::vector<Bar> makeMinuteBars(std::uint32_t id, int date) const;
    // The closing prices of a day's n minutes (n >= 3): from the open to the
    // close through the day's high and low, within them.
    std::vector<std::int32_t> minutePath(const Commodity& c, const Bar& day, std::size_t n, std::uint64_t d) const;
    std::shared_ptr<const std::vector<Bar>> keptMinuteBars(std::uint32_t id, int date) const;
    // The trades of a day done by each of its minutes' ends (one count for
    // each minute bar), kept: a quote counts its deals from them rather than
    // from the day's ticks, which a server's sweep over the whole market
    // each minute would otherwise make again for every commodity.
    std::shared_ptr<const std::vector<std::int32_t>> keptDealsByMinute(std::uint32_t id, int date) const;

    WorldConfig config_;
    std::vector<Exchange> exchanges_;
    std::vector<Commodity> commodities_;
    std::vector<Block> blocks_;
    std::vector<ExRights> exRights_;
    std::vector<int> days_;
    // Walk states every kCheckpointStride days per commodity, made on demand.
    mutable std::mutex checkpointLock_;
    mutable std::unordered_map<std::uint32_t, std::vector<WalkState>> checkpoints_;
    mutable LruSeriesCache<Bar> dailyCache_;
    mutable LruSeriesCache<Bar> minuteCache_;
    mutable LruSeriesCache<Tick> tickCache_;
    mutable LruSeriesCache<std::int32_t> dealCache_;
};

// Calendar helpers on YYYYMMDD dates.
int addDays(int date, int days);
int weekday(int date);  // 0 Sunday .. 6 Saturday
std::uint64_t makeTime(int date, int minuteOfDay, int second = 0);

}  // namespace testkit::world
