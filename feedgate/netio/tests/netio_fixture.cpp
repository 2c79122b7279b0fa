/*
 * Gives each test a private install folder, a running data service and a record of the signals
 * raised during it. ManagerTest::SetUp runs HomeTest::SetUp first, because the service starts on
 * top of the seeded folder, then starts the service and connects the recorders; TearDown
 * disconnects, stops the service and finally deletes the folder. Signal handlers append to two
 * vectors under one mutex, and tests read copies of them. The managers are process-wide
 * singletons, so state left by an earlier test has to be reset here.
 */
#include "netio_fixture.h"

#include <filesystem>
#include <stdlib.h>
#include <string>

#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/netio/data_service.h"
#include "feedgate/netio/request_option.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "qvutility.h"
#include "testkit/seed/seed.h"
#include "testkit/support/wait_for.h"

namespace netiotest {

// Built on the first call and shared as const by later ones, so seeding and expectations refer to
// the same data.
const testkit::world::World& world() {
    static testkit::world::World w;
    return w;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return testkit::waitFor(condition, limit);
}

void HomeTest::SetUp() {
    // mkdtemp overwrites the six X's in place, so the string must be mutable, and root_ is taken
    // only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-netio-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("TALVOR_HOME", root_.c_str(), 1);
    // Databases still open from an earlier folder are closed before the root path moves to the new
    // one.
    g_dbmgr.CloseAllDB();
    CQvPathMgr::Instance().SetRootPath(root_);
    testkit::seed::SeedOptions options;
    options.serviceBaseUrl = serviceBaseUrl();
    ASSERT_TRUE(testkit::seed::writeInstall(world(), root_, options));
    // As at the data service's start: the configuration database is open
    // before any history database (their tables are made from it).
    g_dbmgr.GetConfigDB();
    CStaticDataMgr::Instance().ResetState();
    CCommodityDataMgr::Instance().LoadCommodityData();
}

void HomeTest::TearDown() {
    // Saving needs the databases open and the folder present, so it precedes both closing and
    // removal. The error_code overload keeps a failed removal from throwing.
    CHistoryDataMgr::Instance().SaveHistoryData();
    g_dbmgr.CloseAllDB();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

feedgate::channels::ChannelServices ManagerTest::channelServices() {
    auto s = DataServiceChannelServices();
    // The lambda reads now_ through this, so the service must be stopped before the fixture is
    // destroyed.
    s.now = [this] { return now_.load(); };
    s.writeLogLevel = [] { return 0; };
    s.transport.start = [] {};
    s.transport.stop = [] {};
    s.transport.send = [](const std::uint32_t*, const std::uint8_t*, std::int32_t) { return std::int32_t{0}; };
    s.transport.registerReceiver = [](wirelink::Receiver) { return wirelink::Connection(); };
    return s;
}

void ManagerTest::SetUp() {
    HomeTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // checked here.
    if (HasFatalFailure()) return;
    // Zero means no time was chosen; a clock value set before this call is kept.
    if (now_ == 0) now_ = static_cast<std::int64_t>(std::time(nullptr));
    startService();

    auto record = [this](const std::string& name) {
        // The handler outlives SetUp, so it holds its own copy of name rather than a reference.
        return [this, name](const std::vector<std::uint32_t>& ids, eDataType_T kind, eTimePeriod_T period, int rows,
                            std::uint64_t first, std::uint64_t last, int count, unsigned number) {
            std::lock_guard lock(mutex_);
            arrivals_.push_back({name, ids, kind, period, rows, first, last, count, number});
        };
    };
    auto both = [&](CDataMgrBase& m, const std::string& name) {
        connections_.emplace_back(m._pull_signal.connect(record(name + ".pull")));
        connections_.emplace_back(m._push_signal.connect(record(name + ".push")));
    };
    auto& quotes = CQuoteDataMgr::Instance();
    both(quotes, "quote");
    connections_.emplace_back(quotes._sort_pull_signal.connect(record("sort.pull")));
    connections_.emplace_back(quotes._sort_push_signal.connect(record("sort.push")));
    connections_.emplace_back(quotes._fullsort_pull_signal.connect(record("fullsort.pull")));
    connections_.emplace_back(quotes._fullsort_push_signal.connect(record("fullsort.push")));
    both(CMinDataMgr::Instance(), "min");
    both(CDealDataMgr::Instance(), "deal");
    both(CPriceStatDataMgr::Instance(), "pricestat");
    both(CHistoryDataMgr::Instance(), "history");
    both(CMarketMonitorMgr::Instance(), "monitor");
    connections_.emplace_back(CStaticDataMgr::Instance().ConnectEventNotice(
        [this](eEventNoticeType_T kind, int value, const wchar_t* wide, const std::string& narrow, unsigned int) {
            std::lock_guard lock(mutex_);
            // A null wide pointer is recorded as an empty string, since std::wstring can't be
            // built from null.
            notices_.push_back({kind, value, wide ? std::wstring(wide) : std::wstring(), narrow});
        }));
}

void ManagerTest::startService() {
    DataService& service = *DataService::Installed();
    service.Stop();
    service.Start(channelServices());
    // Fetched again after every start, so mgr_ follows the service across a restart.
    mgr_ = &service.Network();
}

void ManagerTest::TearDown() {
    // Disconnecting first keeps signals from the remaining background jobs out of the records.
    // mgr_ is still null if SetUp failed before the service started.
    connections_.clear();
    if (mgr_) mgr_->WaitForBackgroundJobs();
    mgr_ = nullptr;
    DataService::Installed()->Stop();
    SetRequestNetworkIOOption(true);
    HomeTest::TearDown();
}

std::vector<Arrival> ManagerTest::arrivals() {
    // The copy is made under the lock, so a test can walk the result while further signals arrive.
    std::lock_guard lock(mutex_);
    return arrivals_;
}

std::vector<Notice> ManagerTest::notices() {
    std::lock_guard lock(mutex_);
    return notices_;
}

void ManagerTest::clearRecords() {
    std::lock_guard lock(mutex_);
    arrivals_.clear();
    notices_.clear();
}

}  // namespace netiotest
