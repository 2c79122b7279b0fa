#pragma once
// The history archive service of the test HTTP host: the world's daily bars
// packed as the data service downloads them, under
// "/data/history/<market>/":
//   kld<yyyymm>.bz2     one month of the market, one "<id>kld<yyyymm>.dat" per commodity
//   kld<yyyymmdd>.bz2   one day of the market in "kld<yyyymmdd>.dat" (id before each record)
//   <id>kld.bz2         one commodity before the current year, in "<id>kld.dat"
//   <id>kld<yyyy>.dat   one commodity's current year, not compressed
// Each ".bz2" is a bzip2 stream whose content is a tar archive named as the
// ".bz2" less its suffix; both are made by the real 7za. A ".dat" file is a
// 4-byte record count followed by 48-byte records (52 with the id first in
// a day file).
//
// Faults for tests: a name can be made to answer 404, or to fail its
// transfer (the request is redirected to a listener that closes the
// connection without a reply).
//
// Threads: handlers run on the HTTP server's thread; the fault setters may
// be called from any thread.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testkit {
class HttpServer;
namespace world {
class World;
struct Bar;
}  // namespace world
}  // namespace testkit

namespace testkit::hisarchive {

// One 48-byte record of a history file.
struct DatRecord {
    std::int64_t time = 0;
    std::int32_t close = 0;
    std::int64_t amount = 0;
    std::int64_t volume = 0;
    std::int32_t open_interest = 0;
    std::int32_t last_close = 0;
    std::int32_t open = 0;
    std::int32_t high = 0;
    std::int32_t low = 0;
};
DatRecord recordOf(const world::Bar& bar);
// A ".dat" file of records (day files: with their ids).
std::string datFile(const std::vector<DatRecord>& records);
std::string dayDatFile(const std::vector<std::pair<std::uint32_t, DatRecord>>& records);

struct ArchiveOptions {
    // The year of the "<id>kld<yyyy>.dat" files and the end of "<id>kld.bz2";
    // 0: the year of the world's last day.
    int currentYear = 0;
    std::string archiver = "7za";
};

class HisArchive {
public:
    explicit HisArchive(const world::World& world, ArchiveOptions options = {});
    ~HisArchive();
    HisArchive(const HisArchive&) = delete;
    HisArchive& operator=(const HisArchive&) = delete;

    // Registers GET "/data/history/*" on the server.
    void addRoutes(HttpServer& server);

    void setMissing(const std::string& name);  // answers 404
    void setFailing(const std::string& name);  // the transfer fails
    void clearFaults();
    // Serves `bytes` as the file `name` of a market in place of what the
    // world holds, as a hostile or broken server would.
    void setBytes(std::uint16_t market, const std::string& name, std::string bytes);

    // Names asked for (without the folder), in order.
    std::vector<std::string> requested() const;

    // The commodities of a market and the records a file holds (also what
    // the tests expect to find imported).
    std::vector<std::uint32_t> marketCommodities(std::uint16_t market) const;
    std::vector<DatRecord> records(std::uint32_t id, int from_date, int to_date) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testkit::hisarchive
