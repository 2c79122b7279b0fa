#pragma once
// The fundamentals web services for tests and the demo:
//   GET /client/stockhoder/<code>.xml  (fundamentals server)
//       the shareholder document: Infos.seasons, one season per calendar
//       quarter of the goods's trading days whose report is due by the last
//       trading day (date = the quarter's end; report_date, holders,
//       person_num, ten_holders); the holders hold the issued shares
//       between them (holders times person_num), the top ones a part;
//   GET /client/finance/<code>.xml  (fundamentals server)
//       the finance document: per quarter a single-quarter report and, for
//       the second to fourth quarters, the cumulative report as well
//       (date, report_date, eps, revenue, profit, cash_flow, debt). One set
//       of single-quarter figures makes them all: a cumulative report is the
//       sum of its year's quarters (its debt the quarter end's), and every
//       EPS is the profit per issued share;
//   GET /data/<code>.xml  (report server)
//       the rating document (GBK, declared gb2312): data.date_indexes, one
//       entry per rated trading day (date, buy_grade, sell_grade, then one
//       child per rating).
// Every figure is made from the code and the day alone, so a document is
// the same on every run. An unknown code answers 404. A document can be
// withheld (503) or garbled (cut in the middle of an element) on request.
//
// Threads: configure before the server starts, except the faults, which
// any thread may set while it runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

struct FinanceServiceConfig {
    // The trading days (YYYYMMDD, ascending) of a goods by code, from the
    // world; empty: unknown goods.
    std::function<std::vector<int>(const std::string&)> trading_days;
    // The issued shares of a goods by code, which its holders hold between
    // them; unset or 0: a billion.
    std::function<std::int64_t(const std::string&)> total_shares;
};

// One quarter's own figures (not cumulative) of a goods, made from its code
// and the quarter's end alone: yuan, the cash flow per share.
struct FinanceQuarter {
    int end = 0;  // YYYYMMDD, the quarter's last day
    double revenue = 0, profit = 0, cashFlowPerShare = 0, debt = 0;
};
FinanceQuarter financeQuarter(const std::string& code, int end);
// The earnings per share of the newest report out by the last of the
// trading days, over its year so far (the figure a quote board shows);
// 0 without a report.
double newestReportEps(const std::string& code, std::int64_t totalShares, const std::vector<int>& tradingDays);

enum class FinanceDocument { Holders, Finance, Ratings };
enum class FinanceFault { None, Withhold, Garble };

class FinanceServiceRoutes {
public:
    explicit FinanceServiceRoutes(FinanceServiceConfig config);
    // Both servers' routes on one host (tests), or each on its own.
    void addRoutes(HttpServer& server) const;
    void addFundamentalsRoutes(HttpServer& server) const;
    void addReportRoutes(HttpServer& server) const;

    // How the document of a kind answers from now on (every code).
    void set_Fault(FinanceDocument kind, FinanceFault fault) const;

    // The documents as served (no fault applied); empty for an unknown code.
    std::string holders(const std::string& code) const;
    std::string finance(const std::string& code) const;
    std::string ratings(const std::string& code) const;

private:
    struct State;
    HttpResponse answer(FinanceDocument kind, const HttpRequest& request, const std::string& prefix) const;
    std::shared_ptr<State> state_;
};

}  // namespace testkit
