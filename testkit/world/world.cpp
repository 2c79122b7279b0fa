/*
 * Builds the fixed part of a synthetic market when a World is constructed, then answers lookups on
 * it. The constructor checks the configuration and lists the weekdays, then makes exchanges,
 * commodities, blocks and ex-rights events in that order: blocks gather their members from the
 * commodities, and events need both the shares and the trading days. Varied values come from a
 * hash of the seed and a key such as a commodity id, so no generator state passes between steps.
 * The lookups by id and by date search by halves, which relies on the order in which the build
 * steps leave their lists.
 */
#include "testkit/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "testkit/world/world_names.h"
#include "testkit/world/world_salts.h"

namespace testkit::world {

namespace {

// The added constant keeps zero from mapping to itself; the shifts and multiplications then spread
// each input bit over the whole word. Unsigned overflow wraps by definition, so results are the
// same on every platform.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Pads with leading zeros, so 1 becomes "000001". Callers that need fewer digits cut the front off
// with substr.
std::string sixDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

int dayNumber(int date) {  // days since 1970-01-01 (civil calendar)
    int y = date / 10000, m = date / 100 % 100, d = date % 100;
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before a month: 0, 31, 61 and so
    // on. For 19700101 the month is 10, which gives 306; the whole sum is then 4 * 146097 + 135080
    // - 719468 = 0.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of dayNumber, by the same March-based years and 400-year eras of 146097 days. Day 0
// gives back 19700101.
int dateOfDayNumber(int z) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // The corrections take out the leap days passed so far in the era; a plain division by 365
    // would slip into the next year near a year's end.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int y = yoe + era * 400;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
    return y * 10000 + m * 100 + d;
}

}  // namespace

// A session of 1260 to 150 reads "2100-0230"; the end is printed as a clock time, with no mark
// that it falls on the next day.
std::string Session::text() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d%02d-%02d%02d", beginMin / 60, beginMin % 60, endMin / 60,
                  endMin % 60);
    return buffer;
}

// Session::length() already allows for midnight, so the sessions {1260, 150}, {540, 615}, {630,
// 690} and {810, 900} add up to 330 + 75 + 60 + 90 = 555.
int Exchange::tradeMins() const {
    int total = 0;
    for (const Session& s : sessions) total += s.length();
    return total;
}

// Only the first session is looked at, so this holds as long as a night session is listed first.
// Night means a begin at 18:00 or later.
bool Exchange::hasNightSession() const {
    return !sessions.empty() && sessions.front().beginMin >= 18 * 60;
}

// Going through the day number carries over month ends and leap days: 20240228 plus 2 is 20240301.
// A negative count steps back.
int addDays(int date, int days) { return dateOfDayNumber(dayNumber(date) + days); }

int weekday(int date) {
    const int n = dayNumber(date);
    // The remainder is negative for days before 1970, and adding 7 brings it back into range: day
    // -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    return ((n % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
}

// For 20240102 and minute 570 the result is 20240102093000000. The date is widened before the
// multiplication because the product does not fit in 32 bits. The minute must lie below 1440,
// since nothing here carries over to the next date.
std::uint64_t makeTime(int date, int minuteOfDay, int second) {
    return (static_cast<std::uint64_t>(date) * 1000000ULL + static_cast<std::uint64_t>(minuteOfDay / 60) * 10000ULL +
            static_cast<std::uint64_t>(minuteOfDay % 60) * 100ULL + static_cast<std::uint64_t>(second)) *
           1000ULL;
}

// The small world is the struct's own defaults, so changing one changes this world, and full() too
// for the fields it does not set, such as the seed.
WorldConfig WorldConfig::small() { return WorldConfig{}; }

WorldConfig WorldConfig::full() {
    WorldConfig c;
    c.shanghaiShares = 1500;
    c.shenzhenShares = 1500;
    c.funds = 200;
    c.bonds = 150;
    c.futureMonths = 6;
    c.firstDate = 20160104;
    c.lastDate = 20261211;
    return c;
}

// Checks the share counts only and reports the first that is too large. Funds, bonds and future
// months are capped in the loops of buildCommodities instead.
std::string WorldConfig::invalid() const {
    auto tooMany = [](const char* exchange, int asked, int codes) {
        return std::string("the world lists at most ") + std::to_string(codes) + " " + exchange + " shares, " +
               std::to_string(asked) + " asked for";
    };
    if (shanghaiShares > kShanghaiShareCodes) return tooMany("Shanghai", shanghaiShares, kShanghaiShareCodes);
    if (shenzhenShares > kShenzhenShareCodes) return tooMany("Shenzhen", shenzhenShares, kShenzhenShareCodes);
    return {};
}

// The four caches share the byte budget without remainder or overlap: of 256 MiB, daily bars get
// 128 - 8 = 120, minute bars 64, ticks 64 and deal counts 8.
World::World(WorldConfig config)
    : config_(config), dailyCache_(config.barCacheBytes / 2 - config.barCacheBytes / 32),
      minuteCache_(config.barCacheBytes / 4),
      tickCache_(config.barCacheBytes / 4),
      dealCache_(config.barCacheBytes / 32) {
    if (const std::string why = config_.invalid(); !why.empty()) throw std::invalid_argument(why);
    // YYYYMMDD integers compare in calendar order, so days_ comes out ascending, as the binary
    // searches on it require.
    for (int d = config_.firstDate; d <= config_.lastDate; d = addDays(d, 1)) {
        const int w = weekday(d);
        if (w != 0 && w != 6) days_.push_back(d);
    }
    buildExchanges();
    buildCommodities();
    buildBlocks();
    buildExRights();
}

// Each key is mixed in after a full round, so the order of the arguments matters. The result
// depends on the seed and the keys alone, never on earlier calls, so adding a commodity leaves the
// draws of the others unchanged.
std::uint64_t World::hash(std::uint64_t a, std::uint64_t b, std::uint64_t c) const {
    return splitmix(splitmix(splitmix(config_.seed ^ a) ^ b) ^ c);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53: the result can be
// 0 but never 1.
double World::uniform(std::uint64_t a, std::uint64_t b, std::uint64_t c) const {
    return static_cast<double>(hash(a, b, c) >> 11) * (1.0 / 9007199254740992.0);
}

// The Box-Muller transform on two uniform draws. The floor on u1 avoids log(0) and bounds the
// result to about 7.4 either way; flipping bits of c gives the second draw a key of its own.
double World::normal(std::uint64_t a, std::uint64_t b, std::uint64_t c) const {
    const double u1 = std::max(uniform(a, b, c), 1e-12);
    const double u2 = uniform(a, b, c ^ 0x5555555555555555ULL);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// Price and tick are both in scaled units: with a tick of 5, 8003 becomes 8005. The result is at
// least one tick, so a price never reaches zero. The daily limit is not applied here.
std::int32_t World::roundToTick(const Commodity& c, double price) const {
    const double steps = std::round(price / c.tick);
    return std::max<std::int32_t>(c.tick, static_cast<std::int32_t>(steps) * c.tick);
}

void World::buildExchanges() {
    // Minutes of the day: 570 to 690 is 09:30 to 11:30, and 780 to 900 is 13:00 to 15:00.
    const Session stockAm{570, 690}, stockPm{780, 900};
    exchanges_ = {
        {1, "SH", "上海证券交易所", "上海", {stockAm, stockPm}},
        {2, "SZ", "深圳证券交易所", "深圳", {stockAm, stockPm}},
        {3, "CFFEX", "中国金融期货交易所", "中金所", {stockAm, stockPm}},
        {4, "SHFE", "上海期货交易所", "上期所", {{1260, 150}, {540, 615}, {630, 690}, {810, 900}}},
        {5, "DCE", "大连商品交易所", "大商所", {{1260, 1380}, {540, 615}, {630, 690}, {810, 900}}},
        {6, "BK", "板块指数", "板块", {stockAm, stockPm}},
    };
}

// An id is the exchange number times 1000000 plus a number within the exchange. The code ranges
// below are kept apart for each exchange, since a repeated id would make commodity() find only one
// of the two.
void World::buildCommodities() {
    // The caller must set decimals and totalShares first. Indices and futures have no issued
    // units, so their listDate stays 0.
    auto add = [&](Commodity c) {
        c.scale = 1;
        for (int i = 0; i < c.decimals; ++i) c.scale *= 10;
        if (c.totalShares > 0) c.listDate = listingDate(c.id);
        commodities_.push_back(std::move(c));
    };
    // Names are unique by construction: a share's industry word ends its
    // name, and within an industry each exchange takes every other pair of
    // syllables in listing order. Each exchange counts on its own, so a
    // share listed later in Shanghai leaves every Shenzhen name as it was.
    std::map<std::pair<std::uint16_t, int>, std::size_t> namedInIndustry;
    auto share = [&](std::uint16_t exchange, int code, std::int32_t type) {
        Commodity c;
        c.exchange = c.market = exchange;
        c.code = sixDigits(code);
        c.id = exchange * 1000000u + static_cast<std::uint32_t>(code);
        c.type = type;
        c.kind = Kind::AShare;
        c.decimals = 2;
        c.lot = 100;
        c.tick = 1;
        const bool growth = code >= 300000 && code < 301000;
        c.limitRate = growth ? 0.20 : 0.10;
        // buildBlocks repeats this draw to fill the industry blocks. Both must use the same key
        // and modulus, or a share's name would point to another industry than its block.
        const int industry = static_cast<int>(hash(c.id, kIndustry, 0) % kIndustryCount);
        // A new key starts at 0. The third Shanghai share of an industry has k = 2 and takes name
        // 4; the third Shenzhen share takes name 5.
        const std::size_t k = namedInIndustry[{exchange, industry}]++;
        c.name = shareName(2 * k + (exchange == 1 ? 0 : 1), industry);
        // From 5 yuan up: with the walk's pull back to it, no share ends
        // up a penny stock.
        c.basePrice = static_cast<std::int32_t>(500 + hash(c.id, kPrice, 0) % 4500);
        c.totalShares = static_cast<std::int64_t>(1 + hash(c.id, kShares, 0) % 200) * 50000000LL;
        c.floatShares = c.totalShares / 10 * 7;
        add(c);
    };
    // Exchange indices.
    struct IndexDef { std::uint16_t exchange; int code; const char* name; std::int32_t base; };
    const IndexDef indices[] = {
        {1, 1, "上证指数", 296000}, {1, 16, "上证50", 245000}, {1, 300, "沪深300", 352000},
        {1, 905, "中证500", 531000}, {2, 399001, "深证成指", 945000}, {2, 399006, "创业板指", 185000},
    };
    for (const IndexDef& d : indices) {
        Commodity c;
        c.exchange = c.market = d.exchange;
        c.code = sixDigits(d.code);
        c.id = d.exchange * 1000000u + static_cast<std::uint32_t>(d.code);
        c.type = d.exchange == 1 ? type_code::kShanghaiIndex : type_code::kShenzhenIndex;
        c.kind = Kind::Index;
        c.decimals = 2;
        c.lot = 100;
        c.name = d.name;
        c.basePrice = d.base;
        add(c);
    }
    // 37 has no common factor with 4000, so the codes 600000, 600037, 600074 and so on do not
    // repeat within the count invalid() allows. A larger count only adds codes after the earlier
    // ones.
    for (int i = 0; i < config_.shanghaiShares; ++i)
        share(1, 600000 + (i * 37) % WorldConfig::kShanghaiShareCodes, type_code::kShanghaiShare);
    for (int i = 0; i < config_.shenzhenShares; ++i) {
        // Every fourth share takes a 300xxx code, which share() gives the 20% limit: i = 3 gives
        // 300000 and i = 7 gives 300007. The others run 1, 14, 27, then 53 for i = 4. Neither run
        // repeats for up to 2999 shares.
        const int code = i % 4 == 3 ? 300000 + (i / 4 * 7) % 1000 : 1 + (i * 13) % WorldConfig::kShenzhenShareCodes;
        share(2, code, type_code::kShenzhenShare);
    }
    // The cap ends the fund codes at 518990, clear of the share codes from 600000.
    for (int i = 0; i < config_.funds && i < 900; ++i) {
        Commodity c;
        c.exchange = c.market = 1;
        const int code = 510000 + i * 10;
        c.code = sixDigits(code);
        c.id = 1000000u + static_cast<std::uint32_t>(code);
        c.type = type_code::kFund;
        c.kind = Kind::Fund;
        c.decimals = 3;
        c.lot = 100;
        c.tick = 1;
        c.limitRate = 0.10;
        c.name = fundName(static_cast<std::size_t>(i));
        c.basePrice = static_cast<std::int32_t>(800 + hash(c.id, kPrice, 0) % 3200);
        c.totalShares = 2000000000LL;
        c.floatShares = c.totalShares;
        add(c);
    }
    // Bond codes run from 019500 to 019899. With three decimals the base price lies between 98.000
    // and 102.999, and limitRate stays 0, meaning no daily limit.
    for (int i = 0; i < config_.bonds && i < 400; ++i) {
        Commodity c;
        c.exchange = c.market = 1;
        const int code = 19500 + i;
        c.code = sixDigits(code);
        c.id = 1000000u + static_cast<std::uint32_t>(code);
        c.type = type_code::kBond;
        c.kind = Kind::Bond;
        c.decimals = 3;
        c.lot = 10;
        c.tick = 1;
        c.name = bondName(static_cast<std::size_t>(i));
        c.basePrice = static_cast<std::int32_t>(98000 + hash(c.id, kPrice, 0) % 5000);
        c.totalShares = 100000000LL;
        c.floatShares = c.totalShares;
        add(c);
    }
    // Futures: products per exchange, contracts of the months after the last date.
    struct Product { std::uint16_t exchange; const char* code; const char* name; int decimals; std::int32_t tick;
                     std::int32_t base; double limit; std::int32_t type; };
    // Tick and base are scaled by each product's decimals: IF starts at 3520.0 and moves in steps
    // of 0.2. The position in this table enters the contract ids, so reordering the rows changes
    // them.
    const Product products[] = {
        {3, "IF", "沪深300股指", 1, 2, 35200, 0.10, type_code::kFinancialFuture},
        {3, "IC", "中证500股指", 1, 2, 53100, 0.10, type_code::kFinancialFuture},
        {4, "cu", "沪铜", 0, 10, 68000, 0.06, type_code::kCommodityFuture},
        {4, "au", "沪金", 2, 2, 45000, 0.06, type_code::kCommodityFuture},
        {4, "rb", "螺纹钢", 0, 1, 3600, 0.06, type_code::kCommodityFuture},
        {5, "m", "豆粕", 0, 1, 3100, 0.05, type_code::kCommodityFuture},
        {5, "i", "铁矿石", 1, 5, 8000, 0.08, type_code::kCommodityFuture},
    };
    int year = config_.lastDate / 10000 % 100, month = config_.lastDate / 100 % 100;
    for (std::size_t p = 0; p < std::size(products); ++p) {
        const Product& d = products[p];
        int y = year, m = month;
        // Each product owns a hundred ids, and the cap of 99 keeps a long run of months out of the
        // next product's range.
        for (int k = 0; k < config_.futureMonths && k < 99; ++k) {
            // The month advances before use, so a last date in December 2026 makes 2701 the first
            // contract.
            if (++m > 12) { m = 1; ++y; }
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "%02d%02d", y % 100, m);
            Commodity c;
            c.exchange = c.market = d.exchange;
            c.code = std::string(d.code) + suffix;
            c.name = std::string(d.name) + suffix;
            // The second product's first contract is 3000101. The id follows the position in the
            // run, not the month, so moving lastDate gives the same id to another month.
            c.id = d.exchange * 1000000u + static_cast<std::uint32_t>(p * 100 + static_cast<std::size_t>(k) + 1);
            c.type = d.type;
            c.kind = Kind::Future;
            c.decimals = d.decimals;
            c.lot = 1;
            c.tick = d.tick;
            c.limitRate = d.limit;
            c.moneySign = 1;
            c.basePrice = d.base;
            add(c);
        }
    }
}

int World::listingDate(std::uint32_t id) const {
    // A weekday of one of the twenty years before the world begins: listed
    // goods trade from the world's first day on.
    const int year = config_.firstDate / 10000 - 1 - static_cast<int>(hash(id, kListing, 0) % 20);
    // Adding 101 makes January 1 of the year. A weekend is left by stepping back, since stepping
    // forward from the end of December could reach the world's first year; 20230101, a Sunday,
    // becomes 20221230.
    int date = addDays(year * 10000 + 101, static_cast<int>(hash(id, kListing, 1) % 365));
    while (weekday(date) == 0 || weekday(date) == 6) date = addDays(date, -1);
    return date;
}

// Works in two layers: blocks of securities first, then the categories, whose members are the
// index commodities of those blocks. The new index commodities are held aside and join
// commodities_ at the end.
void World::buildBlocks() {
    std::vector<Commodity> indexCommodities;
    auto blockIndex = [&](Block& b, std::int32_t base) {
        Commodity c;
        c.exchange = c.market = 6;
        // Row 100 gives the code "880100" and the id 6000100. These commodities do not pass
        // through add() in buildCommodities, so their scale is set by hand.
        c.code = "88" + sixDigits(static_cast<int>(b.row)).substr(2);
        c.id = 6000000u + b.row;
        c.type = type_code::kBlockIndex;
        c.kind = Kind::BlockIndex;
        c.decimals = 2;
        c.scale = 100;
        c.lot = 100;
        c.name = b.name + "指数";
        c.basePrice = base;
        c.blockRow = b.row;
        b.indexId = c.id;
        indexCommodities.push_back(c);
    };
    // Categories first: their members are the index commodities of their blocks.
    auto makeBlock = [](std::uint32_t row, std::string blockno, std::string name, BlockCategory category) {
        Block b;
        b.row = row;
        b.blockno = std::move(blockno);
        b.name = std::move(name);
        b.category = category;
        return b;
    };
    // The two-digit blockno is the prefix of the blocks below it, and the loop that fills the
    // categories matches on it.
    Block typeCat = makeBlock(5, "10", "分类板块", BlockCategory::Category);
    Block industryCat = makeBlock(1, "13", "行业板块", BlockCategory::Category);
    Block regionCat = makeBlock(2, "14", "地区板块", BlockCategory::Category);
    Block conceptCat = makeBlock(3, "15", "概念板块", BlockCategory::Category);

    struct TypeDef { const char* name; std::int32_t type; };
    const TypeDef types[] = {{"上证A股", type_code::kShanghaiShare}, {"深证A股", type_code::kShenzhenShare},
                             {"基金", type_code::kFund}, {"债券", type_code::kBond},
                             {"指数", type_code::kShanghaiIndex}};
    std::vector<Block> subs;
    for (std::size_t i = 0; i < std::size(types); ++i) {
        // Keeping the last two digits gives "1001" for the first type. Two digits can number at
        // most 99 blocks in a category.
        Block b = makeBlock(static_cast<std::uint32_t>(10 + i), "10" + sixDigits(static_cast<int>(i + 1)).substr(4),
                types[i].name, BlockCategory::Type);
        b.typeCode = types[i].type;
        for (const Commodity& c : commodities_) {
            const bool isIndex = c.kind == Kind::Index;
            // Shenzhen indices have a type code of their own, so the index block also accepts
            // anything of Kind::Index.
            if (c.type == b.typeCode || (b.typeCode == type_code::kShanghaiIndex && isIndex)) b.members.push_back(c.id);
        }
        subs.push_back(std::move(b));
    }
    {
        Block all = makeBlock(kAllSharesBlockRow, "1006", "沪深A股", BlockCategory::Type);
        for (const Commodity& c : commodities_)
            if (c.kind == Kind::AShare) all.members.push_back(c.id);
        subs.push_back(std::move(all));
    }
    for (int j = 0; j < kIndustryCount; ++j) {
        Block b = makeBlock(static_cast<std::uint32_t>(100 + j), "13" + sixDigits(j + 1).substr(4), industryName(j), BlockCategory::Industry);
        for (const Commodity& c : commodities_)
            if (c.kind == Kind::AShare && static_cast<int>(hash(c.id, kIndustry, 0) % kIndustryCount) == j)
                b.members.push_back(c.id);
        subs.push_back(std::move(b));
    }
    for (int j = 0; j < kRegionCount; ++j) {
        // Region rows start at 200, and row 252 belongs to the block of all A shares, so a 53rd
        // region (j = 52) would collide with it.
        Block b = makeBlock(static_cast<std::uint32_t>(200 + j), "14" + sixDigits(j + 1).substr(4), regionName(j), BlockCategory::Region);
        for (const Commodity& c : commodities_)
            if (c.kind == Kind::AShare && static_cast<int>(hash(c.id, kRegion, 0) % kRegionCount) == j)
                b.members.push_back(c.id);
        subs.push_back(std::move(b));
    }
    for (int j = 0; j < kConceptCount; ++j) {
        Block b = makeBlock(static_cast<std::uint32_t>(300 + j), "15" + sixDigits(j + 1).substr(4), conceptName(j), BlockCategory::Concept);
        // Each concept is drawn separately with a 12% chance, so a share may be in several
        // concepts or in none, while it has exactly one industry and one region.
        for (const Commodity& c : commodities_)
            if (c.kind == Kind::AShare && uniform(c.id, kConcept, static_cast<std::uint64_t>(j)) < 0.12)
                b.members.push_back(c.id);
        subs.push_back(std::move(b));
    }
    // This must come before the categories are filled, because they copy the indexId set here. The
    // base of 100000 is 1000.00 points.
    for (Block& b : subs) blockIndex(b, 100000);
    for (Block* cat : {&typeCat, &industryCat, &regionCat, &conceptCat}) {
        blockIndex(*cat, 100000);
        for (const Block& b : subs)
            if (b.blockno.compare(0, 2, cat->blockno) == 0) cat->members.push_back(b.indexId);
    }
    blocks_ = {industryCat, regionCat, conceptCat, typeCat};
    for (Block& b : subs) blocks_.push_back(std::move(b));
    for (Block& b : blocks_) std::sort(b.members.begin(), b.members.end());
    std::sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) { return a.row < b.row; });
    for (Commodity& c : indexCommodities) commodities_.push_back(std::move(c));
    // commodity() depends on this order. It must follow the appending of the block indices, and
    // nothing may be added to the list afterwards without sorting again.
    std::sort(commodities_.begin(), commodities_.end(),
              [](const Commodity& a, const Commodity& b) { return a.id < b.id; });
}

void World::buildExRights() {
    const int firstYear = config_.firstDate / 10000, lastYear = config_.lastDate / 10000;
    for (const Commodity& c : commodities_) {
        if (c.kind != Kind::AShare) continue;
        for (int y = firstYear; y <= lastYear; ++y) {
            if (uniform(c.id, kDividend, static_cast<std::uint64_t>(y)) > 0.6) continue;
            // June 1 plus 0 to 44 days, so June 1 to July 15 before any move off a weekend.
            int date = addDays(y * 10000 + 601, static_cast<int>(hash(c.id, kDividend, y + 1) % 45));
            while (date <= config_.lastDate && !isTradingDay(date)) date = addDays(date, 1);
            // A date before the world begins has been carried forward by the loop above to the
            // first trading day, so the last test drops it, along with an event that falls there
            // by itself. With no trading days at all, the date has passed lastDate and front() is
            // not reached.
            if (date < config_.firstDate || date > config_.lastDate || date == days_.front()) continue;
            ExRights e;
            e.id = c.id;
            e.date = date;
            // Cash runs from 0.05 to 0.40 yuan in steps of 0.05.
            e.cashPerShare = 0.05 + 0.05 * static_cast<double>(hash(c.id, kDividend, y + 2) % 8);
            // One draw decides both cases, so an event never has a bonus and a transfer together:
            // 12% get the bonus, 8% the transfer, and the rest pay cash only.
            const double u = uniform(c.id, kDividend, static_cast<std::uint64_t>(y + 3));
            if (u < 0.12) e.bonusPerShare = 0.3;
            else if (u < 0.2) e.transferPerShare = 0.5;
            exRights_.push_back(e);
        }
    }
    std::sort(exRights_.begin(), exRights_.end(),
              [](const ExRights& a, const ExRights& b) { return a.id != b.id ? a.id < b.id : a.date < b.date; });
}

const Exchange* World::exchange(std::uint16_t number) const {
    for (const Exchange& e : exchanges_)
        if (e.number == number) return &e;
    return nullptr;
}

const Commodity* World::commodity(std::uint32_t id) const {
    auto it = std::lower_bound(commodities_.begin(), commodities_.end(), id,
                               [](const Commodity& c, std::uint32_t v) { return c.id < v; });
    // lower_bound stops at the next larger id when the one asked for is absent, hence the equality
    // test; unknown ids give nullptr.
    return it != commodities_.end() && it->id == id ? &*it : nullptr;
}

// The exchange is needed because codes repeat: "000001" is an index in Shanghai and a share in
// Shenzhen. The list is ordered by id, not code, so this scans it.
const Commodity* World::commodityByCode(std::uint16_t exchange, const std::string& code) const {
    for (const Commodity& c : commodities_)
        if (c.exchange == exchange && c.code == code) return &c;
    return nullptr;
}

// Takes the row, such as 0xFC, not the full block id; an unknown row gives nullptr.
const Block* World::block(std::uint32_t row) const {
    for (const Block& b : blocks_)
        if (b.row == row) return &b;
    return nullptr;
}

std::vector<ExRights> World::exRights(std::uint32_t id) const {
    std::vector<ExRights> out;
    // The list is sorted by id and then date, so the search lands on the commodity's earliest
    // event and the copies come out oldest first. No events gives an empty list.
    auto it = std::lower_bound(exRights_.begin(), exRights_.end(), id,
                               [](const ExRights& e, std::uint32_t v) { return e.id < v; });
    for (; it != exRights_.end() && it->id == id; ++it) out.push_back(*it);
    return out;
}

bool World::isTradingDay(int date) const { return std::binary_search(days_.begin(), days_.end(), date); }

// Strictly after the date, which need not be a trading day itself: both 20240105 and Saturday
// 20240106 give 20240108.
int World::nextTradingDay(int date) const {
    auto it = std::upper_bound(days_.begin(), days_.end(), date);
    return it == days_.end() ? 0 : *it;
}

// Strictly before the date: 20240108 gives 20240105, and a date past the end gives the last
// trading day.
int World::previousTradingDay(int date) const {
    auto it = std::lower_bound(days_.begin(), days_.end(), date);
    return it == days_.begin() ? 0 : *(it - 1);
}

}  // namespace testkit::world
