// The demo market agrees with itself as real data does: the time-share walks
// to the day's high and low, the fund flows split the day's turnover, the
// reports come after their quarters, and goods were listed on all sorts of
// days.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "testkit/httpd/finance_routes.h"
#include "testkit/httpd/fundflow_routes.h"
#include "testkit/world/world.h"

namespace testkit::world {
namespace {

const World& sharedWorld() {
    static const World world(WorldConfig::small());
    return world;
}

const Commodity& firstOfKind(const World& w, Kind kind, std::int32_t type = 0) {
    for (const Commodity& c : w.commodities())
        if (c.kind == kind && (type == 0 || c.type == type)) return c;
    throw std::runtime_error("no such commodity");
}

// Every minute's close lies within the day's range, the path starts at the
// open, ends at the close, touches the high and the low, and no minute moves
// by more than a quarter of the day's range (two ticks of rounding aside).
TEST(WorldConsistency, MinutePathWalksToTheDaysHighAndLow) {
    const World& w = sharedWorld();
    struct Case {
        const char* what;
        const Commodity& goods;
    } cases[] = {
        {"share", *w.commodityByCode(1, "600000")},
        {"growth share", firstOfKind(w, Kind::AShare, type_code::kShenzhenShare)},
        {"index", firstOfKind(w, Kind::Index)},
        {"fund", firstOfKind(w, Kind::Fund)},
        {"bond", firstOfKind(w, Kind::Bond)},
        {"night future", *w.commodityByCode(4, "cu2701")},
        {"block index", firstOfKind(w, Kind::BlockIndex)},
    };
    const std::vector<int>& days = w.tradingDays();
    for (const Case& c : cases) {
        for (std::size_t k = 1; k < days.size(); k += 37) {
            SCOPED_TRACE(std::string(c.what) + " " + c.goods.code + " " + std::to_string(days[k]));
            const auto day = w.dailyBar(c.goods.id, days[k]);
            ASSERT_TRUE(day);
            const std::vector<Bar> bars = w.minuteBars(c.goods.id, days[k]);
            ASSERT_GE(bars.size(), 3u);
            const std::int32_t range = day->high - day->low;
            const std::int32_t bound = range / 4 + 2 * c.goods.tick;
            std::int32_t previous = day->open, high = day->open, low = day->open, largest = 0;
            for (const Bar& b : bars) {
                // A minute's first trade lies on its way from the last close.
                if (b.volume > 0) {
                    EXPECT_GE(b.open, std::min(previous, b.close));
                    EXPECT_LE(b.open, std::max(previous, b.close));
                }
                ASSERT_GE(b.close, day->low);
                ASSERT_LE(b.close, day->high);
                largest = std::max(largest, std::abs(b.close - previous));
                high = std::max(high, b.close);
                low = std::min(low, b.close);
                previous = b.close;
            }
            EXPECT_LE(largest, bound) << "range " << range;
            EXPECT_EQ(bars.back().close, day->close);
            EXPECT_EQ(high, day->high);
            EXPECT_EQ(low, day->low);
        }
    }
}

TEST(WorldConsistency, ListingDatesAreWeekdaysSpreadOverTheYearBeforeTheWorld) {
    const World& w = sharedWorld();
    std::set<int> months, daysOfMonth;
    for (const Commodity& c : w.commodities()) {
        if (c.totalShares == 0) {
            EXPECT_EQ(c.listDate, 0) << c.code;
            continue;
        }
        SCOPED_TRACE(c.code);
        EXPECT_LT(c.listDate, w.config().firstDate);
        EXPECT_GT(c.listDate, 19900000);
        EXPECT_NE(weekday(c.listDate), 0);
        EXPECT_NE(weekday(c.listDate), 6);
        months.insert(c.listDate / 100 % 100);
        daysOfMonth.insert(c.listDate % 100);
    }
    EXPECT_EQ(months.size(), 12u);
    EXPECT_GT(daysOfMonth.size(), 20u);
}

// A day's flows add up to its turnover; the minutes' flows add up to the
// day's, and each minute's to its own turnover within a yuan per flow.
TEST(WorldConsistency, FundFlowsSplitTheDaysTurnover) {
    const World& w = sharedWorld();
    for (const Commodity* goods : {w.commodityByCode(1, "600000"), &firstOfKind(w, Kind::AShare, type_code::kShenzhenShare)}) {
        for (int date : {w.tradingDays()[3], w.tradingDays()[400], w.tradingDays().back()}) {
            SCOPED_TRACE(goods->code + " " + std::to_string(date));
            const auto bar = w.dailyBar(goods->id, date);
            ASSERT_TRUE(bar);
            const FundFlowFigures day = FundFlowRoutes::dayFigures(goods->code, date, bar->amount);
            const auto all = [](const FundFlowFigures& f) {
                return f.super_in + f.big_in + f.small_in + f.tiny_in + f.super_out + f.big_out + f.small_out +
                       f.tiny_out + f.other;
            };
            EXPECT_EQ(all(day), std::llround(bar->amount));
            EXPECT_LT(std::llabs(day.netInflow()), std::llround(bar->amount) / 2);
            std::vector<FundFlowMinute> minutes;
            for (const Minute& m : w.minutes(goods->id, date)) minutes.push_back({0, m.amount});
            const std::vector<FundFlowFigures> perMinute =
                FundFlowRoutes::minuteFigures(goods->code, date, bar->amount, minutes);
            ASSERT_EQ(perMinute.size(), minutes.size());
            FundFlowFigures sum;
            for (std::size_t m = 0; m < perMinute.size(); ++m) {
                const FundFlowFigures& f = perMinute[m];
                EXPECT_NEAR(static_cast<double>(all(f)), minutes[m].amount, 10.0) << m;
                for (std::int64_t v : {f.super_in, f.big_in, f.small_in, f.tiny_in, f.super_out, f.big_out,
                                       f.small_out, f.tiny_out, f.other})
                    EXPECT_GE(v, 0) << m;
                sum.super_in += f.super_in, sum.big_in += f.big_in, sum.small_in += f.small_in;
                sum.tiny_in += f.tiny_in, sum.super_out += f.super_out, sum.big_out += f.big_out;
                sum.small_out += f.small_out, sum.tiny_out += f.tiny_out, sum.other += f.other;
            }
            EXPECT_EQ(sum.super_in, day.super_in);
            EXPECT_EQ(sum.big_in, day.big_in);
            EXPECT_EQ(sum.small_in, day.small_in);
            EXPECT_EQ(sum.tiny_in, day.tiny_in);
            EXPECT_EQ(sum.super_out, day.super_out);
            EXPECT_EQ(sum.big_out, day.big_out);
            EXPECT_EQ(sum.small_out, day.small_out);
            EXPECT_EQ(sum.tiny_out, day.tiny_out);
            EXPECT_EQ(sum.other, day.other);
        }
    }
}

// Every report's quarter ended before the world's last day and its report
// was due by then; the newest quarter whose report is due is there.
TEST(WorldConsistency, ReportsComeAfterTheirQuartersEnd) {
    struct Case {
        int lastDate;
        const char* newest;  // the newest single-quarter report
    } cases[] = {
        {20261211, "2026三季度"},
        {20261030, "2026二季度"},  // the third quarter's reports are due by the end of October
        {20260429, "2025三季度"},  // neither the year's nor the first quarter's due yet
        {20260430, "2026一季度"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastDate);
        WorldConfig config = WorldConfig::small();
        config.lastDate = c.lastDate;
        config.shanghaiShares = config.shenzhenShares = 1;
        const World w(config);
        FinanceServiceConfig finance;
        finance.trading_days = [&w](const std::string&) { return w.tradingDays(); };
        const FinanceServiceRoutes routes(finance);
        for (const std::string& xml : {routes.finance("600000"), routes.holders("600000")}) {
            const std::regex season("<date>(\\d{4})-(\\d{2})-(\\d{2})</date><report_date>([^<]*)</report_date>");
            std::string newest;
            int count = 0;
            for (auto it = std::sregex_iterator(xml.begin(), xml.end(), season); it != std::sregex_iterator(); ++it) {
                const int date = std::stoi((*it)[1]) * 10000 + std::stoi((*it)[2]) * 100 + std::stoi((*it)[3]);
                EXPECT_LT(date, w.tradingDays().back()) << (*it)[4];
                EXPECT_TRUE(date % 10000 == 331 || date % 10000 == 630 || date % 10000 == 930 || date % 10000 == 1231)
                    << date;
                if ((*it)[4].str().find("季度") != std::string::npos) newest = (*it)[4];
                ++count;
            }
            EXPECT_GT(count, 0);
            if (xml.find("<eps>") != std::string::npos) {
                EXPECT_EQ(newest, c.newest);
            }
        }
    }
}

// Every finance figure comes from one set of quarters: a cumulative report
// is the sum of its year's single quarters, each EPS is the profit per
// issued share, and the board's EPS is the newest report's.
TEST(WorldConsistency, FinanceReportsAddUpFromTheirQuarters) {
    const World& w = sharedWorld();
    FinanceServiceConfig finance;
    finance.trading_days = [&w](const std::string&) { return w.tradingDays(); };
    finance.total_shares = [&w](const std::string& code) { return w.commodityByCode(1, code)->totalShares; };
    const FinanceServiceRoutes routes(finance);
    for (const char* code : {"600000", "600333", "601628"}) {
        SCOPED_TRACE(code);
        const Commodity* goods = w.commodityByCode(1, code);
        ASSERT_NE(goods, nullptr);
        const double shares = static_cast<double>(goods->totalShares);
        const std::string xml = routes.finance(code);
        const std::regex season("<report_date>(\\d{4})([^<]*)</report_date><eps>([^<]*)</eps><revenue>([^<]*)</revenue>"
                                "<profit>([^<]*)</profit><cash_flow>([^<]*)</cash_flow>");
        struct Sums {
            double eps = 0, revenue = 0, profit = 0, cash = 0;
            int quarters = 0;
        };
        std::map<std::string, Sums> years;
        double newest = 0;
        int cumulative = 0;
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), season); it != std::sregex_iterator(); ++it) {
            const std::string year = (*it)[1], label = (*it)[2];
            const double eps = std::stod((*it)[3]), revenue = std::stod((*it)[4]), profit = std::stod((*it)[5]),
                         cash = std::stod((*it)[6]);
            SCOPED_TRACE(year + label);
            EXPECT_NEAR(eps, profit / shares, 0.00005);
            Sums& sums = years[year];
            if (label.find("季度") != std::string::npos) {
                sums.eps += eps, sums.revenue += revenue, sums.profit += profit, sums.cash += cash;
                ++sums.quarters;
                if (sums.quarters == 1) newest = eps;
                continue;
            }
            ++cumulative;
            newest = eps;
            EXPECT_NEAR(revenue, sums.revenue, 0.01);
            EXPECT_NEAR(profit, sums.profit, 0.01);
            EXPECT_NEAR(eps, sums.eps, 0.00005 * sums.quarters + 0.00005);
            EXPECT_NEAR(cash, sums.cash, 0.00005 * sums.quarters);
        }
        EXPECT_GT(cumulative, 3);
        EXPECT_NEAR(newestReportEps(code, goods->totalShares, w.tradingDays()), newest, 1e-9);
    }
}

}  // namespace
}  // namespace testkit::world

namespace testkit::world {

// A world asked for more shares than it has codes for says so, naming the
// exchange and both counts, rather than listing fewer; the most it lists
// is accepted.
TEST(WorldConsistency, MoreSharesThanCodesIsAnError) {
    struct Case {
        int shanghai, shenzhen;
        const char* says;  // empty: accepted
    };
    const Case cases[] = {
        {WorldConfig::kShanghaiShareCodes, WorldConfig::kShenzhenShareCodes, ""},
        {WorldConfig::kShanghaiShareCodes + 1, 1, "at most 4000 Shanghai shares, 4001 asked for"},
        {1, 10000, "at most 2999 Shenzhen shares, 10000 asked for"},
    };
    for (const Case& c : cases) {
        WorldConfig config = WorldConfig::small();
        config.shanghaiShares = c.shanghai;
        config.shenzhenShares = c.shenzhen;
        EXPECT_NE(config.invalid().find(c.says), std::string::npos) << config.invalid();
        EXPECT_EQ(config.invalid().empty(), *c.says == '\0') << config.invalid();
        if (*c.says) {
            try {
                const World w(config);
                ADD_FAILURE() << "built a world of " << w.commodities().size() << " commodities";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(e.what(), config.invalid());
            }
        }
    }
    WorldConfig most = WorldConfig::small();
    most.shanghaiShares = WorldConfig::kShanghaiShareCodes;
    most.shenzhenShares = WorldConfig::kShenzhenShareCodes;
    most.firstDate = most.lastDate - 100;
    const World w(most);
    std::set<std::uint32_t> shares;
    for (const Commodity& c : w.commodities())
        if (c.kind == Kind::AShare) shares.insert(c.id);
    EXPECT_EQ(shares.size(), static_cast<size_t>(WorldConfig::kShareCodes)) << "every code once";
}

}  // namespace testkit::world
