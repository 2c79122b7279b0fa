#pragma once
// Route module of the local HTTP host for the URL fetches of the data
// service and the tests of its HTTP helpers:
//   GET /fetch/text          200, a short UTF-8 text
//   GET /fetch/missing       404 with a body
//   GET /fetch/slow?ms=N     200 after N milliseconds (at most 10000)
//   GET /fetch/echo?...      200, the query as "k=v;" pairs in key order

namespace testkit {
class HttpServer;
}

namespace testkit::marketsim {

inline constexpr const char* kFetchText = "market news: 行情正常";
inline constexpr const char* kFetchMissing = "no such page";

void addUrlFetchRoutes(HttpServer& server);

}  // namespace testkit::marketsim
