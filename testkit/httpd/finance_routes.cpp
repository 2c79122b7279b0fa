/*
 * Serves generated XML documents about a stock: its holders, its quarterly finances and its
 * analyst ratings. A request passes through answer, which takes the code from the path, applies
 * the fault set for that document and calls the matching builder. The builders draw their figures
 * from hashes of code and date, while the configured trading days decide which quarters and days
 * appear. Copies of the object share one State, so a fault set on the original also reaches the
 * handlers already registered.
 */
#include "finance_routes.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "text/text.h"

namespace testkit {

// Shared by the copies of FinanceServiceRoutes that the route handlers hold. The configuration is
// filled in by the constructor and read without the lock afterwards; the mutex guards the faults,
// which may change while requests run.
struct FinanceServiceRoutes::State {
    FinanceServiceConfig config;
    mutable std::mutex mutex;
    // Indexed by the numeric value of FinanceDocument, so a further kind of document needs a
    // further slot here.
    std::array<FinanceFault, 3> faults{FinanceFault::None, FinanceFault::None, FinanceFault::None};
};

namespace {

// FNV-1a of the code and a number: the same figures on every run.
std::uint32_t financeHash(const std::string& code, std::uint32_t salt) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : code) h = (h ^ c) * 16777619u;
    // Feeds the salt in byte by byte, lowest first, so the result does not depend on the machine's
    // byte order.
    for (int i = 0; i < 4; ++i) h = (h ^ ((salt >> (8 * i)) & 0xFF)) * 16777619u;
    // Mixed once more so that neighbouring days spread evenly.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

// Gives 0 to 0.9999 in steps of 0.0001 and never reaches 1; the ranges built on it below exclude
// their upper end.
double financeUnit(const std::string& code, std::uint32_t salt) { return (financeHash(code, salt) % 10000) / 10000.0; }

// 20240331 becomes 2024-03-31.
std::string financeDate(int yyyymmdd) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    return text;
}

std::string financeNumber(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The quarter ends (YYYYMMDD) from the first trading day's quarter whose
// reports are out by the last trading day. A report comes after its
// quarter's end, by the deadline of its kind: the first and third quarters'
// a month on, the half year's two months on, the year's by the end of April.
std::vector<int> quarterEnds(const std::vector<int>& days) {
    // Filled in ascending order, which newestReportEps relies on when it takes the last entry as
    // the newest. The days must ascend too, since front and back stand for the first and last
    // trading day.
    std::vector<int> ends;
    if (days.empty()) return ends;
    static const int kEnds[4] = {331, 630, 930, 1231};
    // Adding 10430 carries into the year: 2023 * 10000 + 10430 is 20240430.
    static const int kDeadlines[4] = {430, 831, 1031, 10430};  // 10430: April of the next year
    for (int year = days.front() / 10000; year <= days.back() / 10000; ++year)
        for (int q = 0; q < 4; ++q) {
            const int end = year * 10000 + kEnds[q];
            const int published = year * 10000 + kDeadlines[q];
            // With trading days from 20230215 to 20240315, the ends 20230331, 20230630 and
            // 20230930 qualify; 20231231 does not, as its deadline 20240430 is still to come.
            if (end >= days.front() && published <= days.back()) ends.push_back(end);
        }
    return ends;
}

const char* const kQuarterNames[4] = {"一季", "中期", "三季", "年报"};
const char* const kSingleQuarters[4] = {"一季度", "二季度", "三季度", "四季度"};
// Indexed by quarter like the two tables above. finance() reads it from the second quarter on,
// because the first quarter's total is the quarter itself.
const char* const kCumulative[4] = {"", "中期", "前3季", "年度"};

struct FinanceRater {
    const char* name;
    const char* writer;
};
// holders() and ratings() pick an entry with a literal % 7, so a change in the number of rows has
// to be made there as well.
const FinanceRater kRaters[] = {
    {"长河证券研", "王磊"}, {"北辰证券", "李娜"}, {"东岳证券", "张伟"}, {"安泽证券", "刘洋"},
    {"南湖证券", "陈静"},   {"西岭证券", "杨帆"}, {"青川宏远研究所", "赵强"},
};
// ratings() picks from these three tables with literal moduli 3, 2 and 4, which must match their
// lengths.
const char* const kBuyGrades[] = {"买入", "增持", "强烈推荐"};
const char* const kSellGrades[] = {"减持", "卖出"};
const char* const kChanges[] = {"维持", "上调至", "首次", "下调至"};

// An unset source or a count of 0 or less becomes 1e9 shares, so the per-share figures do not
// divide by zero.
double issuedShares(const FinanceServiceConfig& config, const std::string& code) {
    const std::int64_t issued = config.total_shares ? config.total_shares(code) : 0;
    return issued > 0 ? static_cast<double>(issued) : 1e9;
}

// The report over the year up to the quarter ending on `end`: the sums of
// its quarters, the debt as it stands at the end.
FinanceQuarter yearToDate(const std::string& code, int end) {
    static const int kEnds[4] = {331, 630, 930, 1231};
    FinanceQuarter sum;
    sum.end = end;
    // Stops at the quarter that ends on `end`: 20240930 adds up the quarters ending 0331, 0630 and
    // 0930 of 2024.
    for (int q = 0; q < 4 && end / 10000 * 10000 + kEnds[q] <= end; ++q) {
        const FinanceQuarter f = financeQuarter(code, end / 10000 * 10000 + kEnds[q]);
        sum.revenue += f.revenue, sum.profit += f.profit, sum.cashFlowPerShare += f.cashFlowPerShare;
        // Overwritten rather than added, so the last quarter's debt remains.
        sum.debt = f.debt;
    }
    return sum;
}

}  // namespace

// Depends on nothing but code and end, so the same quarter has the same figures in a single
// record, in a year-to-date sum and in newestReportEps. The constants XORed into the salt give
// each figure a draw of its own.
FinanceQuarter financeQuarter(const std::string& code, int end) {
    FinanceQuarter f;
    f.end = end;
    const double u = financeUnit(code, static_cast<std::uint32_t>(end));
    // Some quarters lose money: both signs show in a few years of reports.
    const double sign = financeUnit(code, static_cast<std::uint32_t>(end) ^ 0x33u) < 0.2 ? -1 : 1;
    // Revenue runs from 2e8 to just under 3.2e9, rounded to the hundredth: u = 0.5 gives 1.7e9,
    // and with it a debt of 3.06e9.
    f.revenue = std::round((2e8 + u * 3e9) * 100) / 100;
    // Profit is 2% to just under 22% of revenue, negative in about one quarter in five.
    f.profit = std::round(f.revenue * (0.02 + 0.2 * financeUnit(code, static_cast<std::uint32_t>(end) ^ 0x55u)) * sign * 100) / 100;
    // Ranges from -0.36 to just under 0.84 and is drawn apart from the profit, so a quarter with a
    // loss can still show a positive cash flow.
    f.cashFlowPerShare = std::round((financeUnit(code, static_cast<std::uint32_t>(end) ^ 0x77u) - 0.3) * 1.2 * 10000) / 10000;
    f.debt = std::round(f.revenue * 1.8 * 100) / 100;
    return f;
}

// Uses the year-to-date profit, so for the same days and share count it agrees with the last
// record of finance(). Unlike issuedShares, it answers an unknown share count with 0 instead of
// assuming one.
double newestReportEps(const std::string& code, std::int64_t totalShares, const std::vector<int>& tradingDays) {
    const std::vector<int> ends = quarterEnds(tradingDays);
    if (ends.empty() || totalShares <= 0) return 0;
    return std::round(yearToDate(code, ends.back()).profit / static_cast<double>(totalShares) * 10000) / 10000;
}

FinanceServiceRoutes::FinanceServiceRoutes(FinanceServiceConfig config) : state_(std::make_shared<State>()) {
    state_->config = std::move(config);
}

// Takes effect from the next request that reads the fault and stays until it is set again. It can
// be const because the change goes to the shared State.
void FinanceServiceRoutes::set_Fault(FinanceDocument kind, FinanceFault fault) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->faults[static_cast<std::size_t>(kind)] = fault;
}

std::string FinanceServiceRoutes::holders(const std::string& code) const {
    const auto days = state_->config.trading_days ? state_->config.trading_days(code) : std::vector<int>{};
    // The empty string tells answer() to reply 404. A stock that has trading days but no published
    // quarter still gets a document, with an empty list of seasons.
    if (days.empty()) return {};
    const double shares = issuedShares(state_->config, code);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Infos><seasons>";
    for (int end : quarterEnds(days)) {
        const double u = financeUnit(code, static_cast<std::uint32_t>(end));
        // Between 20000 and 199982 holders: u = 0.5 gives 110000, and 1e9 shares then make 9090.90
        // per holder.
        const int holders = 20000 + static_cast<int>(u * 180000);
        // Rounded down to the hundredth: the holdings never add up to more
        // than was issued.
        const double person = std::floor(shares / holders * 100) / 100;
        // Turns the end month into an index from 0 to 3: September gives (9 - 1) / 3 = 2.
        const int q = (end / 100 % 100 - 1) / 3;
        xml += "<season><date>" + financeDate(end) + "</date><report_date>" + std::to_string(end / 10000) +
               kQuarterNames[q] + "</report_date><holders>" + std::to_string(holders) + "</holders><person_num>" +
               financeNumber(person, 2) + "</person_num><ten_holders>";
        // The three take 10%, 7% and 4% of the shares, times 1 + u, and so stay below 42%
        // together. The names hash the code and the position without the date, so they are the
        // same in every quarter.
        for (int i = 0; i < 3; ++i)
            xml += "<holder><name>" + std::string(kRaters[(financeHash(code, static_cast<std::uint32_t>(i)) % 7)].name) +
                   "</name><number>" + financeNumber(std::floor(shares * 0.01 * (10 - 3 * i) * (1 + u)), 0) +
                   "</number></holder>";
        xml += "</ten_holders></season>";
    }
    return xml + "</seasons></Infos>\n";
}

std::string FinanceServiceRoutes::finance(const std::string& code) const {
    const auto days = state_->config.trading_days ? state_->config.trading_days(code) : std::vector<int>{};
    if (days.empty()) return {};
    const double shares = issuedShares(state_->config, code);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Infos><seasons>";
    // Appends one record to xml; eps is worked out here from the record's own profit, so it is
    // cumulative whenever the profit is.
    const auto season = [&](const FinanceQuarter& f, const std::string& label) {
        xml += "<season><date>" + financeDate(f.end) + "</date><report_date>" + label + "</report_date><eps>" +
               financeNumber(f.profit / shares, 4) + "</eps><revenue>" + financeNumber(f.revenue, 2) + "</revenue><profit>" +
               financeNumber(f.profit, 2) + "</profit><cash_flow>" + financeNumber(f.cashFlowPerShare, 4) +
               "</cash_flow><debt>" + financeNumber(f.debt, 2) + "</debt></season>";
    };
    for (int end : quarterEnds(days)) {
        const int q = (end / 100 % 100 - 1) / 3;
        const std::string year = std::to_string(end / 10000);
        // From the second quarter on, two records carry the same date and differ by label:
        // 20240630 gives "2024二季度" and then "2024中期".
        season(financeQuarter(code, end), year + kSingleQuarters[q]);
        if (q > 0) season(yearToDate(code, end), year + kCumulative[q]);
    }
    return xml + "</seasons></Infos>\n";
}

std::string FinanceServiceRoutes::ratings(const std::string& code) const {
    const auto days = state_->config.trading_days ? state_->config.trading_days(code) : std::vector<int>{};
    if (days.empty()) return {};
    // Built as wide text and converted once at the end, because the document declares gb2312 while
    // the tables in this code are UTF-8.
    std::wstring xml = L"<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<data><date_indexes>";
    for (int day : days) {
        const std::uint32_t h = financeHash(code, static_cast<std::uint32_t>(day));
        if (h % 11 != 0) continue;  // about one trading day in eleven
        // One to three ratings, of which 0 to count are buys: h = 55000 is divisible by 11 and
        // gives count 2 and buys 1, leaving one sell.
        const int count = 1 + static_cast<int>((h >> 8) % 3);
        const int buys = static_cast<int>((h >> 12) % (count + 1));
        std::wstring entry = L"<entry><date>" + plat::text::fromUtf8(financeDate(day)) + L"</date><buy_grade>" +
                             std::to_wstring(buys) + L"</buy_grade><sell_grade>" + std::to_wstring(count - buys) +
                             L"</sell_grade>";
        for (int i = 0; i < count; ++i) {
            // The factor 8 keeps the salts of different days apart as long as a day has at most
            // eight ratings.
            const std::uint32_t r = financeHash(code, static_cast<std::uint32_t>(day * 8 + i));
            const FinanceRater& rater = kRaters[r % 7];
            // Placing the buys first makes the ratings listed agree with the buy_grade and
            // sell_grade counts already written.
            const bool buy = i < buys;
            const char* grade = buy ? kBuyGrades[(r >> 4) % 3] : kSellGrades[(r >> 4) % 2];
            entry += L"<rating><institution_name>" + plat::text::fromUtf8(rater.name) + L"</institution_name><writer>" +
                     plat::text::fromUtf8(rater.writer) + L"</writer><title>" + plat::text::fromUtf8(code) +
                     L"</title><url>http://127.0.0.1/report/" + std::to_wstring(r) + L"</url><grade>" +
                     plat::text::fromUtf8(grade) + L"</grade><change>" + plat::text::fromUtf8(kChanges[(r >> 8) % 4]) +
                     L"</change></rating>";
        }
        xml += entry + L"</entry>";
    }
    xml += L"</date_indexes></data>\n";
    return plat::text::toGbk(xml);
}

HttpResponse FinanceServiceRoutes::answer(FinanceDocument kind, const HttpRequest& request,
                                          const std::string& prefix) const {
    HttpResponse r;
    const std::string& path = request.path;
    const std::string suffix = ".xml";
    std::string code;
    // The strict size test leaves at least one character for the code:
    // "/client/finance/600000.xml" gives "600000". The prefix is cut by length without being
    // compared, so it must match the route that led here.
    if (path.size() > prefix.size() + suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        code = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (code.empty() || code.find('/') != std::string::npos) {
        r.status = 404;
        return r;
    }
    // Copied under the lock and used after its release, so building a document does not hold up
    // set_Fault. Withhold answers 503 before the code is looked up, even for an unknown stock;
    // Garble needs the finished body and comes last.
    FinanceFault fault;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        fault = state_->faults[static_cast<std::size_t>(kind)];
    }
    if (fault == FinanceFault::Withhold) {
        r.status = 503;
        return r;
    }
    r.body = kind == FinanceDocument::Holders ? holders(code) : kind == FinanceDocument::Finance ? finance(code) : ratings(code);
    if (r.body.empty()) {
        r.status = 404;
        return r;
    }
    // Cut inside the first element: no reader can take it.
    if (fault == FinanceFault::Garble) r.body = r.body.substr(0, r.body.find("<date>") + 8);
    // The charset has to agree with the encoding the builder declares and writes.
    r.headers["Content-Type"] = kind == FinanceDocument::Ratings ? "text/xml; charset=gb2312" : "text/xml; charset=utf-8";
    return r;
}

void FinanceServiceRoutes::addFundamentalsRoutes(HttpServer& server) const {
    // The handlers own this copy, but its State is the original's, so later set_Fault calls reach
    // them.
    auto self = std::make_shared<FinanceServiceRoutes>(*this);
    server.route("GET", "/client/stockhoder/*",
                 [self](const HttpRequest& r) { return self->answer(FinanceDocument::Holders, r, "/client/stockhoder/"); });
    server.route("GET", "/client/finance/*",
                 [self](const HttpRequest& r) { return self->answer(FinanceDocument::Finance, r, "/client/finance/"); });
}

// Registers the ratings apart from the fundamentals, so the two groups can go to different servers
// and still share their faults.
void FinanceServiceRoutes::addReportRoutes(HttpServer& server) const {
    auto self = std::make_shared<FinanceServiceRoutes>(*this);
    server.route("GET", "/data/*", [self](const HttpRequest& r) { return self->answer(FinanceDocument::Ratings, r, "/data/"); });
}

void FinanceServiceRoutes::addRoutes(HttpServer& server) const {
    addFundamentalsRoutes(server);
    addReportRoutes(server);
}

}  // namespace testkit
