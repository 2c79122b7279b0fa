#pragma once
// The chart library's web services for tests and the demo:
//   GET /rest/testmongo.aspx?inncode=&bDate=&eDate=&code=
//       the pro-sticks series of a goods from bDate on, as a JSON array of
//       day records with prices scaled as the goods' bars are (units times
//       the goods' price scale); "2" when the MD5 code does not match the
//       query and the signing word, "1" when there are no days for the goods;
//   GET /servlet/mine?t=&c=
//       the information-mine text of a goods: one line
//       "flags|YYYY-MM-DD|width|lines" per day with information: which
//       kinds of information the day has ("001", "010", "100" or more than
//       one), and the width in characters and line count of the day's list;
//   GET /servlet/minelist?t=&c=&d=YYYY-MM-DD
//       the information page of a goods on one day: an HTML list of the
//       day's items (the notice pop-up of an information mark shows it);
//   GET /kmrinner/right/Alert3?name=&si=
//       the cloud indicator page of an indicator for a goods (the legend's
//       hover pop-up shows it).
// Items and page figures not installed by the test are made from the query
// alone (a hash of code and day, of name and goods), so they are the same
// on every run.
// The days come from a source the test or the demo installs (the world's
// bars), so this module needs no market of its own.
//
// Threads: configure before the server starts; handlers run on the
// server's thread and only read the configuration.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

struct ChartDayBar {
    std::uint64_t date = 0;  // packed YYYYMMDD000000000
    double open = 0, high = 0, low = 0, close = 0;  // prices in units
    double volume = 0;
};

struct ChartServiceConfig {
    std::string signing_key = "tlvsticks";
    // The day bars of a goods (id) from a packed date on; empty: unknown goods.
    std::function<std::vector<ChartDayBar>(std::uint32_t, std::uint64_t)> bars;
    // The information days of a goods by type and code: (YYYYMMDD, flags);
    // empty flags are made from code and day.
    std::function<std::vector<std::pair<int, std::string>>(int, const std::string&)> mine_days;
    // The price scale of a goods (100 for two decimals); unset or 0: 100.
    std::function<int(std::uint32_t)> price_scale;
    // The information items of a goods (type, code) on a day "YYYY-MM-DD";
    // unset: made from the query.
    std::function<std::vector<std::string>(int, const std::string&, const std::string&)> mine_items;
    // The name of a goods id for the indicator page (the world's); unset or
    // empty: the id.
    std::function<std::string(std::uint32_t)> goods_name;
};

class ChartServiceRoutes {
public:
    explicit ChartServiceRoutes(ChartServiceConfig config) : config_(std::move(config)) {}
    void addRoutes(HttpServer& server) const;

    HttpResponse proSticks(const HttpRequest& request) const;
    HttpResponse mine(const HttpRequest& request) const;
    HttpResponse mineList(const HttpRequest& request) const;
    HttpResponse indicatorPage(const HttpRequest& request) const;
    // The items of a goods' list on a day "YYYY-MM-DD": installed, else
    // made from code and day.
    std::vector<std::string> dayItems(int type, const std::string& code, const std::string& day) const;
    // The signature the service expects: lower-case hex MD5 of the text of
    // inncode, bDate, eDate and the signing word.
    std::string signature(const std::string& inncode, const std::string& begin, const std::string& end) const;

private:
    ChartServiceConfig config_;
};

}  // namespace testkit
