#pragma once
// CStaticDataMgr: the process-wide owner of the static data of the data
// service: column definitions, exchanges, market status, block members,
// market-monitor event names, the current user, the event-notice signal and
// the string table; the user's custom-stock groups with their cloud
// synchronisation; the pre-market static data update.
//
// Every method may be called from any thread of the data API. Each
// in-memory table has its own re-entrant lock, held for a whole load or
// lookup. Database work goes through the connections of CDBMgr.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "datahelpers/qvmutex.h"
#include "feedgate/api/commodity_records.h"
#include "feedgate/api/enums.h"
#include "feedgate/api/exrights_records.h"
#include "feedgate/api/session_records.h"
#include "feedgate/api/signal_types.h"
#include "feedgate/api/title_records.h"
#include "feedgate/managers/data_mgr_base.h"
#include "feedgate/store/database.h"

// Kinds of ids (GetIdKind): 0 commodity, 1 system block, 2 user block,
// 3 temporary block, 4 "YXG" cloud pool, 5 "YJY" cloud pool, 6 none.
int GetIdKind(std::uint32_t id);
std::uint32_t GetIdNumber(std::uint32_t id);

inline constexpr std::uint32_t kSystemBlockBase = 0xFFFC0000u;
inline constexpr std::uint32_t kUserBlockBase = 0xFFFD0000u;
inline constexpr std::uint32_t kTempBlockBase = 0xFFFD8000u;
inline constexpr std::uint32_t kYxgPoolBase = 0xFFFE0000u;
inline constexpr std::uint32_t kYjyPoolBase = 0xFFFE1000u;
inline constexpr std::uint32_t kDefaultUserBlock = 0xFFFD0001u;  // "自选股"

// A type-erased value of FetchStaticData: empty, an integer of the stored
// width, a float or double, or a wide text.
struct stStaticValue {
    enum Kind { kEmpty, kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kFloat, kDouble, kText };
    Kind kind = kEmpty;
    std::int64_t integer = 0;  // signed widths
    std::uint64_t unsignedInteger = 0;
    double real = 0;
    std::wstring text;
};

// A block row of the block update document with its status and count.
struct stBlockRow {
    stBlock block;
    std::int32_t status = 0;
    std::int32_t count = 0;
};
struct stBlockMember {
    std::uint32_t blockId = 0;
    std::uint32_t commodityId = 0;
    std::int32_t status = 0;
};

namespace feedgate {
template <class T>
class OwnedServiceObject;
}

class CStaticDataMgr : public CDataMgrBase {
public:
    static CStaticDataMgr& Instance();
    ~CStaticDataMgr() override;

    // ---- Object, notices, settings -----------------------------------
    boost::signals2::connection ConnectEventNotice(const EventNoticeSlot& slot);
    void FireEventNotice(eEventNoticeType_T kind, int value, const wchar_t* wide, const std::string& narrow,
                         unsigned int extra);
    std::int32_t GetWriteLogLevel() const { return m_writeLog; }
    std::string UserName() const;
    // Drops every in-memory table and the current user and reads the debug
    // setting file again: for a host that moves the installation and for
    // tests. The event-notice connections stay.
    void ResetState();

    // ---- String table, market status, event names -------------------
    std::vector<std::string> ReadStringTable(const std::string& key, bool perUser);
    bool WriteStringTable(const std::string& key, const std::vector<std::string>& values);
    int GetHisDataLastDate(std::uint16_t market);
    void SetHisDataLastDate(std::uint16_t market, int date);
    // The table's own record of the market; it stays valid and keeps being
    // updated. Read and write it through the two operations below, which
    // take the market status lock, so no reader sees half a record.
    std::shared_ptr<stMarketStatus_T> FetchMarketStatus(std::uint16_t market);
    void SetMarketStatus(std::uint16_t market, std::int64_t time, std::uint8_t status);
    stMarketStatus_T ReadMarketStatus(std::uint16_t market);
    bool LoadMarketMonitorEventName();
    std::wstring GetMarketMonitorEventName(std::uint8_t kind);
    std::shared_ptr<std::vector<std::wstring>> FetchAllMarketMonitorEvent();

    // ---- Column definitions and values -------------------------------
    std::int8_t LoadTitleTable();
    std::shared_ptr<stTitle> FetchTitle(eTitleID_T id);
    std::shared_ptr<std::vector<stTitle>> FetchAllTitle();
    std::shared_ptr<std::vector<stTitle>> FetchTitles(const std::vector<stTitleDesc>& descs);
    std::shared_ptr<std::vector<stTitle>> FetchTitles(const std::vector<eTitleID_T>& ids);
    std::int8_t FetchTitleData(std::shared_ptr<std::vector<stTitle>> titles, const stCommodity& commodity,
                               std::shared_ptr<std::vector<stTitleFetchData>> results);
    std::shared_ptr<std::vector<double>> FetchFinancialData(const std::vector<eTitleID_T>& ids, std::uint32_t id);
    std::shared_ptr<std::vector<stStaticValue>> FetchStaticData(const std::vector<eTitleID_T>& ids, std::uint32_t id);

    // ---- Exchanges and commodities -----------------------------------
    std::int8_t LoadExchangeInfo();
    std::shared_ptr<stExchangeInfo> FetchExchangeInfo(std::uint32_t exchange);
    std::shared_ptr<stCommodity> FetchCommodity(int exchange, const std::wstring& code);
    std::shared_ptr<std::vector<stCommodityState>> FetchCommodityState(const std::vector<std::uint32_t>& ids);
    std::shared_ptr<std::vector<stAllocate_T>> FetchAllocateData(std::uint32_t id);

    // ---- Blocks ------------------------------------------------------
    bool LoadSystemBlockBuffer();
    // After an update of the static store: the memberships read before it
    // are read again.
    void rereadSystemBlocks();
    std::shared_ptr<stBlock> FetchBlockData(unsigned id);
    std::shared_ptr<std::vector<stBlock>> FetchCommodityBlock(unsigned commodity, bool primary);
    std::shared_ptr<std::vector<stBlock>> FetchIndexBlock(unsigned commodity);
    std::shared_ptr<std::vector<stBlock>> FetchSubBlock(const wchar_t* key);
    std::shared_ptr<std::vector<std::uint32_t>> FetchBlockCommodity(std::vector<unsigned> blocks);
    std::shared_ptr<std::vector<stBlock>> FetchParentBlock(unsigned block);
    std::string GetPoolBlockName(int id);
    std::string GetCloudBlockName(int id) { return GetPoolBlockName(id); }

    // ---- User blocks and custom commodities --------------------------
    void SetUserInfo(const stUserInfo* user, bool sync);
    std::vector<std::uint32_t> ReadCustomCommodity();
    void UpdateCustomCommodityBuffer();
    eModifyBlockTypeResult ModifyBlock(unsigned id, std::wstring name, eModifyBlockType type, unsigned position);
    eModifyBlockTypeResult ModifyBlockCommodity(unsigned id, std::vector<unsigned> commodities, eModifyBlockType type,
                                                unsigned position);
    bool IsCustomCommodity(std::uint32_t id);
    std::vector<bool> GetBlockMemberList(const std::vector<std::uint32_t>& ids);
    bool HasBlock(std::uint32_t block);
    bool IsBlockMember(std::uint32_t block, std::uint32_t commodity);
    bool IsCommodityInBlock(std::uint32_t block, std::uint32_t commodity) { return IsBlockMember(block, commodity); }

    // ---- Static database check ---------------------------------------
    static bool CheckStaticDB();

    // ---- Custom-stock cloud synchronisation --------------------------
    bool IncrementCustomCommodityConfigVersion();
    bool CheckCustomCommodityUpdate(bool periodic);
    bool FindDifference();
    bool UploadCustomCommodity();
    bool BackupClientTables();
    bool GetDefaultGrouplist(std::string user, std::uint32_t block);
    bool GetDefaultGrouplistStock() { return false; }
    std::wstring DifferenceText() const { return m_difference; }
    // The clock of the synchronisation gates (seconds since 1970); tests
    // replace it.
    void SetClock(std::function<std::int64_t()> clock);

    // ---- Pre-market static data update -------------------------------
    int UpdateStaticData(std::string archive, bool reload);
    int UpdateStaticDataEx(std::string path, bool reload, int kind);
    int _execSql(std::string sql);
    int _runSqlScripts(const std::string& folder);
    std::string _readGzFile(const std::string& path);
    int _parseCodeInfo(const std::string& text, std::vector<stCommodity>& rows);
    // The statements with their values bound (never pasted into the text).
    std::vector<fgstore::BoundSql> _buildCodeInfoSql(int kind, const std::vector<stCommodity>& rows);
    int _parseBlockInfo(const std::string& text, std::vector<stBlockRow>& blocks, std::vector<stBlockMember>& members);
    std::vector<fgstore::BoundSql> _buildBlockInfoSql(int kind, const std::vector<stBlockRow>& blocks,
                                                      const std::vector<stBlockMember>& members);
    // Runs the statements in one transaction on the static database: the
    // rows changed by the last one, 0 without a static database, -1 on failure.
    int _execBatch(const std::vector<fgstore::BoundSql>& batch);

private:
    // Built only by the data service (DataService).
    friend class feedgate::OwnedServiceObject<CStaticDataMgr>;
    CStaticDataMgr();
    // Puts the copy taken before an update back over the static database.
    void restoreStaticBackup(const std::string& backup);
    void readDebugSettings();
    std::int64_t now() const;
    void setCustomFlags(bool flag, const std::set<std::uint32_t>& ids);

    boost::signals2::signal<EventNoticeSignature> m_eventNotice;
    std::map<std::int32_t, stTitle> m_titles;
    qvmutex m_titleLock;
    std::vector<std::shared_ptr<stExchangeInfo>> m_exchanges;
    qvmutex m_exchangeLock;
    stUserInfo m_user;
    mutable qvmutex m_userLock;
    std::vector<std::shared_ptr<stMarketStatus_T>> m_marketStatus;
    qvmutex m_marketStatusLock;
    std::map<std::uint32_t, std::set<std::uint32_t>> m_blockMembers;
    qvmutex m_blockLock;
    std::vector<std::wstring> m_eventNames;
    qvmutex m_eventNameLock;
    std::int32_t m_writeLog = 0;
    std::int64_t m_changeTime = 0;
    std::int64_t m_uploadTime = 0;
    std::int64_t m_checkTime = 0;
    std::wstring m_difference;
    std::shared_ptr<std::vector<stBlock>> m_yxgPools;
    std::shared_ptr<std::vector<stBlock>> m_yjyPools;
    qvmutex m_poolLock;
    std::function<std::int64_t()> m_clock;
};
