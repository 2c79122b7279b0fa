/*
 * Works out one signal line from the world's daily bars and serves the same text at both list
 * paths. The line is formatted once, when the routes are added, and does not follow later changes
 * to the world.
 */
#include "testkit/demo/demo_auto_share.h"

#include <cstdio>
#include <ctime>

#include "platform/system/ini_file.h"
#include "testkit/demo/demo_cloud.h"
#include "testkit/demo/demo_install.h"

namespace testkit::demo {

namespace {

// Seconds since 1970 of a day (decimal YYYYMMDD...) at 15:00 Beijing time.
std::int64_t closeOfDay(std::uint64_t time) {
    // Drops the last nine digits of a 17-digit time: 20130312150000000 gives 20130312, hence year
    // 113, month 2 (counted from 0) and day 12.
    const auto day = static_cast<int>(time / 1'000'000'000ULL);
    std::tm t{};
    t.tm_year = day / 10000 - 1900;
    t.tm_mon = day / 100 % 100 - 1;
    t.tm_mday = day % 100;
    t.tm_hour = 15;
    // timegm reads the fields as UTC whatever the machine's time zone; 15:00 in Beijing is 07:00
    // UTC, hence eight hours less.
    return static_cast<std::int64_t>(::timegm(&t)) - 8 * 3600;
}

}  // namespace

bool switchAutoShareOn(const std::filesystem::path& folder) {
    const std::filesystem::path ini = folder / "sys" / "talvor.ini";
    return plat::sys::writePrivateProfileString(L"Graph", L"is_auto_share", L"1", ini) &&
           plat::sys::writePrivateProfileString(L"Graph", L"autoshare_type", L"1", ini);
}

std::optional<DemoAutoShareSignal> demoAutoShareSignal(const world::World& world) {
    const std::uint32_t goods = firstGroupGoods(world);
    const auto& days = world.tradingDays();
    // Also keeps the unsigned subtractions below from wrapping; with exactly 26 days they pick
    // indexes 0 and 5.
    if (goods == 0 || days.size() < 26) return std::nullopt;
    return DemoAutoShareSignal{goods, days[days.size() - 26], days[days.size() - 21]};
}

bool addDemoAutoShareRoutes(HttpServer& server, const world::World& world, std::string& error) {
    const std::optional<DemoAutoShareSignal> signal = demoAutoShareSignal(world);
    if (!signal) {
        error = "no goods for the automatic-share lists";
        return false;
    }
    const std::uint32_t goods = signal->goods;
    const auto from = world.dailyBar(goods, signal->fromDay);
    const auto to = world.dailyBar(goods, signal->toDay);
    if (!from || !to) {
        error = "the automatic-share goods has no bars";
        return false;
    }
    // In percent of the first close: 1000 to 1050 gives 5.00. A first close of 0 gives 0 instead
    // of a division by zero.
    const double rise = from->close ? 100.0 * (static_cast<double>(to->close) - from->close) / from->close : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "1,%d,%u,%.2f,%lld,%lld\n", kDemoCloudSignalId, goods, rise,
                  static_cast<long long>(closeOfDay(from->time)), static_cast<long long>(closeOfDay(to->time)));
    const auto serve = [&server](const char* path, std::string body) {
        // The handler owns a copy of the text, since line ends with this call.
        server.route("GET", path, [body](const HttpRequest&) {
            HttpResponse r;
            r.headers["Content-Type"] = "text/plain";
            r.body = body;
            return r;
        });
    };
    serve(kAutoShareTipPath, line);
    serve(kAutoShareTradePath, line);
    return true;
}

}  // namespace testkit::demo
