#pragma once
// The history download worker of the pull channel: it serves the internal
// history-download requests (0x0C02) one after the other, downloading the
// month, day or commodity archives of a market from the history server,
// unpacking them and importing their daily bars into t_history, and reports
// progress as event notice 103.
//
// Threads: svc runs on the worker's own thread. The task list lock of the
// owning NetworkIO is held only to take the front request and to remove it
// when done, never during a download, so a caller filing the next download
// never waits for the running one.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "feedgate/netio/archive_extract.h"
#include "feedgate/store/database.h"
#include "feedgate/wire/channels/network_io.h"
#include "platform/system/hook_table.h"

// Layout of the history-download record behind the frame header.
namespace feedgate::netio::his_download {
inline constexpr std::size_t kMarket = 0;         // uint16
inline constexpr std::size_t kRequestNumber = 2;  // uint32
inline constexpr std::size_t kStart = 6;          // uint32 yyyymmdd
inline constexpr std::size_t kEnd = 10;           // uint32 yyyymmdd
inline constexpr std::size_t kPeriod = 14;        // uint32
inline constexpr std::size_t kContinue = 18;      // uint8
inline constexpr std::size_t kCount = 19;         // uint32
inline constexpr std::size_t kIds = 23;           // count x uint32
}  // namespace feedgate::netio::his_download

// What the worker uses of its neighbours; every entry is set by the defaults.
struct HisDownloadServices {
    // The folder under which "HisDownload/" is made (root2, no closing "/").
    std::function<std::string()> downloadRoot;
    // The base URL of a market's archives, ending in "<market>/".
    std::function<std::string(std::uint16_t market)> baseUrl;
    // GetURLFile: 0 downloaded, 1 another status than 200, 2 the transfer failed.
    std::function<int(const std::string& url, const std::string& path, int timeout_ms)> getURLFile;
    // Seconds since 1970 (the current year of the commodity mode, month folders).
    std::function<std::int64_t()> now;
    std::function<void(std::uint16_t market, int date)> setHisDataLastDate;
    // NotifyHisDataDownloaded: marks the buffered K-lines for reload.
    std::function<void(std::uint16_t market, std::uint32_t period, const std::vector<std::uint32_t>& ids)>
        notifyDownloaded;
    // The code of a commodity for the progress text.
    std::function<std::wstring(std::uint32_t id)> commodityCode;
    // CDBMgr::GetHistoryDB; null when it cannot be opened.
    std::function<fgstore::DbPtr(std::uint32_t period, std::uint16_t market)> historyDb;
    ArchiverSettings archiver;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("downloadRoot", &HisDownloadServices::downloadRoot, root);
        visit("baseUrl", &HisDownloadServices::baseUrl, root);
        visit("getURLFile", &HisDownloadServices::getURLFile, root);
        visit("now", &HisDownloadServices::now, root);
        visit("setHisDataLastDate", &HisDownloadServices::setHisDataLastDate, root);
        visit("notifyDownloaded", &HisDownloadServices::notifyDownloaded, root);
        visit("commodityCode", &HisDownloadServices::commodityCode, root);
        visit("historyDb", &HisDownloadServices::historyDb, root);
        visit("archiver", &HisDownloadServices::archiver, setting);
    }
};
static_assert(plat::hooks::namesEveryMember<HisDownloadServices>());

// The data service's own services: CQvPathMgr, the string table key
// "HisDataDownloadURL", GetURLFile, the static data manager, the history
// manager's MarkDownloaded, the commodity manager, CDBMgr.
HisDownloadServices defaultHisDownloadServices();

class NetworkIO::CommonRequestTast : public ptask {
public:
    explicit CommonRequestTast(HisDownloadServices services = defaultHisDownloadServices());
    ~CommonRequestTast() override;

    // The worker does nothing until its owner is set.
    void SetOwner(NetworkIO* owner) { _network_io.store(owner); }
    void SetServices(HisDownloadServices services);
    HisDownloadServices Services();
    // Download requests served so far (tests wait for them, not for time).
    std::uint64_t Passes() const { return _passes.load(); }

    // Runs one download; true when at least one file was imported.
    bool DownloadHistory(const ReqItemPtr& item);
    // Imports every ".dat" file of the folder (ending in "/") and deletes it;
    // true when at least one record was written.
    bool HisDataFilesToDB(const std::string& folder, std::uint16_t market, std::int32_t period, std::uint32_t start,
                          std::uint32_t end);
    // One commodity file; true when the import changed at least one row.
    bool HisDataFileToDB(const std::string& path, std::uint16_t market, std::int32_t period, std::uint32_t start,
                         std::uint32_t end);
    // One day-archive file (a commodity id before each record).
    bool HisDataArchiveToDB(const std::string& path, std::uint16_t market, std::int32_t period, std::uint32_t start,
                            std::uint32_t end);

protected:
    int svc() override;

private:
    struct Request;
    // IsTaskCancelled that also takes the number out of the cancelled set.
    bool TakeCancelled(std::uint32_t number);
    void Progress(_stREQITEM& item, Request& r, const std::string& text);
    bool DayArchive(_stREQITEM& item, Request& r);
    int MonthArchives(_stREQITEM& item, Request& r);
    int CommodityArchives(_stREQITEM& item, Request& r);
    // Files-to-database step of a month: -1 no database, else rows written.
    int ImportFolder(const std::string& folder, std::uint16_t market, std::int32_t period, std::uint32_t start,
                     std::uint32_t end);

    std::atomic<NetworkIO*> _network_io{nullptr};
    std::atomic<std::uint64_t> _passes{0};
    std::mutex _services_mutex;
    HisDownloadServices _services;
    HisDownloadServices _run;  // the copy used by the download under way
};
