#include "feedgate/netio/history_download.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "datahelpers/qvtime.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/common/critical_section.h"
#include "feedgate/common/http_fetch.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/wire/frame_format.h"
#include "qvutility.h"

namespace fs = std::filesystem;
namespace hd = feedgate::netio::his_download;

namespace {

constexpr int kTransferTimeoutMs = 600000;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kRecordBytes = 48;

// What the files of the archives can hold, which bounds what an archive may
// expand to and what is read of a file. A market's commodities are told
// apart by the low 16 bits of their ids, so it has no more than 65,536.
constexpr std::uint64_t kMarketCommodities = 65536;
// One commodity's file: a century of daily bars at most.
constexpr std::uint64_t kCommodityFileBytes = kHeaderBytes + kRecordBytes * 366 * 100;
// A day file: one bar of every commodity of the market, each after its id.
constexpr std::uint64_t kDayFileBytes = kHeaderBytes + (4 + kRecordBytes) * kMarketCommodities;
// A month file: one commodity's bars of one month.
constexpr std::uint64_t kMonthFileBytes = kHeaderBytes + kRecordBytes * 31;
// An inner archive's own bytes around each file (a tar's header and
// padding) and around all of them.
constexpr std::uint64_t kEntryOverhead = 1536;
constexpr std::uint64_t kArchiveOverhead = 20480;

// The inner archive of one file of `file_bytes`.
constexpr ExpansionBound oneFile(std::uint64_t file_bytes) {
    return {1, file_bytes, file_bytes};
}
// The inner archive of a month: a file for each commodity.
constexpr ExpansionBound kMonthFiles{kMarketCommodities, kMonthFileBytes,
                                     kMarketCommodities* kMonthFileBytes};
// The outer archive holds the inner one alone.
constexpr ExpansionBound outerOf(const ExpansionBound& inner) {
    const std::uint64_t bytes = inner.totalBytes + inner.entries * kEntryOverhead + kArchiveOverhead;
    return {1, bytes, bytes};
}

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t readU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(readU32(p)) | static_cast<std::uint64_t>(readU32(p + 4)) << 32;
}

stHistory_T decodeRecord(const std::uint8_t* p) {
    stHistory_T r;
    r.time = readU64(p);
    r.close = static_cast<std::int32_t>(readU32(p + 8));
    r.amount = static_cast<std::int64_t>(readU64(p + 12));
    r.volume = static_cast<std::int64_t>(readU64(p + 20));
    r.open_interest = static_cast<std::int32_t>(readU32(p + 28));
    r.last_close = static_cast<std::int32_t>(readU32(p + 32));
    r.open = static_cast<std::int32_t>(readU32(p + 36));
    r.high = static_cast<std::int32_t>(readU32(p + 40));
    r.low = static_cast<std::int32_t>(readU32(p + 44));
    return r;
}

bool accepted(const stHistory_T& r, std::uint32_t start, std::uint32_t end) {
    const std::uint64_t date = r.time / 1000000000ULL;
    return r.volume != 0 && date >= start && date <= end;
}

void logError(const std::string& text) {
    g_write_log(true, ".di.err", text);
}

// The bytes of a file no larger than `limit`; `opened` is false when it
// cannot be read or is larger, which is logged: no real file is.
std::string readBounded(const std::string& path, std::uint64_t limit, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened) return {};
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (ec || size > limit) {
        opened = false;
        logError("history file " + fs::path(path).filename().string() + " refused: " +
                 (ec ? std::string("its size is unknown")
                     : std::to_string(size) + " bytes, more than " + std::to_string(limit) +
                           " its records can hold") +
                 "\r\n");
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The accepted records of a history file; with_ids: a 32-bit commodity id
// before each record (day archives). A short last record is ignored.
std::vector<std::pair<std::uint32_t, stHistory_T>> readRecords(const std::string& bytes, bool with_ids,
                                                               std::uint32_t start, std::uint32_t end) {
    std::vector<std::pair<std::uint32_t, stHistory_T>> out;
    const std::size_t step = kRecordBytes + (with_ids ? 4 : 0);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t at = kHeaderBytes; at + step <= bytes.size(); at += step) {
        const std::uint32_t id = with_ids ? readU32(p + at) : 0;
        const stHistory_T r = decodeRecord(p + at + (with_ids ? 4 : 0));
        if (accepted(r, start, end)) out.emplace_back(id, r);
    }
    return out;
}

// The commodity id at the start of a file name, before its first "k"; 0
// when the name does not start with one.
std::uint32_t idOfFileName(const std::string& name) {
    std::uint64_t id = 0;
    std::size_t i = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && id <= 0xFFFFFFFFULL) id = id * 10 + (name[i++] - '0');
    if (i == 0 || i >= name.size() || name[i] != 'k' || id > 0xFFFFFFFFULL) return 0;
    return static_cast<std::uint32_t>(id);
}

// Every value is copied out by a cast: the record is packed, and a reference
// to one of its 64-bit fields may not bind where the field may lie.
fgstore::DbParams insertParams(std::uint32_t id, std::int32_t period, const stHistory_T& r) {
    return {static_cast<std::int64_t>(id),      static_cast<std::int64_t>(period),
            static_cast<std::int64_t>(r.time),  static_cast<std::int64_t>(r.close),
            static_cast<std::int64_t>(r.volume), static_cast<std::int64_t>(r.amount),
            static_cast<std::int64_t>(r.open_interest), static_cast<std::int64_t>(r.last_close),
            static_cast<std::int64_t>(r.open),  static_cast<std::int64_t>(r.high),
            static_cast<std::int64_t>(r.low)};
}

constexpr const char* kInsert = "insert into t_history values(?,?,?,?,?,?,?,?,?,?,?);";

bool periodHasRunningBar(std::int32_t p) { return (p >= 2 && p <= 5) || (p >= 18 && p <= 25); }

void removeFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Every archive is a ".bz2" holding a second archive of the same name less
// ".bz2" (`inner`, unpacked into `folder`), which holds the ".dat" files.
// Both archives are gone afterwards; true when the ".dat" files are there.
// `files` bounds what the inner archive may expand to; an archive beyond
// its bound is refused with a logged error, nothing of it written.
bool UnpackNested(const std::string& local, const std::string& inner, const std::string& folder,
                  const ExpansionBound& files, const ArchiverSettings& archiver) {
    auto unpack = [&](const std::string& archive, const ExpansionBound& bound) {
        std::string refusal;
        if (ExtractArchive(archive, folder, bound, archiver, &refusal)) return true;
        logError("history archive " + fs::path(archive).filename().string() + " refused: " + refusal +
                 "\r\n");
        return false;
    };
    if (!unpack(local, outerOf(files))) return false;
    removeFile(local);
    if (!unpack(inner, files)) return false;
    removeFile(inner);
    return true;
}

}  // namespace

HisDownloadServices defaultHisDownloadServices() {
    HisDownloadServices s;
    s.downloadRoot = [] { return CQvPathMgr::Instance().GetPath(4); };
    s.baseUrl = [](std::uint16_t market) {
        auto values = CStaticDataMgr::Instance().ReadStringTable("HisDataDownloadURL", false);
        std::string base = values.empty() || values.front().empty() ? std::string("http://127.0.0.1:8080/data/history/")
                                                                    : values.front();
        return base + std::to_string(market) + "/";
    };
    s.getURLFile = [](const std::string& url, const std::string& path, int timeout_ms) {
        return GetURLFile(url, path, timeout_ms);
    };
    s.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    s.setHisDataLastDate = [](std::uint16_t market, int date) {
        CStaticDataMgr::Instance().SetHisDataLastDate(market, date);
    };
    s.notifyDownloaded = [](std::uint16_t market, std::uint32_t period, const std::vector<std::uint32_t>& ids) {
        CHistoryDataMgr::Instance().MarkReload(market, static_cast<std::int32_t>(period), ids);
    };
    s.commodityCode = [](std::uint32_t id) {
        auto c = CCommodityDataMgr::Instance().FetchCommodityData(id);
        std::wstring code;
        if (c && c->id == id)
            for (char16_t ch : c->code) {
                if (ch == 0) break;
                code.push_back(static_cast<wchar_t>(ch));
            }
        return code;
    };
    s.historyDb = [](std::uint32_t period, std::uint16_t market) {
        // The history tables are made from the configuration database's
        // definitions, which must be open when the file is first opened.
        g_dbmgr.GetConfigDB();
        return g_dbmgr.GetHistoryDB(period, market);
    };
    return s;
}

struct NetworkIO::CommonRequestTast::Request {
    std::uint16_t market = 0;
    std::uint32_t number = 0, start = 0, end = 0, period = 0;
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> downloaded;  // the ids tried so far
    std::string folder;  // F, ends in "/"
    std::string url;     // U, ends in "/"
    bool cont = false;
};

NetworkIO::CommonRequestTast::CommonRequestTast(HisDownloadServices services)
    : ptask("CommonRequestTast"), _services(std::move(services)) {
    Start();
}

NetworkIO::CommonRequestTast::~CommonRequestTast() {
    Stop();
    Join();
}

void NetworkIO::CommonRequestTast::SetServices(HisDownloadServices services) {
    std::lock_guard lock(_services_mutex);
    _services = std::move(services);
}

HisDownloadServices NetworkIO::CommonRequestTast::Services() {
    std::lock_guard lock(_services_mutex);
    return _services;
}

int NetworkIO::CommonRequestTast::svc() {
    while (IsRunning()) {
        NetworkIO* owner = _network_io.load();
        ReqItemPtr item;
        if (owner) {
            GuardedLock<qvmutex> lock(owner->_task_req_mutex);
            if (!owner->_task_req_items.empty() &&
                owner->_task_req_items.front()->type() == feedgate::wire::kTypeInternalHistoryDownload)
                item = owner->_task_req_items.front();
        }
        if (item) {
            // The list lock is not held during the download: the next caller
            // files its request at once; the item stays at the front, so
            // downloads still run one at a time and in order.
            DownloadHistory(item);
            {
                GuardedLock<qvmutex> lock(owner->_task_req_mutex);
                owner->_task_req_items.remove(item);
            }
            _passes.fetch_add(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

bool NetworkIO::CommonRequestTast::TakeCancelled(std::uint32_t number) {
    NetworkIO* owner = _network_io.load();
    if (!owner) return false;
    GuardedLock<qvmutex> lock(owner->_cancelled_tasks_mutex);
    return owner->_cancelled_tasks.erase(number) > 0;
}

void NetworkIO::CommonRequestTast::Progress(_stREQITEM& item, Request& r, const std::string& text) {
    item.text = text;
    if (std::uint8_t* record = item.records()) record[hd::kContinue] = r.cont ? 1 : 0;
    if (NetworkIO* owner = _network_io.load()) owner->FetchDataEventNotice(103, COM_PROTO_INTERNAL, item);
}

bool NetworkIO::CommonRequestTast::DownloadHistory(const ReqItemPtr& item) {
    if (!item) return false;
    const std::uint8_t* p = item->records();
    const auto length = static_cast<std::size_t>(item->recordsLength());
    if (!p || length < hd::kIds) return false;
    Request r;
    r.market = static_cast<std::uint16_t>(p[hd::kMarket] | p[hd::kMarket + 1] << 8);
    r.number = readU32(p + hd::kRequestNumber);
    r.start = readU32(p + hd::kStart);
    r.end = readU32(p + hd::kEnd);
    r.period = readU32(p + hd::kPeriod);
    const std::uint32_t n = readU32(p + hd::kCount);
    if (n > (length - hd::kIds) / 4) return false;
    for (std::uint32_t i = 0; i < n; ++i) r.ids.push_back(readU32(p + hd::kIds + 4 * i));

    _run = Services();
    r.folder = _run.downloadRoot() + "/HisDownload/";
    std::error_code ec;
    fs::create_directories(r.folder, ec);
    r.url = _run.baseUrl(r.market);

    if (n == 0 && r.start == r.end) {
        if (!DayArchive(*item, r)) return false;
        _run.notifyDownloaded(r.market, r.period, {});
        return true;
    }
    if (n == 0 && r.start > r.end) return false;
    const int imported = n == 0 ? MonthArchives(*item, r) : CommodityArchives(*item, r);
    if (imported <= 0) return false;
    _run.notifyDownloaded(r.market, r.period, r.downloaded);
    return true;
}

bool NetworkIO::CommonRequestTast::DayArchive(_stREQITEM& item, Request& r) {
    const std::string day = std::to_string(r.start);
    const std::string name = "kld" + day + ".bz2";
    const std::string local = r.folder + name;
    removeFile(local);
    const int rc = _run.getURLFile(r.url + name, local, kTransferTimeoutMs);
    r.cont = rc != 2;
    const std::string range = "[" + day + "-" + std::to_string(r.end) + "] ";
    Progress(item, r, range + "1/2");
    bool imported = false;
    if (rc == 0) {
        const std::string inner = r.folder + "kld" + day;
        const std::string dat = inner + ".dat";
        removeFile(inner);
        removeFile(dat);
        if (UnpackNested(local, inner, r.folder, oneFile(kDayFileBytes), _run.archiver))
            imported = HisDataArchiveToDB(dat, r.market, 1, r.start, r.end);
        removeFile(inner);
        removeFile(dat);
    }
    removeFile(local);
    if (r.cont) Progress(item, r, range + "2/2");
    return imported;
}

int NetworkIO::CommonRequestTast::MonthArchives(_stREQITEM& item, Request& r) {
    const int total = static_cast<int>(12 * (r.end / 10000 - r.start / 10000) + (r.end / 100 % 100)) -
                      static_cast<int>(r.start / 100 % 100) + 1;
    std::uint32_t m = r.start / 100;
    int k = 0;
    int imported = 0;
    // The stored last date only moves over months that were imported, in
    // order: a month that is missing or cannot be unpacked stays due for the
    // next download, and so does every month after it.
    bool all_imported = true;
    while (m <= r.end / 100) {
        if (!IsRunning() || TakeCancelled(r.number)) break;
        const std::string month = std::to_string(m);
        const std::string name = "kld" + month + ".bz2";
        const std::string local = r.folder + name;
        removeFile(local);
        const int rc = _run.getURLFile(r.url + name, local, kTransferTimeoutMs);
        bool done = false;
        if (rc != 0) {
            removeFile(local);
            r.cont = rc != 2;
        } else {
            const std::string folder = r.folder + std::to_string(_run.now()) + "/";
            std::error_code ec;
            fs::remove_all(folder, ec);
            fs::create_directories(folder, ec);
            if (UnpackNested(local, folder + "kld" + month, folder, kMonthFiles, _run.archiver)) {
                const int rows = ImportFolder(folder, r.market, 1, r.start, r.end);
                if (rows > 0) ++imported;
                done = rows >= 0;
            }
            removeFile(local);
            // The folder is ours alone; whatever else the archive held goes too.
            fs::remove_all(folder, ec);
            r.cont = true;
        }
        ++k;
        Progress(item, r, "[" + month + "-" + month + "] " + std::to_string(k) + "/" + std::to_string(total));
        if (!r.cont) break;
        all_imported = all_imported && done;
        if (all_imported) _run.setHisDataLastDate(r.market, static_cast<int>(m * 100 + 1));
        ++m;
        if (m % 100 > 12) m = m / 100 * 100 + 101;
    }
    return imported;
}

int NetworkIO::CommonRequestTast::CommodityArchives(_stREQITEM& item, Request& r) {
    const std::uint32_t y0 = time_t_to_qvdate(_run.now()) / 10000 * 10000 + 101;
    const bool old = r.start < y0;
    const bool recent = r.end >= y0;
    int imported = 0;
    for (std::size_t i = 0; i < r.ids.size(); ++i) {
        if (!IsRunning() || TakeCancelled(r.number)) break;
        const std::string id = std::to_string(r.ids[i]);
        r.downloaded.push_back(r.ids[i]);
        if (old) {
            const std::string name = id + "kld.bz2";
            const std::string local = r.folder + name;
            removeFile(local);
            const int rc = _run.getURLFile(r.url + name, local, kTransferTimeoutMs);
            if (rc != 0) {
                removeFile(local);
                r.cont = rc != 2;
            } else {
                const std::string inner = r.folder + id + "kld";
                const std::string dat = inner + ".dat";
                removeFile(inner);
                removeFile(dat);
                if (UnpackNested(local, inner, r.folder, oneFile(kCommodityFileBytes), _run.archiver) &&
                    HisDataFileToDB(dat, r.market, 1, r.start, r.end))
                    ++imported;
                removeFile(local);
                removeFile(inner);
                removeFile(dat);
                r.cont = true;
            }
        }
        if (!(old && !r.cont) && recent) {
            const std::string name = id + "kld" + std::to_string(y0 / 10000) + ".dat";
            const std::string local = r.folder + name;
            removeFile(local);
            const int rc = _run.getURLFile(r.url + name, local, kTransferTimeoutMs);
            if (rc == 0 && HisDataFileToDB(local, r.market, 1, r.start, r.end)) ++imported;
            removeFile(local);
            r.cont = rc != 2;
        }
        const std::string code = wstring2string(_run.commodityCode(r.ids[i]));
        Progress(item, r, "[" + code + "] " + std::to_string(i + 1) + "/" + std::to_string(r.ids.size()));
        if (!r.cont) break;
    }
    return imported;
}

int NetworkIO::CommonRequestTast::ImportFolder(const std::string& folder, std::uint16_t market, std::int32_t period,
                                               std::uint32_t start, std::uint32_t end) {
    auto db = _run.historyDb ? _run.historyDb(static_cast<std::uint32_t>(period), market) : nullptr;
    if (!db) return -1;
    int written = 0;
    try {
        fgstore::Transaction tx(*db);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.is_directory(ec)) continue;
            const std::string name = entry.path().filename().string();
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
            const std::uint32_t id = idOfFileName(name);
            bool opened = false;
            const std::string bytes = readBounded(entry.path().string(), kMonthFileBytes, opened);
            if (opened && id != 0)
                for (const auto& [unused, rec] : readRecords(bytes, false, start, end)) {
                    db->run(kInsert, insertParams(id, period, rec));
                    ++written;
                }
            removeFile(entry.path().string());
        }
        tx.commit();
    } catch (const std::exception&) {
        logError("NetworkIO::CommonRequestTast::HisDataFilesToDB, exception!\r\n");
        return -1;
    }
    return written;
}

bool NetworkIO::CommonRequestTast::HisDataFilesToDB(const std::string& folder, std::uint16_t market,
                                                    std::int32_t period, std::uint32_t start, std::uint32_t end) {
    if (!_run.historyDb) _run = Services();
    return ImportFolder(folder, market, period, start, end) > 0;
}

namespace {

// Writes the rows of one file in one transaction; the rows changed, or -1
// after a database error (the transaction is rolled back).
int writeRows(fgstore::Database& db, const std::vector<std::pair<std::uint32_t, stHistory_T>>& rows,
              std::int32_t period, std::uint64_t replace_time, std::uint32_t replace_id) {
    try {
        fgstore::Transaction tx(db);
        if (replace_time != 0)
            db.run("delete from t_history where commodity_id = ? and period = ? and time = ?;",
                   {static_cast<std::int64_t>(replace_id), static_cast<std::int64_t>(period),
                    static_cast<std::int64_t>(replace_time)});
        int changed = 0;
        for (const auto& [id, rec] : rows) changed += db.run(kInsert, insertParams(id, period, rec));
        tx.commit();
        return changed;
    } catch (const fgstore::DbError& e) {
        if (std::string(e.what()) == "cannot start a transaction within a transaction") db.rollbackQuietly();
        return -1;
    }
}

}  // namespace

bool NetworkIO::CommonRequestTast::HisDataFileToDB(const std::string& path, std::uint16_t market, std::int32_t period,
                                                   std::uint32_t start, std::uint32_t end) {
    if (!_run.historyDb) _run = Services();
    try {
        const std::uint32_t id = idOfFileName(fs::path(path).filename().string());
        if (id == 0) return false;
        auto db = _run.historyDb(static_cast<std::uint32_t>(period), market);
        if (!db) return false;
        std::uint64_t last = 0;
        if (periodHasRunningBar(period)) {
            auto q = db->prepare("select max(time) from t_history where commodity_id = ? and period = ?;",
                                 {static_cast<std::int64_t>(id), static_cast<std::int64_t>(period)});
            if (q.step()) last = static_cast<std::uint64_t>(q.getInt64(0));
        }
        bool opened = false;
        const std::string bytes = readBounded(path, kCommodityFileBytes, opened);
        if (!opened) return false;
        auto rows = readRecords(bytes, false, start, end);
        if (rows.empty()) return false;
        // The stored bar of a running week, month, quarter or year is
        // replaced by the file's bar of the same period.
        std::uint64_t replace = 0;
        for (auto& [rid, rec] : rows) {
            rid = id;
            if (last != 0 && IsSamePeriod(period, last, rec.time)) replace = last;
        }
        return writeRows(*db, rows, period, replace, id) > 0;
    } catch (const fgstore::DbError&) {
        return false;
    } catch (const std::exception&) {
        logError("NetworkIO::CommonRequestTast::HisDataFileToDB, exception!\r\n");
        return false;
    }
}

bool NetworkIO::CommonRequestTast::HisDataArchiveToDB(const std::string& path, std::uint16_t market,
                                                      std::int32_t period, std::uint32_t start, std::uint32_t end) {
    if (!_run.historyDb) _run = Services();
    try {
        auto db = _run.historyDb(static_cast<std::uint32_t>(period), market);
        if (!db) return false;
        bool opened = false;
        const std::string bytes = readBounded(path, kDayFileBytes, opened);
        if (!opened) return false;
        const auto rows = readRecords(bytes, true, start, end);
        if (rows.empty()) return false;
        return writeRows(*db, rows, period, 0, 0) > 0;
    } catch (...) {
        fgapi::reportDropped("NetworkIO::CommonRequestTast::HisDataArchiveToDB");
        return false;
    }
}
