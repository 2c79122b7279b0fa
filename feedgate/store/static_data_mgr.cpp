// CStaticDataMgr: the object, the id space, event notices, the string table,
// market status and market-monitor event names.

#include "feedgate/store/static_data_mgr.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "feedgate/api/fault_report.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using fgstore::DbError;

// Finds the kind of an id from the range it lies in. The upper limits are tested in ascending
// order, so each test relies on the ones before it: 0xFFFD0005 is above 0xFFFCFFFF and not above
// 0xFFFD7FFF, which gives kind 2. Everything above 0xFFFE1FFF is kind 6.
int GetIdKind(std::uint32_t id) {
    if (id <= 0xFFFBFFFFu) return 0;
    if (id <= 0xFFFCFFFFu) return 1;
    if (id <= 0xFFFD7FFFu) return 2;
    if (id <= 0xFFFDFFFFu) return 3;
    if (id <= 0xFFFE0FFFu) return 4;
    if (id <= 0xFFFE1FFFu) return 5;
    return 6;
}

// Takes the base of its range off an id; ids of kind 0 are returned unchanged. Kind 6 gives 0,
// which id 0 gives as well, so a caller that must tell them apart has to ask GetIdKind.
std::uint32_t GetIdNumber(std::uint32_t id) {
    switch (GetIdKind(id)) {
        case 0: return id;
        case 1: return id - kSystemBlockBase;
        case 2: return id - kUserBlockBase;
        case 3: return id - kTempBlockBase;
        case 4: return id - kYxgPoolBase;
        case 5: return id - kYjyPoolBase;
        default: return 0;
    }
}

CStaticDataMgr& CStaticDataMgr::Instance() { return feedgate::ServiceSlot<CStaticDataMgr>::Get(); }

CStaticDataMgr::CStaticDataMgr() {
    std::strcpy(m_user.username, "default");
    m_changeTime = m_uploadTime = m_checkTime = now();
    readDebugSettings();
}

CStaticDataMgr::~CStaticDataMgr() = default;

std::int64_t CStaticDataMgr::now() const { return m_clock ? m_clock() : static_cast<std::int64_t>(std::time(nullptr)); }

// The three times are taken again from the new clock, since times from two different clocks cannot
// be compared.
void CStaticDataMgr::SetClock(std::function<std::int64_t()> clock) {
    m_clock = std::move(clock);
    m_changeTime = m_uploadTime = m_checkTime = now();
}

// Reads the log setting from lines that start exactly with "writelog=". The 9 characters of the
// key are skipped, so "writelog=2" gives 2; text that is not a number gives 0, and the last
// matching line wins. Without the file or such a line m_writeLog stays as it was.
void CStaticDataMgr::readDebugSettings() {
    try {
        std::ifstream file(fgstore::rootPath("/debugsetting.dat"));
        if (!file) return;
        std::string line;
        while (std::getline(file, line)) {
            if (line.compare(0, 9, "writelog=") != 0) continue;
            m_writeLog = std::atoi(line.c_str() + 9);
            g_set_log_path(fgstore::rootPath("/Log/"));
        }
    } catch (...) {
        fgapi::reportDropped("CStaticDataMgr::readDebugSettings");
    }
}

// Puts the cached data, the user and the times back to their starting state. Each lock is released
// before the next is taken, so no lock order arises here. Records already handed out as shared
// pointers stay valid for their holders. The clock and the connected event slots are kept.
void CStaticDataMgr::ResetState() {
    {
        GuardedLock<qvmutex> g(m_titleLock);
        m_titles.clear();
    }
    {
        GuardedLock<qvmutex> g(m_exchangeLock);
        m_exchanges.clear();
    }
    {
        GuardedLock<qvmutex> g(m_marketStatusLock);
        m_marketStatus.clear();
    }
    {
        GuardedLock<qvmutex> g(m_blockLock);
        m_blockMembers.clear();
    }
    {
        GuardedLock<qvmutex> g(m_eventNameLock);
        m_eventNames.clear();
    }
    {
        GuardedLock<qvmutex> g(m_poolLock);
        m_yxgPools.reset();
        m_yjyPools.reset();
    }
    {
        GuardedLock<qvmutex> g(m_userLock);
        m_user = stUserInfo{};
        std::strcpy(m_user.username, "default");
    }
    // Must come before readDebugSettings, which leaves the old value when the file has no setting.
    m_writeLog = 0;
    m_difference.clear();
    m_changeTime = m_uploadTime = m_checkTime = now();
    readDebugSettings();
}

std::string CStaticDataMgr::UserName() const {
    GuardedLock<qvmutex> g(m_userLock);
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    return std::string(m_user.username, strnlen(m_user.username, sizeof m_user.username));
}

boost::signals2::connection CStaticDataMgr::ConnectEventNotice(const EventNoticeSlot& slot) {
    return m_eventNotice.connect(slot, boost::signals2::at_back);
}

// Calls the connected slots one after another in the caller's thread, in the order in which they
// were connected with at_back. The text behind wide has to stay valid until this returns.
void CStaticDataMgr::FireEventNotice(eEventNoticeType_T kind, int value, const wchar_t* wide,
                                     const std::string& narrow, unsigned int extra) {
    m_eventNotice(kind, value, wide, narrow, extra);
}

// Reads the list stored under a key, in the order of its ids: from the client database for the
// current user, or from the config database for everyone. An empty result can mean a missing key,
// a missing database or an error; an error midway returns the values read so far.
std::vector<std::string> CStaticDataMgr::ReadStringTable(const std::string& key, bool perUser) {
    std::vector<std::string> values;
    std::string sql;
    try {
        fgstore::DbPtr db;
        fgstore::DbParams params{fgstore::narrowToUtf8(key)};
        if (perUser) {
            sql = "select content from string_table where  name = ? and fld_User = ? order by id;";
            params.emplace_back(fgstore::narrowToUtf8(UserName()));
            db = g_dbmgr.GetClientDB();
        } else {
            sql = "select content from string_table where  name = ? order by id;";
            db = g_dbmgr.GetConfigDB();
        }
        if (!db) return values;
        auto q = db->prepare(sql, params);
        while (q.step()) values.push_back(fgstore::utf8ToNarrow(q.getText(0)));
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::ReadStringTable, ") + e.what() + ", " + sql + "\r\n");
    }
    return values;
}

// Replaces the whole list of the current user under this key. The delete goes first in the batch,
// then each value is inserted with its index as id: {"a", "b"} becomes rows 0 and 1, the order
// ReadStringTable returns. An empty list just removes the key.
bool CStaticDataMgr::WriteStringTable(const std::string& key, const std::vector<std::string>& values) {
    const std::string user = fgstore::narrowToUtf8(UserName());
    const std::string k = fgstore::narrowToUtf8(key);
    std::vector<fgstore::BoundSql> batch{{"delete from string_table where name=? and fld_User=?;", {k, user}}};
    for (std::size_t i = 0; i < values.size(); ++i)
        batch.push_back({"insert into string_table values(?,?,?,?);",
                         {k, static_cast<std::int64_t>(i), fgstore::narrowToUtf8(values[i]), user}});
    try {
        auto db = g_dbmgr.GetClientDB();
        if (!db) return false;
        fgstore::runBatch(*db, batch);
        return true;
    } catch (const DbError& e) {
        fgstore::logError(std::string("CStaticDataMgr::WriteStringTable, ") + e.what() + ", " + key + "\r\n");
        // A transaction left open on the connection by someone else blocks
        // every later write: end it, so the next write succeeds again.
        if (std::string(e.what()) == "cannot start a transaction within a transaction")
            if (auto db = g_dbmgr.GetClientDB()) db->rollbackQuietly();
        // The rollback only clears the way: these values are not written, and the caller has to
        // call again.
        return false;
    }
}

// The date is kept per user and market as a yyyymmdd number in text form, for market 1 under the
// key "HisDataLastDate_1".
int CStaticDataMgr::GetHisDataLastDate(std::uint16_t market) {
    const auto values = ReadStringTable("HisDataLastDate_" + std::to_string(market), true);
    // A market never downloaded starts at the first month the archives hold.
    return values.empty() ? 19901201 : std::atoi(values.front().c_str());
}

void CStaticDataMgr::SetHisDataLastDate(std::uint16_t market, int date) {
    WriteStringTable("HisDataLastDate_" + std::to_string(market), {std::to_string(date)});
}

// Grows the list until the market number is a valid index, so the result is never null. It points
// to the live record, which SetMarketStatus goes on changing; ReadMarketStatus gives a copy
// instead.
std::shared_ptr<stMarketStatus_T> CStaticDataMgr::FetchMarketStatus(std::uint16_t market) {
    GuardedLock<qvmutex> g(m_marketStatusLock);
    while (m_marketStatus.size() < static_cast<std::size_t>(market) + 1) {
        auto record = std::make_shared<stMarketStatus_T>();
        record->market_id = market;
        m_marketStatus.push_back(record);
    }
    return m_marketStatus[market];
}

void CStaticDataMgr::SetMarketStatus(std::uint16_t market, std::int64_t time, std::uint8_t status) {
    // Held over the lookup and both assignments, so ReadMarketStatus cannot see a new time with an
    // old status. FetchMarketStatus locks the same mutex again in this thread.
    GuardedLock<qvmutex> g(m_marketStatusLock);
    auto record = FetchMarketStatus(market);
    record->time = time;
    record->market_status = status;
}

stMarketStatus_T CStaticDataMgr::ReadMarketStatus(std::uint16_t market) {
    GuardedLock<qvmutex> g(m_marketStatusLock);
    // The record is copied while the lock is still held.
    return *FetchMarketStatus(market);
}

bool CStaticDataMgr::LoadMarketMonitorEventName() {
    GuardedLock<qvmutex> g(m_eventNameLock);
    try {
        const auto values = ReadStringTable("MarketMonitor", false);
        // Tested before the list is cleared: when nothing could be read, the names loaded earlier
        // stay in use.
        if (values.empty()) return false;
        m_eventNames.clear();
        for (const std::string& v : values) m_eventNames.push_back(string2wstring(v));
        return true;
    } catch (const std::exception& e) {
        fgstore::logError(std::string("CStaticDataMgr::LoadMarketMonitorEventName, ") + e.what() + "\r\n");
        return false;
    }
}

// Uses the kind as an index into the stored names; with 12 names, kind 12 gives an empty string.
// As long as the list is empty, each call tries to load it again.
std::wstring CStaticDataMgr::GetMarketMonitorEventName(std::uint8_t kind) {
    GuardedLock<qvmutex> g(m_eventNameLock);
    if (m_eventNames.empty()) LoadMarketMonitorEventName();
    return kind < m_eventNames.size() ? m_eventNames[kind] : std::wstring();
}

// Returns a copy, so later loads do not change it. It does not load the names itself: the result
// is empty until one of the two methods above has filled the list.
std::shared_ptr<std::vector<std::wstring>> CStaticDataMgr::FetchAllMarketMonitorEvent() {
    GuardedLock<qvmutex> g(m_eventNameLock);
    return std::make_shared<std::vector<std::wstring>>(m_eventNames);
}
