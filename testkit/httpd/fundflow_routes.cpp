/*
 * Builds made-up fund-flow documents on request from a goods code, a date and the day's turnover.
 * A request enters at answer(), which looks up the faults set for its path, passes it to the
 * builder of that document and cuts the body if garbling is on. The day record, the minute list
 * and the history file all start from dayFigures(), so they agree for the same day. Random draws
 * are seeded from code and date instead of a running generator, so the order of requests changes
 * nothing.
 */
#include "fundflow_routes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

namespace testkit {

// Copies of the routes object share one State, so a fault set through the original also reaches
// the copy the server's handlers use. The mutex guards both sets, which hold paths.
struct FundFlowRoutes::State {
    std::mutex mutex;
    std::set<std::string> withheld, garbled;
};

namespace {

// Scrambles a 64-bit value; feeding the result back in gives the next draw of a sequence. Unsigned
// arithmetic wraps, so the draws don't depend on the platform.
std::uint64_t fundFlowMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Hashes the code byte by byte, then mixes in the key. The key keeps the callers' sequences apart:
// the date for day shares, date * 10 + side in order(), date * 10000 + hhmm for minutes.
std::uint64_t fundFlowSeed(const std::string& code, std::int64_t key) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : code) h = (h ^ c) * 1099511628211ull;
    return fundFlowMix(h ^ static_cast<std::uint64_t>(key));
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result is
// at least 0 and below 1.
double fundFlowUnit(std::uint64_t seed) { return static_cast<double>(seed >> 11) * (1.0 / 9007199254740992.0); }

constexpr int kFlows = 9;  // super, big, small, tiny in; the same out; other

// Lets loops index the named fields: 0 to 3 inflows, 4 to 7 outflows, 8 other. kBase in
// fundFlowShares() follows the same order, so change both together. k must lie in 0..8.
std::int64_t& flowAt(FundFlowFigures& f, int k) {
    std::int64_t* const at[kFlows] = {&f.super_in, &f.big_in,    &f.small_in,  &f.tiny_in, &f.super_out,
                                      &f.big_out,  &f.small_out, &f.tiny_out,  &f.other};
    return *at[k];
}

// The day's shares of its turnover by flow: buying and selling of each order
// size about even, a few hundredths traded at neither side.
std::array<double, kFlows> fundFlowShares(const std::string& code, int date) {
    static const double kBase[kFlows] = {0.07, 0.12, 0.16, 0.13, 0.07, 0.12, 0.16, 0.13, 0.04};
    std::array<double, kFlows> share{};
    std::uint64_t seed = fundFlowSeed(code, date);
    double total = 0;
    for (int k = 0; k < kFlows; ++k) {
        seed = fundFlowMix(seed);
        // The factor runs from 0.6 up to 1.4: a draw of 0.25 turns the base 0.12 into 0.12 * 0.8 =
        // 0.096.
        share[static_cast<std::size_t>(k)] = kBase[k] * (0.6 + 0.8 * fundFlowUnit(seed));
        total += share[static_cast<std::size_t>(k)];
    }
    // The varied shares no longer add up to 1; dayFigures() needs that sum to hand out the whole
    // turnover.
    for (double& s : share) s /= total;
    return share;
}

std::vector<FundFlowMinute> shareSessionMinutes(double amount) {
    std::vector<FundFlowMinute> minutes;
    // Counts minutes since midnight, so 570 becomes 570 / 60 * 100 + 30 = 930. Leaving out 690 to
    // 779 makes the midday break.
    for (int m = 9 * 60 + 30; m < 15 * 60; ++m)
        if (m < 11 * 60 + 30 || m >= 13 * 60) minutes.push_back({m / 60 * 100 + m % 60, 0});
    // The even split needs the final count, hence a second pass: 2,400,000 yuan gives each of the
    // 240 minutes 10,000.
    for (FundFlowMinute& m : minutes) m.amount = amount / static_cast<double>(minutes.size());
    return minutes;
}

// A missing key and an empty value both come back as an empty string.
std::string fundFlowQuery(const HttpRequest& request, const char* key) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? std::string() : found->second;
}

HttpResponse fundFlowAnswer(std::string body, const char* type) {
    HttpResponse r;
    r.headers["Content-Type"] = type;
    r.body = std::move(body);
    return r;
}

// key_name lets deals() label the record "Date" and minutes() "Time". The figures are bare JSON
// integers, unlike the quoted texts of order(), and NetInflow leaves Other out.
std::string fundFlowRecordJson(const char* key_name, const std::string& key, const FundFlowFigures& f) {
    return std::string("{\"") + key_name + "\":\"" + key + "\",\"NetInflow\":" + std::to_string(f.netInflow()) +
           ",\"SupperIn\":" + std::to_string(f.super_in) + ",\"BigIn\":" + std::to_string(f.big_in) +
           ",\"SmallIn\":" + std::to_string(f.small_in) + ",\"TinyIn\":" + std::to_string(f.tiny_in) +
           ",\"SupperOut\":" + std::to_string(f.super_out) + ",\"BigOut\":" + std::to_string(f.big_out) +
           ",\"SmallOut\":" + std::to_string(f.small_out) + ",\"TinyOut\":" + std::to_string(f.tiny_out) +
           ",\"Other\":" + std::to_string(f.other) + "}";
}

std::string fundFlowDashedDate(int date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

// Writes the lowest byte first whatever the host's byte order: 20240102 is 0x134D6E6 and goes out
// as E6 D6 34 01. The target bytes must already exist in out, as nothing is appended.
void putLittle(std::string& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Splits a sum into five parts for the five entries of one column.
void putColumn(std::string& record, std::size_t block, int column, std::int64_t sum) {
    std::int64_t left = sum;
    for (int e = 0; e < 5; ++e) {
        // The last part takes what the division left, so 12 becomes 2, 2, 2, 2, 4.
        const std::int64_t part = e == 4 ? left : sum / 5;
        left -= part;
        // The three columns interleave in 20-byte entries: column 1 of e = 2 is entry 7, 140 bytes
        // into the block.
        putLittle(record, block + static_cast<std::size_t>(e * 3 + column) * 20, static_cast<std::uint64_t>(part), 8);
    }
}

std::string fundFlowCut(const std::string& body) { return body.substr(0, body.size() / 2); }

}  // namespace

FundFlowRoutes::FundFlowRoutes(FundFlowServiceConfig config)
    : config_(std::move(config)), state_(std::make_shared<State>()) {}

// The path must be the exact key answer() looks up. History files are switched together by
// "/kmrdata/"; the path of a single file matches nothing.
void FundFlowRoutes::withhold(const std::string& path, bool on) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (on) state_->withheld.insert(path);
    else state_->withheld.erase(path);
}

void FundFlowRoutes::garble(const std::string& path, bool on) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (on) state_->garbled.insert(path);
    else state_->garbled.erase(path);
}

// Rounds each flow down first, then hands out the missing yuan. A negative turnover counts as 0
// and gives zero flows.
FundFlowFigures FundFlowRoutes::dayFigures(const std::string& code, int date, double amount) {
    // The largest remainders get the yuan the rounding down left over, so
    // the flows add up to the turnover exactly.
    const std::int64_t total = std::max<std::int64_t>(0, std::llround(amount));
    const std::array<double, kFlows> share = fundFlowShares(code, date);
    FundFlowFigures f;
    std::array<double, kFlows> rest{};
    std::int64_t given = 0;
    for (int k = 0; k < kFlows; ++k) {
        const double exact = static_cast<double>(total) * share[static_cast<std::size_t>(k)];
        flowAt(f, k) = static_cast<std::int64_t>(std::floor(exact));
        rest[static_cast<std::size_t>(k)] = exact - std::floor(exact);
        given += flowAt(f, k);
    }
    // With 10 yuan to split and 7 given, the three largest fractions get one yuan each. Setting a
    // used fraction to -1 keeps it from being picked again before the others.
    for (std::int64_t left = total - given; left > 0; --left) {
        const auto most = std::max_element(rest.begin(), rest.end());
        ++flowAt(f, static_cast<int>(most - rest.begin()));
        *most = -1;
    }
    return f;
}

// Varies the day's shares from minute to minute, then rounds so that each flow ends on its day
// figure. The result has one entry per given minute, in the same order, which minutes() relies on
// to pair the two lists.
std::vector<FundFlowFigures> FundFlowRoutes::minuteFigures(const std::string& code, int date, double amount,
                                                           const std::vector<FundFlowMinute>& minutes) {
    const std::size_t n = minutes.size();
    std::vector<FundFlowFigures> out(n);
    FundFlowFigures day = dayFigures(code, date, amount);
    double total = 0;
    for (int k = 0; k < kFlows; ++k) total += static_cast<double>(flowAt(day, k));
    // Without turnover the n entries stay zero; returning here also avoids dividing by total
    // below.
    if (n == 0 || total <= 0) return out;
    // Each minute's turnover, scaled to the day's.
    double weights = 0;
    // Negative amounts weigh nothing. Weights 1 and 3 with a total of 400 give turnovers of 100
    // and 300; if no minute has weight, all get the same.
    for (const FundFlowMinute& m : minutes) weights += std::max(0.0, m.amount);
    std::vector<double> turnover(n);
    for (std::size_t m = 0; m < n; ++m)
        turnover[m] = weights > 0 ? total * std::max(0.0, minutes[m].amount) / weights : total / static_cast<double>(n);
    // A minute's shares are the day's moved by a random tilt that takes
    // nothing from the minute's total (rows sum to 0) nor from any flow's
    // day total (turnover-weighted columns sum to 0).
    std::array<double, kFlows> dayShare{};
    for (int k = 0; k < kFlows; ++k)
        dayShare[static_cast<std::size_t>(k)] = static_cast<double>(flowAt(day, k)) / total;
    std::vector<std::array<double, kFlows>> tilt(n);
    std::array<double, kFlows> column{};
    for (std::size_t m = 0; m < n; ++m) {
        // Widened to 64 bits because 20240102 * 10000 + 930 overflows a 32-bit int. Keying on hhmm
        // and not on the position keeps a minute's draws the same when the list changes.
        std::uint64_t seed = fundFlowSeed(code, std::int64_t{date} * 10000 + minutes[m].hhmm);
        double mean = 0;
        for (double& t : tilt[m]) {
            seed = fundFlowMix(seed);
            t = 2 * fundFlowUnit(seed) - 1;
            mean += t / kFlows;
        }
        for (std::size_t k = 0; k < kFlows; ++k) {
            // Taking off the mean makes the row add up to 0. column gathers each flow's
            // turnover-weighted mean, subtracted below; those means also add up to 0, so the rows
            // stay balanced.
            tilt[m][k] -= mean;
            column[k] += turnover[m] * tilt[m][k] / total;
        }
    }
    // One scale serves all flows and minutes, since separate ones would upset the zero sums. It
    // limits a shift to 60% of the flow's day share: a share of 0.10 with a largest tilt of 0.5
    // allows 0.12, which keeps that flow between 0.04 and 0.16.
    double scale = 1;
    for (std::size_t k = 0; k < kFlows; ++k) {
        double largest = 0;
        for (std::size_t m = 0; m < n; ++m) largest = std::max(largest, std::fabs(tilt[m][k] - column[k]));
        if (largest > 0) scale = std::min(scale, 0.6 * dayShare[k] / largest);
    }
    // Whole yuan by rounding each flow's running sum, so no minute goes
    // below 0 and the minutes end on the day's figure.
    for (int k = 0; k < kFlows; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        const std::int64_t dayFlow = flowAt(day, k);
        double running = 0;
        std::int64_t before = 0;
        for (std::size_t m = 0; m < n; ++m) {
            running += turnover[m] * std::max(0.0, dayShare[kk] + scale * (tilt[m][kk] - column[kk]));
            // Ten yuan over three even minutes run up to 3.33, 6.67 and 10, rounded to 3, 7 and
            // 10, so the minutes get 3, 4 and 3. The last minute takes the day's figure itself, so
            // floating-point drift loses nothing.
            std::int64_t upTo = m + 1 == n ? dayFlow : std::clamp<std::int64_t>(std::llround(running), before, dayFlow);
            flowAt(out[m], k) = upTo - before;
            before = upTo;
        }
    }
    return out;
}

double FundFlowRoutes::dayAmount(const std::string& code, int date) const {
    return config_.day_amount ? config_.day_amount(code, date) : 0.0;
}

std::vector<FundFlowMinute> FundFlowRoutes::dayMinutes(const std::string& code, int date) const {
    return config_.minutes ? config_.minutes(code, date) : shareSessionMinutes(dayAmount(code, date));
}

FundFlowFigures FundFlowRoutes::servedDay(const std::string& code, int date) const {
    return dayFigures(code, date, dayAmount(code, date));
}

std::string FundFlowRoutes::dayFile(const std::vector<int>& days, const std::string& code) const {
    std::string out;
    for (int date : days) {
        // 1208 is an 8-byte head plus four blocks of 300, starting at 8, 308, 608 and 908. The
        // zero fill covers the bytes that are never written.
        std::string record(1208, '\0');
        putLittle(record, 0, static_cast<std::uint32_t>(date), 4);
        const FundFlowFigures f = servedDay(code, date);
        const std::int64_t in[4] = {f.super_in, f.big_in, f.small_in, f.tiny_in};
        const std::int64_t outs[4] = {f.super_out, f.big_out, f.small_out, f.tiny_out};
        // The other amount lies in the super block; the rest carry none.
        const std::int64_t other[4] = {f.other, 0, 0, 0};
        for (int b = 0; b < 4; ++b) {
            const std::size_t block = 8 + static_cast<std::size_t>(b) * 300;
            putColumn(record, block, 0, in[b]);
            putColumn(record, block, 1, outs[b]);
            putColumn(record, block, 2, other[b]);
        }
        out += record;
    }
    return out;
}

HttpResponse FundFlowRoutes::order(const HttpRequest& request) const {
    const std::string code = fundFlowQuery(request, "code");
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    // The source lists days oldest first, so the last one is the latest.
    const int date = days.back();
    static const char* const kSizes[] = {"散单", "小单", "大单", "超大单"};
    std::string body = "{\"Data\":{";
    for (int side = 0; side < 2; ++side) {
        body += side == 0 ? "\"losedata\":[" : ",\"earndata\":[";
        std::uint64_t seed = fundFlowSeed(code, date * 10 + side);
        double amounts[4], total = 0;
        for (double& a : amounts) {
            seed = fundFlowMix(seed);
            // Gives 500.0 to 9499.9: a remainder of 12345 makes 1734.5.
            a = static_cast<double>(seed % 90000) / 10.0 + 500;
            total += a;
        }
        seed = fundFlowMix(seed);
        const double price = static_cast<double>(seed % 4000) / 100.0 + 5;
        char text[256];
        for (int i = 0; i < 4; ++i) {
            // Averages step by 0.07 around the price, rising with order size for losedata and
            // falling for earndata: a price of 10 gives 9.86, 9.93, 10.00, 10.07 for losedata.
            // Each element ends in a comma because the total always follows.
            std::snprintf(text, sizeof text, "{\"type\":\"%s\",\"Amount\":\"%.2f\",\"Average\":\"%.2f\",\"Rate\":\"%.1f\"},",
                          kSizes[i], amounts[i], price + (i - 2) * 0.07 * (side == 0 ? 1 : -1),
                          amounts[i] / total * 100);
            body += text;
        }
        std::snprintf(text, sizeof text, "{\"type\":\"合计\",\"Amount\":\"%.2f\",\"Average\":\"%.2f\",\"Rate\":\"100.0\"}]",
                      total, price);
        body += text;
    }
    body += "}}";
    return fundFlowAnswer(std::move(body), "application/json; charset=utf-8");
}

HttpResponse FundFlowRoutes::deals(const HttpRequest& request) const {
    const std::string code = fundFlowQuery(request, "code");
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    const int date = days.back();
    return fundFlowAnswer("[" + fundFlowRecordJson("Date", fundFlowDashedDate(date), servedDay(code, date)) + "]",
                          "application/json; charset=utf-8");
}

HttpResponse FundFlowRoutes::minutes(const HttpRequest& request) const {
    const std::string code = fundFlowQuery(request, "code");
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    const int date = days.back();
    const std::vector<FundFlowMinute> minutes = dayMinutes(code, date);
    // Uses the same dayAmount() as servedDay(), so the minutes add up to the record deals()
    // serves.
    const std::vector<FundFlowFigures> figures = minuteFigures(code, date, dayAmount(code, date), minutes);
    std::string body = "[";
    for (std::size_t m = 0; m < minutes.size(); ++m) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d", minutes[m].hhmm / 100 % 100, minutes[m].hhmm % 100);
        // A body longer than the opening bracket already holds a record, so only later ones get a
        // comma.
        if (body.size() > 1) body += ",";
        body += fundFlowRecordJson("Time", time, figures[m]);
    }
    body += "]";
    const std::string callback = fundFlowQuery(request, "callback");
    if (!callback.empty()) body = callback + "(" + body + ");";
    return fundFlowAnswer(std::move(body), callback.empty() ? "application/json; charset=utf-8"
                                                            : "application/javascript; charset=utf-8");
}

// Expects a path starting with "/kmrdata/", which answer() has checked. A bare ".bin" has no code
// and gets 404.
HttpResponse FundFlowRoutes::file(const HttpRequest& request) const {
    const std::string name = request.path.substr(std::string("/kmrdata/").size());
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bin") != 0) return {404, {}, "no file", {}};
    const std::string code = name.substr(0, name.size() - 4);
    const auto days = config_.days ? config_.days(code) : std::vector<int>{};
    if (days.empty()) return {404, {}, "unknown code", {}};
    return fundFlowAnswer(dayFile(days, code), "application/octet-stream");
}

HttpResponse FundFlowRoutes::answer(const HttpRequest& request) const {
    const bool file_request = request.path.rfind("/kmrdata/", 0) == 0;
    const std::string key = file_request ? std::string("/kmrdata/") : request.path;
    bool withheld = false, garbled = false;
    {
        // Held only while the flags are copied, so building a document never blocks withhold() or
        // garble().
        std::lock_guard<std::mutex> lock(state_->mutex);
        withheld = state_->withheld.count(key) != 0;
        garbled = state_->garbled.count(key) != 0;
    }
    if (withheld) return {500, {}, "withheld", {}};
    HttpResponse r;
    if (file_request) r = file(request);
    else if (key == "/other/client/order_1.ashx") r = order(request);
    else if (key == "/kmr/stocksdeals.ashx") r = deals(request);
    else if (key == "/kmr/stockmins.ashx") r = minutes(request);
    else r = {404, {}, "no document", {}};
    // Only a successful document is cut; error texts stay whole. Withholding wins if both faults
    // are set.
    if (garbled && r.status == 200) r.body = fundFlowCut(r.body);
    return r;
}

void FundFlowRoutes::addRoutes(HttpServer& server) const {
    // The handlers own a copy, so they stay valid after this object is gone, while the shared
    // State still lets its faults take effect.
    const auto self = std::make_shared<FundFlowRoutes>(*this);
    const auto serve = [self](const HttpRequest& request) { return self->answer(request); };
    for (const char* path : {"/other/client/order_1.ashx", "/kmr/stocksdeals.ashx", "/kmr/stockmins.ashx", "/kmrdata/*"})
        server.route("GET", path, serve);
}

}  // namespace testkit
