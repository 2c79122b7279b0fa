// What the history download reads from outside. The first byte picks:
//  0: a commodity's history file ("<id>kld<year>.dat"), imported into the
//     seeded install's daily history database;
//  1: a day archive's file (a commodity id before each record), likewise;
//  2: the archiver's technical listing of an archive ("7za l -slt"), which
//     decides whether the archive may be unpacked.
// For 0 and 1 the next 8 bytes are the first and last date accepted.
#include <string>

using namespace std::string_literals;

#include "feedgate/netio/archive_extract.h"
#include "feedgate/netio/history_download.h"
#include "feedgate/store/db_mgr.h"
#include "fuzz_support.h"
#include "seeded_install.h"

namespace {

constexpr std::uint16_t kMarket = 1;
constexpr std::int32_t kDaily = 1;

NetworkIO::CommonRequestTast& importer() {
    static auto* task = new NetworkIO::CommonRequestTast();
    return *task;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::seedInstall();
    importer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::seedInstall();
    fuzz::Input in(data, size);
    const int mode = in.byte() % 3;
    if (mode == 2) {
        const std::string_view listing = in.rest();
        IsSafeListing(fuzz::writeScratch("listing.txt", listing.data(), listing.size()).string());
        return 0;
    }
    const std::uint32_t start = in.u32();
    const std::uint32_t end = in.u32();
    const std::string_view bytes = in.rest();
    const std::string name = std::to_string(fuzz::worldStock()) + (mode == 0 ? "kld2025.dat" : "day.dat");
    const std::string path = fuzz::writeScratch(name, bytes.data(), bytes.size()).string();
    if (mode == 0)
        importer().HisDataFileToDB(path, kMarket, kDaily, start, end);
    else
        importer().HisDataArchiveToDB(path, kMarket, kDaily, start, end);
    // Each input starts from the seeded rows' absence, so the database stays small.
    if (auto db = g_dbmgr.GetHistoryDB(kDaily, kMarket)) db->run("delete from t_history;");
    return 0;
}

// Seeds: files of two daily bars in each form, and listings as the
// archiver writes them, safe and unsafe.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto u64 = [&](std::uint64_t v) { return u32(static_cast<std::uint32_t>(v)) + u32(static_cast<std::uint32_t>(v >> 32)); };
    // time u64, close i32, amount and volume i64, open interest, last close,
    // open, high, low i32 (48 bytes).
    auto bar = [&](std::uint64_t time, std::int32_t close) {
        return u64(time) + u32(static_cast<std::uint32_t>(close)) + u64(1234567) + u64(12000) + u32(0) + u32(1000) +
               u32(1000) + u32(1100) + u32(950);
    };
    const std::string dates = u32(20250101) + u32(20251231);
    const std::string header = u32(2);
    sink("commodity-file", "\x00"s + dates + header + bar(20251209000000000ULL, 1010) + bar(20251210000000000ULL, 1020));
    const std::string id = u32(fuzz::worldStock());
    sink("day-file", "\x01"s + dates + header + id + bar(20251210000000000ULL, 1020) + id + bar(20251211000000000ULL, 990));
    sink("listing-safe", "\x02"s +
                             "7-Zip (a) 16.02\n\nListing archive: 1k2025.7z\n\n--\nPath = 1k2025.7z\nType = 7z\n\n"
                             "----------\nPath = 1600000kld2025.dat\nSize = 96\nFolder = -\nAttributes = A\n\n"
                             "Path = 1600004kld2025.dat\nSize = 48\nFolder = -\nAttributes = A\n\n");
    sink("listing-folder", "\x02"s + "----------\nPath = sub\nFolder = +\nAttributes = D\n\nPath = sub/x.dat\n\n");
    sink("listing-link", "\x02"s + "----------\r\nPath = x.dat\r\nSymbolic Link = /etc/passwd\r\n\r\n");
    sink("listing-escape", "\x02"s + "----------\nPath = ../x.dat\n\n");
}
