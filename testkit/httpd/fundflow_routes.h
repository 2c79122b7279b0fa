#pragma once
// The fund-flow services for tests and the demo:
//   GET /other/client/order_1.ashx?code=
//       the breakeven answer of a goods: {"Data":{"losedata":[..],"earndata":[..]}},
//       one element per order size ("散单", "小单", "大单", "超大单") and the
//       total "合计", each {"type","Amount","Average","Rate"} as texts;
//   GET /kmr/stocksdeals.ashx?code=
//       the goods' figures of its latest trading day: a JSON array of one
//       {"Date":"yyyy-mm-dd","NetInflow","SupperIn",...,"TinyOut","Other"};
//   GET /kmr/stockmins.ashx?code=[&callback=name]
//       the same per minute of that day ("Time":"hh:mm", the minute's start:
//       09:30 .. 11:29, 13:00 .. 14:59), wrapped as name(...); when a
//       callback is asked;
//   GET /kmrdata/<code>.bin
//       the day history: one 1208-byte record per trading day (date, then
//       the super, big, small and tiny blocks of 15 twenty-byte entries whose
//       first eight bytes are an amount; entries 0, 3, .. inflow, 1, 4, ..
//       outflow, 2, 5, .. other).
// The days and the turnover come from sources the test or the demo installs
// (the world's trading days, day and minute turnover of the goods). A day's
// flows split its turnover: the four inflows, the four outflows and the
// other amount add up to it. The minutes' flows add up, flow by flow, to
// the day's, and each minute's to its own turnover (within a yuan a flow).
// The shares between the flows are made from code and date alone, so the
// figures are the same on every run. Any document can be withheld (status
// 500) or garbled (cut in the middle).
//
// Threads: configure before the server starts, except withhold/garble,
// which any thread may change; handlers run on the server's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

// The figures of one day or minute, by order size.
struct FundFlowFigures {
    std::int64_t super_in = 0, big_in = 0, small_in = 0, tiny_in = 0;
    std::int64_t super_out = 0, big_out = 0, small_out = 0, tiny_out = 0;
    std::int64_t other = 0;
    std::int64_t netInflow() const {
        return super_in + big_in + small_in + tiny_in - super_out - big_out - small_out - tiny_out;
    }
};

// One trading minute of a day: its start (hhmm) and its turnover (yuan).
struct FundFlowMinute {
    int hhmm = 0;
    double amount = 0;
};

struct FundFlowServiceConfig {
    // The trading days (yyyymmdd, oldest first) of a goods code; empty: unknown goods (404).
    std::function<std::vector<int>(const std::string& code)> days;
    // The turnover (yuan) of a goods on a trading day; unset: none, every flow 0.
    std::function<double(const std::string& code, int date)> day_amount;
    // The trading minutes of a goods on a day, in trading order; unset: the
    // share sessions' 240 minutes, sharing the day's turnover evenly.
    std::function<std::vector<FundFlowMinute>(const std::string& code, int date)> minutes;
};

class FundFlowRoutes {
public:
    explicit FundFlowRoutes(FundFlowServiceConfig config);
    void addRoutes(HttpServer& server) const;

    // The documents by path: "/other/client/order_1.ashx", "/kmr/stocksdeals.ashx",
    // "/kmr/stockmins.ashx", "/kmrdata/" (every day file).
    void withhold(const std::string& path, bool on) const;
    void garble(const std::string& path, bool on) const;

    // The figures of a day whose turnover is `amount` (rounded to the yuan).
    static FundFlowFigures dayFigures(const std::string& code, int date, double amount);
    // The figures of each of the day's minutes: flow by flow they add up to
    // dayFigures(code, date, amount); the minutes' turnover, scaled to the
    // day's, is what each minute's figures split.
    static std::vector<FundFlowFigures> minuteFigures(const std::string& code, int date, double amount,
                                                      const std::vector<FundFlowMinute>& minutes);

    // As served, from the configured sources.
    double dayAmount(const std::string& code, int date) const;
    std::vector<FundFlowMinute> dayMinutes(const std::string& code, int date) const;
    FundFlowFigures servedDay(const std::string& code, int date) const;
    std::string dayFile(const std::vector<int>& days, const std::string& code) const;

    // Any of the documents by the request's path, withheld or garbled as set.
    HttpResponse answer(const HttpRequest& request) const;
    HttpResponse order(const HttpRequest& request) const;
    HttpResponse deals(const HttpRequest& request) const;
    HttpResponse minutes(const HttpRequest& request) const;
    HttpResponse file(const HttpRequest& request) const;

private:
    struct State;
    FundFlowServiceConfig config_;
    std::shared_ptr<State> state_;
};

}  // namespace testkit
