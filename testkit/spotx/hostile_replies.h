#pragma once
// Replies of a hostile exchange, for answerNextWithBody: the many rows that
// once paired every row with every row on the user's thread, and market
// prices no order can carry.

#include <cstdint>
#include <string>

namespace testkit::spotx {

// holding_query: `count` buy holdings of one commodity (server code), each
// of `quantity` lots at 100.
std::string manyHoldings(const std::string& code, int count, int quantity = 1);
// querytrade: `count` opening buys of one lot of one commodity, all fills of
// order `order`.
std::string manyTrades(const std::string& code, int count, std::int64_t order);
// my_weekorder_query: `count` filled orders, all numbered `order`.
std::string manyOrders(const std::string& code, int count, std::int64_t order);
// commodity_data_query: one commodity whose prices are the texts given
// ("1e300", "nan", "-1e300").
std::string marketPrices(const std::string& code, const std::string& last, const std::string& bid,
                         const std::string& offer);

}  // namespace testkit::spotx
